// The stand-in's tone players: one that cannot play gives up instead of staying, one that has
// nothing more to play ends by itself, the next tone starting another, and none leaves anything
// behind: no process and nothing in the user's home.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "disk_audio.h"
#include "scoped_environment.h"
#include "sound.h"
#include "test_window.h"
#include "tones/tone_request.h"
#include "tones/tone_samples.h"

extern char** environ;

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

// Without a runtime folder in the environment, PulseAudio's client library would make one of its
// own in the temporary folder, linked from the home. The player plays (or stays silent) with
// SDL's own choice of driver and with PulseAudio's named, and writes neither.
TEST(StandInSound, APlayerWithoutARuntimeFolderWritesNothingHomeNorInTheTemporaryFolder) {
    for (const char* driver : {"pulseaudio", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(driver != nullptr ? driver : "SDL's own choice");
        headless::Reset();
        headless::FinishSound();
        const auto root = FreshFolder("no-runtime");
        const auto home = root / "home";
        const auto temporary = root / "tmp";
        for (const auto& folder : {home, temporary}) std::filesystem::create_directory(folder);
        {
            const ScopedEnvironment environment({
                {"SDL_AUDIODRIVER",
                 driver != nullptr ? std::optional<std::string>(driver) : std::nullopt},
                {"HOME", home.string()},
                {"XDG_RUNTIME_DIR", std::nullopt},
                {"XDG_CONFIG_HOME", std::nullopt},
                {"PULSE_RUNTIME_PATH", std::nullopt},
                {"TMPDIR", temporary.string()},
            });
            Beep(440, 50);
            EXPECT_TRUE(headless::FinishSound());
        }
        for (const auto& folder : {home, temporary}) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
                ADD_FAILURE() << "the player left " << entry.path();
            }
        }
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
    // Reaped as it ends, not left <defunct> until the next tone or the timer's end, also where
    // whoever started the timer left SIGCHLD blocked in the mask it inherits.
    for (const bool childSignalBlocked : {false, true}) {
        SCOPED_TRACE(childSignalBlocked ? "SIGCHLD blocked" : "SIGCHLD let through");
        headless::Reset();
        headless::FinishSound();
        sigset_t childEnded, inherited;
        sigemptyset(&childEnded);
        sigaddset(&childEnded, SIGCHLD);
        sigprocmask(childSignalBlocked ? SIG_BLOCK : SIG_UNBLOCK, &childEnded, &inherited);
        Beep(440, 50);
        EXPECT_GE(LivePlayers(), 1);
        EXPECT_TRUE(WaitUntil(10000, [] { return LivePlayers() == 0; }))
            << "a player was still there ten seconds after the tone";
        EXPECT_TRUE(WaitUntil(1000, [] { return Players().zombies == 0; }))
            << "the player that ended was left a zombie";
        sigprocmask(SIG_SETMASK, &inherited, nullptr);
    }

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

// The player takes the tones the timer sends, the expiry alert's and the simple beep, and
// nothing the platform's beep would not play or that lasts longer than a tone of an alert
// could: anything else on its socket is garbage.
TEST(StandInSound, ThePlayerAcceptsTheAlertsTonesAndNothingOutsideTheirBounds) {
    using standin::tones::Acceptable;
    // Numbers, not the constant: the longest tone is a second, and a test that moved with the
    // constant would let it grow unnoticed.
    const struct {
        std::uint32_t frequencyHz;
        std::uint32_t durationMs;
        bool accepted;
    } cases[] = {
        {220, 40, true},         {20000, 20, true},
        {260, 40, true},         {standin::sound::SimpleBeepHz, standin::sound::SimpleBeepMs, true},
        {37, 0, true},           {32767, 1000, true},
        {36, 40, false},         {32768, 40, false},
        {0, 0, false},           {440, 1001, false},
        {440, 600000, false},    {440, 0xFFFFFFFF, false},
        {0xFFFFFFFF, 40, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Acceptable({c.frequencyHz, c.durationMs}), c.accepted)
            << c.frequencyHz << " Hz for " << c.durationMs << " ms";
    }
}

// A tone is made a buffer at a time, so that its memory does not grow with its length; however
// the buffers fall, the samples are the same: a whole tone of the right length, ramped at both
// ends.
TEST(StandInSound, AToneMadeInBuffersOfAnySizeIsTheSameTone) {
    constexpr standin::tones::ToneRequest tone{440, 100};
    constexpr std::size_t expectedCount = 48000 / 10;
    std::vector<std::int16_t> whole;
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{7}, std::size_t{1024}, expectedCount, expectedCount + 1}) {
        SCOPED_TRACE(size);
        standin::tones::ToneSamples samples(tone);
        std::vector<std::int16_t> made;
        std::vector<std::int16_t> buffer(size);
        while (!samples.Done()) {
            const std::size_t count = samples.Next(buffer);
            ASSERT_GT(count, 0u);
            made.insert(made.end(), buffer.begin(),
                        buffer.begin() + static_cast<std::ptrdiff_t>(count));
        }
        EXPECT_EQ(samples.Next(buffer), 0u);
        ASSERT_EQ(made.size(), expectedCount);
        EXPECT_EQ(made.front(), 0);
        EXPECT_LT(std::abs(made.back()), 400) << "no ramp at the end";
        const auto loudest = *std::max_element(made.begin(), made.end());
        EXPECT_NEAR(loudest, 0.3 * 32767, 50);
        if (whole.empty()) {
            whole = made;
        } else {
            EXPECT_EQ(made, whole);
        }
    }
}

