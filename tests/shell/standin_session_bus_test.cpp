// The launcher entry on a real session bus (a private dbus-daemon), driven by a loop that waits
// as the display host's does: a peer that floods gets a bounded share of each turn, and a bus
// that stops reading gets the newest progress once it reads again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher_entry.h"
#include "real_time.h"
#include "scoped_environment.h"
#include "win32_api.h"
#include "x11/display_host.h"

extern char** environ;

namespace {

using standin::BootTimeMs;
using standin::LauncherUpdate;

constexpr const char* Interface = "com.canonical.Unity.LauncherEntry";

// A dbus-daemon of the test's own, which the test can freeze and thaw.
class PrivateBus {
  public:
    PrivateBus() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // It complains about limits it may not raise, which is no matter here.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Its socket in a folder of the test's, which goes with the test: a killed daemon
        // leaves its socket behind.
        std::filesystem::create_directories(folder_);
        std::string listen = "--address=unix:dir=" + folder_.string();
        char* argv[] = {const_cast<char*>("dbus-daemon"),
                        const_cast<char*>("--session"),
                        const_cast<char*>("--nofork"),
                        const_cast<char*>("--nopidfile"),
                        listen.data(),
                        const_cast<char*>("--print-address=1"),
                        nullptr};
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The address is the daemon's first line; it has 10 s to print it.
        char buffer[512];
        std::size_t length = 0;
        const std::uint64_t until = BootTimeMs() + 10000;
        while (pid_ > 0 && address_.empty() && BootTimeMs() < until) {
            pollfd readable{out[0], POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            const ssize_t got = read(out[0], buffer + length, sizeof buffer - 1 - length);
            if (got <= 0) break;
            length += static_cast<std::size_t>(got);
            const std::string text(buffer, length);
            if (text.find('\n') != std::string::npos) address_ = text.substr(0, text.find('\n'));
        }
        close(out[0]);
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGCONT);
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(folder_);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& Address() const { return address_; }
    void Freeze() { kill(pid_, SIGSTOP); }
    void Thaw() { kill(pid_, SIGCONT); }

  private:
    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("ovenbell-bus-" + std::to_string(getpid()));
    pid_t pid_ = -1;
    std::string address_;
};

// A second client on the bus that records every launcher signal, with its sender.
class Listener {
  public:
    Listener() {
        if (sd_bus_open_user(&bus_) < 0) return;
        const std::string rule = std::string("type='signal',interface='") + Interface + "'";
        sd_bus_add_match(bus_, nullptr, rule.c_str(), &Listener::OnSignal, this);
    }
    ~Listener() { sd_bus_flush_close_unref(bus_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void Read() {
        while (bus_ != nullptr && sd_bus_process(bus_, nullptr) > 0) {
        }
    }
    int Descriptor() const { return bus_ != nullptr ? sd_bus_get_fd(bus_) : -1; }

    std::vector<LauncherUpdate> updates;
    std::string sender;

  private:
    static int OnSignal(sd_bus_message* message, void* self, sd_bus_error*) {
        auto& listener = *static_cast<Listener*>(self);
        if (const char* from = sd_bus_message_get_sender(message)) listener.sender = from;
        LauncherUpdate update;
        const char* uri = nullptr;
        if (sd_bus_message_read(message, "s", &uri) < 0) return 0;
        if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) return 0;
        while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
            const char* name = nullptr;
            sd_bus_message_read(message, "s", &name);
            if (std::string(name) == "progress") {
                double value = 0;
                sd_bus_message_read(message, "v", "d", &value);
                update.progress = value;
            } else {
                int shown = 0;
                sd_bus_message_read(message, "v", "b", &shown);
                update.progressVisible = shown != 0;
            }
            sd_bus_message_exit_container(message);
        }
        listener.updates.push_back(update);
        return 0;
    }

