// The timer's side of the tones: each one is sent to the tone player (tones/), a program of its own
// that the timer starts when a tone is due and that ends by itself once idle. A player that has
// ended, or that refuses tones because it is ending, fails the sending; then a new one is started
// and the tone sent again. The timer learns that a player has ended when the socket it holds
// reads its end; a SIGCHLD handler reaps each player as it ends, and no other child, whatever
// signal mask the timer was started with.
#include "sound.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "real_time.h"
#include "tones/tone_request.h"

extern char** environ;

namespace standin::sound {

namespace {

struct Player {
    int tones = -1;  // the timer's end of the player's socket
    pid_t pid = -1;
    std::uint64_t lastToneEndsAt = 0;
};

Player& State() {
    static Player player;
    return player;
}

// The player's program: beside the timer's own (a build tree), or in the install's folder for
// programs that only other programs run.
const std::optional<std::string>& PlayerPath() {
    static const std::optional<std::string> path = []() -> std::optional<std::string> {
        char self[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0) return std::nullopt;
        std::string folder(self, static_cast<std::size_t>(length));
        folder.erase(folder.rfind('/') + 1);
        for (const std::string& candidate :
             {folder + tones::PlayerName,
              folder + OVENBELL_LIBEXEC_FROM_BIN + "/" + tones::PlayerName}) {
            char resolved[PATH_MAX];
            if (access(candidate.c_str(), X_OK) == 0 && realpath(candidate.c_str(), resolved)) {
                return std::string(resolved);
            }
        }
        return std::nullopt;
    }();
    return path;
}

// The players started and not yet reaped (0: a free slot). A player lives a second or two after
// its last tone, so a few slots are plenty; one that finds none is reaped by the timer's end.
std::array<std::atomic<pid_t>, 8> unreaped{};
struct sigaction previousChildAction {};

void ReapEnded() {
    for (auto& slot : unreaped) {
        const pid_t pid = slot.load();
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) slot.store(0);
    }
}

void OnChildEnded(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    ReapEnded();
    errno = savedErrno;
    if ((previousChildAction.sa_flags & SA_SIGINFO) != 0) {
        previousChildAction.sa_sigaction(signal, info, context);
    } else if (previousChildAction.sa_handler != SIG_DFL &&
               previousChildAction.sa_handler != SIG_IGN) {
        previousChildAction.sa_handler(signal);
    }
}

// Before each player starts; the handler is installed once. Where SIGCHLD is ignored, the system
// reaps every child itself, and that is left as it is. A SIGCHLD blocked by whoever started the
// timer (the mask is inherited) would hold the handler off for good and leave each ended player
// a zombie, so it is let through: the timer waits for no other child.
void ReapPlayersAsTheyEnd() {
    static const bool installed = [] {
        sigaction(SIGCHLD, nullptr, &previousChildAction);
        if ((previousChildAction.sa_flags & SA_SIGINFO) == 0 &&
            previousChildAction.sa_handler == SIG_IGN) {
            return false;
        }
        struct sigaction action {};
        action.sa_sigaction = OnChildEnded;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
        return sigaction(SIGCHLD, &action, nullptr) == 0;
    }();
    if (installed) {
        sigset_t childEnded;
        sigemptyset(&childEnded);
        sigaddset(&childEnded, SIGCHLD);
        sigprocmask(SIG_UNBLOCK, &childEnded, nullptr);
    }
}

void Remember(pid_t pid) {
    for (auto& slot : unreaped) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, pid)) return;
    }
}

bool Unreaped(pid_t pid) {
    return std::any_of(unreaped.begin(), unreaped.end(),
                       [pid](const std::atomic<pid_t>& slot) { return slot.load() == pid; });
}

// Waits for a player whose socket has read its end, unless the handler has reaped it already.
void Reap(pid_t pid) {
    while (Unreaped(pid)) {
        const pid_t reaped = waitpid(pid, nullptr, 0);
        if (reaped == pid || (reaped < 0 && errno != EINTR)) {
            for (auto& slot : unreaped) {
                pid_t ended = pid;
                slot.compare_exchange_strong(ended, 0);
            }
        }
    }
}

// Lets the player go: it plays what it has and ends by itself.
void LetGo() {
    Player& player = State();
    if (player.tones >= 0) {
        close(player.tones);
    }
    player.tones = -1;
    player.pid = -1;
}

// Starts a player on the other end of a fresh socket. It keeps nothing else of the timer's open
// (the display connection above all, which would keep the timer's windows on the screen after it
// has ended), and writes nowhere: audio libraries report a missing device at length, and a missing
// device only means silence. Tracing keeps their words.
bool Start() {
    ReapPlayersAsTheyEnd();
    // Handlers that ran before this one was installed, or found no free slot, leave the rest.
    ReapEnded();
    const auto& path = PlayerPath();
    if (!path) {
        return false;
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (std::getenv("OVENBELL_TRACE") == nullptr) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::string name = tones::PlayerName;
    char* arguments[] = {name.data(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path->c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return false;
    }
    Remember(pid);
    Player& player = State();
    player.tones = ends[0];
    player.pid = pid;
    return true;
}

bool Send(const tones::ToneRequest& tone) {
    return send(State().tones, &tone, sizeof tone, MSG_NOSIGNAL) ==
           static_cast<ssize_t>(sizeof tone);
}

}  // namespace

void QueueTone(std::uint32_t frequencyHz, std::uint32_t durationMs) {
    Player& player = State();
    const tones::ToneRequest tone{frequencyHz, durationMs};
    // The player would end the connection for it, and the tones after it would need another.
    if (!tones::Acceptable(tone)) {
        return;
    }
    if (player.tones < 0 || !Send(tone)) {
        LetGo();
        if (!Start() || !Send(tone)) {
            LetGo();
            return;
        }
    }
    player.lastToneEndsAt = std::max(player.lastToneEndsAt, BootTimeMs()) + durationMs;
}

void PlaySimpleBeep() {
    QueueTone(SimpleBeepHz, SimpleBeepMs);
}

bool Finish(std::uint32_t graceMs) {
    Player& player = State();
    if (player.tones < 0) {
        return true;
    }
    // The player plays what it has and ends; its end of the socket closes with it.
    shutdown(player.tones, SHUT_WR);
    pollfd ended{player.tones, POLLIN, 0};
    const std::uint64_t deadline = std::max(player.lastToneEndsAt, BootTimeMs()) + graceMs;
    char byte = 0;
    bool hasEnded = false;
    for (std::uint64_t now = BootTimeMs(); now < deadline && !hasEnded; now = BootTimeMs()) {
        hasEnded = poll(&ended, 1, static_cast<int>(deadline - now)) > 0 &&
                   read(player.tones, &byte, 1) <= 0;
    }
    if (hasEnded) {
        Reap(player.pid);
    }
    LetGo();
    return hasEnded;
}

}  // namespace standin::sound