// The timer sends the player no tone that the player would refuse: it would end the connection,
// and the tones after it would go to a new player.
TEST(StandInSound, TheTimerSendsNoToneThePlayerWouldRefuse) {
    headless::Reset();
    headless::FinishSound();
    ASSERT_EQ(LivePlayers(), 0);
    Beep(440, 1001);
    EXPECT_EQ(LivePlayers(), 0) << "a player was started for a tone it refuses";
    EXPECT_TRUE(headless::FinishSound());
}

// Sound samples in a disk-audio file of 16-bit samples.
std::ptrdiff_t SoundingSamples(const std::filesystem::path& file) {
    std::ifstream played(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(played), {}};
    std::ptrdiff_t sounding = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        sounding += bytes[i] != 0 || bytes[i + 1] != 0;
    }
    return sounding;
}

std::string PlayerProgram() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    return path.substr(0, path.rfind('/') + 1) + standin::tones::PlayerName;
}

// The player itself, fed what no timer sends after a tone it plays: it ends the connection,
// plays the tone it had taken and nothing after the garbage, and ends as usual.
TEST(StandInSound, ThePlayerFedGarbageEndsTheConnectionAndPlaysWhatItHadTaken) {
    using standin::tones::ToneRequest;
    auto asBytes = [](std::initializer_list<ToneRequest> tones) {
        std::string bytes;
        for (const ToneRequest& tone : tones) {
            bytes.append(reinterpret_cast<const char*>(&tone), sizeof tone);
        }
        return bytes;
    };
    std::mt19937 random(20261212);
    std::string noise(4096, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    const struct {
        const char* name;
        std::string hostile;
    } cases[] = {
        {"a tone of 2^32-1 ms", asBytes({{440, 0xFFFFFFFF}})},
        {"a ten-minute tone", asBytes({{440, 600000}})},
        {"a frequency no beep has", asBytes({{40000, 50}})},
        {"4 KiB of noise", noise},
    };
    const std::string before = asBytes({{660, 50}});
    const std::string after = asBytes({{880, 50}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = FreshFolder("hostile");
        const auto file = folder / "played.raw";
        const DiskAudio audio(file.string());

        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        std::string program = PlayerProgram();
        char* arguments[] = {program.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        const std::string sent = before + c.hostile + after;
        EXPECT_EQ(send(ends[0], sent.data(), sent.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(sent.size()));

        // The timer's end stays open: the player ends by itself, and promptly.
        int status = 0;
        bool ended = false;
        EXPECT_TRUE(WaitUntil(10000, [&] {
            ended = ended || waitpid(pid, &status, WNOHANG) == pid;
            return ended;
        })) << "the player was still there ten seconds on";
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        close(ends[0]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the player did not end as usual: status " << status;
        // 50 ms at 48 kHz, less the few samples on which the wave crosses zero.
        const std::ptrdiff_t sounding = SoundingSamples(file);
        EXPECT_GT(sounding, 2300) << "the tone before the garbage was not played";
        EXPECT_LE(sounding, 2400) << "more than the tone before the garbage was played";
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