    sd_bus* bus_ = nullptr;
};

class StandInSessionBus : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.Address().empty()) << "dbus-daemon gave no address";
        const standin::TaskbarFactory factory = standin::ConnectLauncherEntry();
        ASSERT_NE(factory, nullptr) << "no connection to " << bus_.Address();
        taskbar_ = factory();
    }
    void TearDown() override {
        if (taskbar_ != nullptr) taskbar_->Release();
    }

    // One turn of a loop that waits as the display host's does: on the watch's descriptor for
    // the events it names, until its due time, for at most `sliceMs`; the watch works only when
    // it is ready or due. The listener reads what came.
    void Turn(int sliceMs) {
        standin::LoopWatch& watch = standin::LauncherEntryWatch();
        pollfd polled[2] = {{watch.Descriptor(), watch.Events(), 0},
                            {listener_.Descriptor(), POLLIN, 0}};
        const auto due = watch.DueMs();
        int timeout = sliceMs;
        if (due) {
            const std::uint64_t now = BootTimeMs();
            timeout = std::min<int>(timeout, *due > now ? static_cast<int>(*due - now) : 0);
        }
        poll(polled, 2, timeout);
        if (polled[0].revents != 0 || (due && BootTimeMs() >= *due)) watch.Process();
        listener_.Read();
    }
    // Turns until `done` holds, for at most 10 s.
    template <typename Condition>
    bool TurnUntil(Condition done) {
        const std::uint64_t until = BootTimeMs() + 10000;
        while (!done() && BootTimeMs() < until) Turn(50);
        return done();
    }
    bool Received(const LauncherUpdate& update) {
        return std::find(listener_.updates.begin(), listener_.updates.end(), update) !=
               listener_.updates.end();
    }

    PrivateBus bus_;
    ScopedEnvironment environment_{{"DBUS_SESSION_BUS_ADDRESS", bus_.Address()}};
    Listener listener_;
    ITaskbarList3* taskbar_ = nullptr;
};

// Bytes the socket holds for the program to read.
int Unread(int descriptor) {
    int bytes = 0;
    return ioctl(descriptor, FIONREAD, &bytes) == 0 ? bytes : 0;
}

TEST_F(StandInSessionBus, AFloodingPeerGetsABoundedShareOfEachTurn) {
    taskbar_->SetProgressValue(nullptr, 1, 4);
    ASSERT_TRUE(TurnUntil([&] { return Received({0.25, true}); })) << "no first signal";
    ASSERT_FALSE(listener_.sender.empty());

    // Thousands of signals addressed to the program, as fast as the daemon takes them.
    sd_bus* flooder = nullptr;
    ASSERT_GE(sd_bus_open_user(&flooder), 0);
    for (int i = 0; i < 3000; ++i) {
        sd_bus_message* message = nullptr;
        ASSERT_GE(sd_bus_message_new_signal(flooder, &message, "/flood", "test.Flood", "Flood"), 0);
        sd_bus_message_set_destination(message, listener_.sender.c_str());
        sd_bus_send(flooder, message, nullptr);
        sd_bus_message_unref(message);
    }
    sd_bus_flush(flooder);
    // Once the daemon has filled the program's socket as far as it goes, it is frozen, so that
    // the socket holds what it holds and no more comes.
    const int descriptor = standin::LauncherEntryWatch().Descriptor();
    int unread = -1;
    for (int i = 0; i < 100 && Unread(descriptor) != unread; ++i) {
        unread = Unread(descriptor);
        standin::SleepMs(100);
    }
    bus_.Freeze();
    unread = Unread(descriptor);
    // Well over two turns' share of messages of about a hundred bytes.
    ASSERT_GT(unread, 16000) << "the flood did not fill the socket enough to show anything";

    standin::LauncherEntryWatch().Process();
    pollfd readable{descriptor, POLLIN, 0};
    const auto due = standin::LauncherEntryWatch().DueMs();
    EXPECT_TRUE(poll(&readable, 1, 0) > 0 || (due && *due <= BootTimeMs()))
        << "one turn read all " << unread << " bytes the peer sent";

    // The rest goes over later turns, and the bus still carries the progress.
    bus_.Thaw();
    taskbar_->SetProgressValue(nullptr, 3, 4);
    EXPECT_TRUE(TurnUntil([&] { return Received({0.75, true}); })) << "no progress after the flood";
    sd_bus_flush_close_unref(flooder);
}

TEST_F(StandInSessionBus, ABusThatStopsReadingGetsTheNewestUpdateOnceItReadsAgain) {
    taskbar_->SetProgressState(nullptr, TBPF_NORMAL);
    ASSERT_TRUE(TurnUntil([&] { return Received({std::nullopt, true}); })) << "no first signal";

    // A small send buffer fills after a few signals, as a large one does in a long stall.
    const int descriptor = standin::LauncherEntryWatch().Descriptor();
    const int small = 1;
    setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    bus_.Freeze();
    for (int second = 0; second <= 300; ++second) {
        taskbar_->SetProgressValue(nullptr, static_cast<ULONGLONG>(second), 600);
        Turn(0);
    }
    taskbar_->SetProgressState(nullptr, TBPF_PAUSED);
    Turn(0);
    listener_.updates.clear();

    bus_.Thaw();
    const LauncherUpdate stopped{0.5, false};
    EXPECT_TRUE(TurnUntil([&] { return Received(stopped); }))
        << "the stop never reached the bus; " << listener_.updates.size() << " signals did";
    ASSERT_FALSE(listener_.updates.empty());
    EXPECT_EQ(listener_.updates.back(), stopped) << "the last signal did not hide the progress";
    EXPECT_LT(listener_.updates.size(), 10u) << "updates were queued instead of merged";
}

}  // namespace
