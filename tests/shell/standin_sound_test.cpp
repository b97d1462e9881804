// The stand-in's tone players: one that cannot play gives up instead of staying, one that has
// nothing more to play ends by itself, the next tone starting another, and none leaves anything
// behind: no process and nothing in the user's home.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "disk_audio.h"
#include "test_window.h"

namespace {

struct PlayerCounts {
    int live = 0;
    // Ended and not yet reaped: <defunct>.
    int zombies = 0;
};

// The tone players that this process started and has not reaped.
PlayerCounts Players() {
    PlayerCounts counts;
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(process.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state parent ..."
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (line.substr(open + 1, close - open - 1) != "ovenbell-tones" || parent != ::getpid()) {
            continue;
        }
        ++(state == 'Z' ? counts.zombies : counts.live);
    }
    return counts;
}

int LivePlayers() {
    return Players().live;
}

// Polls in real time, every 20 ms, until `done` or `ms` have passed; returns `done()`.
template <typename Done>
bool WaitUntil(int ms, Done done) {
    for (int waited = 0; waited < ms && !done(); waited += 20) usleep(20000);
    return done();
}

// Sets variables for the players started in a scope, which take the timer's environment, and
// gives the old values back afterwards.
class ScopedEnvironment {
  public:
    using Values = std::initializer_list<std::pair<const char*, std::optional<std::string>>>;
    explicit ScopedEnvironment(Values values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name,
                                old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            Set(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) Set(name.c_str(), value);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::filesystem::path FreshFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("ovenbell-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Without a session bus named in the environment (a virtual display, say), the audio library's
// start-up asks the bus library for one, which then uses the user's bus in the runtime folder or,
// without one, launches a bus daemon that outlives the player and the timer and writes under the
// home folder. The player must ask for no bus at all. The bus library runs the launcher from its
// own folder, or from the PATH where that has none: a stand-in there records a launch as the real
// one would, and a listener in the runtime folder records a connection.
TEST(StandInSound, APlayerWithoutASessionBusAsksForNoneAndWritesNothingHome) {
    const struct {
        const char* name;
        bool userBus;
    } cases[] = {{"no bus anywhere: one would be launched", false},
                 {"the user's bus in the runtime folder, not named", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        headless::Reset();
        headless::FinishSound();
        const auto root = FreshFolder("no-bus");
        const auto home = root / "home";
        const auto runtime = root / "runtime";
        const auto bin = root / "bin";
        for (const auto& folder : {home, runtime, bin}) std::filesystem::create_directory(folder);
        const auto launched = root / "launched";
        {
            std::ofstream launcher(bin / "dbus-launch");
            launcher
                << "#!/bin/sh\n"
                << "echo \"$@\" > '" << launched.string() << "'\n"
                << "mkdir -p \"$HOME/.dbus/session-bus\" && : > \"$HOME/.dbus/session-bus/bus\"\n"
                << "exit 1\n";
        }
        std::filesystem::permissions(bin / "dbus-launch", std::filesystem::perms::owner_all);
        int bus = -1;
        if (c.userBus) {
            bus = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = (runtime / "bus").string();
            ASSERT_LT(path.size(), sizeof address.sun_path);
            path.copy(address.sun_path, path.size());
            ASSERT_EQ(bind(bus, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ASSERT_EQ(listen(bus, 4), 0);
        }
        {
            const ScopedEnvironment environment({
                {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                {"HOME", home.string()},
                {"XDG_RUNTIME_DIR", runtime.string()},
                {"PATH", bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")},
                // The launch is for a display's session; none is there to answer.
                {"DISPLAY", ":4095"},
            });
            Beep(440, 50);
            EXPECT_TRUE(headless::FinishSound());
        }
        EXPECT_FALSE(std::filesystem::exists(launched)) << "a bus daemon was launched";
        if (bus >= 0) {
            const int connection = accept4(bus, nullptr, nullptr, SOCK_CLOEXEC);
            EXPECT_LT(connection, 0) << "the player connected to the user's session bus";
            if (connection >= 0) close(connection);
            close(bus);
        }
        EXPECT_TRUE(std::filesystem::is_empty(home)) << "the player wrote under the home folder";
        std::filesystem::remove_all(root);
    }
}

// The disk driver writes to a named pipe that no one reads: opening the device blocks for ever,
// as with a sound server that accepts and never answers.
TEST(StandInSound, APlayerThatCannotPlayGivesUpAndEnds) {
    headless::Reset();
    headless::FinishSound();
    const auto fifo = std::filesystem::temp_directory_path() /
                      ("ovenbell-unread-" + std::to_string(::getpid()) + ".fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const DiskAudio unread(fifo.string());
    Beep(440, 50);
    EXPECT_TRUE(headless::FinishSound()) << "the player was still stuck ten seconds on";
    // A player still stuck is let go: its device opens, and the closed reader ends it.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (reader >= 0) close(reader);
    std::filesystem::remove(fifo);
}

// The player keeps its idle time on the real clock, so the test waits in real time.
TEST(StandInSound, APlayerEndsByItselfOnceIdleIsReapedAndTheNextToneStartsAnother) {
    headless::Reset();
    headless::FinishSound();
    Beep(440, 50);
    EXPECT_GE(LivePlayers(), 1);
    EXPECT_TRUE(WaitUntil(10000, [] { return LivePlayers() == 0; }))
        << "a player was still there ten seconds after the tone";
    // Reaped as it ends, not left <defunct> until the next tone or the timer's end.
    EXPECT_TRUE(WaitUntil(1000, [] { return Players().zombies == 0; }))
        << "the player that ended was left a zombie";

    const auto file = std::filesystem::temp_directory_path() /
                      ("ovenbell-next-" + std::to_string(::getpid()) + ".raw");
    {
        const DiskAudio audio(file.string());
        Beep(660, 50);
        EXPECT_TRUE(headless::FinishSound());
    }
    std::ifstream played(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(played), {}};
    std::filesystem::remove(file);
    // 50 ms of 16-bit samples at 48 kHz.
    const auto sounding = std::count_if(bytes.begin(), bytes.end(), [](char b) { return b != 0; });
    EXPECT_GT(sounding, 2400) << "the tone after the first player had ended was heard";
}

}  // namespace
