// The timer's side of the tones: each one is sent to the tone player (tones/), a program of its own
// that the timer starts when a tone is due and that ends by itself once idle. A player that has
// ended, or that refuses tones because it is ending, fails the sending; then a new one is started
// and the tone sent again. The timer learns that a player has ended when the socket it holds
// reads its end.
#include "sound.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "real_time.h"
#include "tones/tone_request.h"

extern char** environ;

namespace standin::sound {

namespace {

struct Player {
    int tones = -1;  // the timer's end of the player's socket
    pid_t pid = -1;
    std::uint64_t lastToneEndsAt = 0;
    // Players let go that may not have ended yet; reaped whenever a player starts.
    std::vector<pid_t> letGo;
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

void ReapLetGo() {
    auto& letGo = State().letGo;
    std::erase_if(letGo, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Lets the player go: it plays what it has and ends by itself.
void LetGo() {
    Player& player = State();
    if (player.tones >= 0) {
        close(player.tones);
    }
    if (player.pid > 0) {
        player.letGo.push_back(player.pid);
    }
    player.tones = -1;
    player.pid = -1;
}

// Starts a player on the other end of a fresh socket. It keeps nothing else of the timer's open
// (the display connection above all, which would keep the timer's windows on the screen after it
// has ended), and writes nowhere: audio libraries report a missing device at length, and a missing
// device only means silence. Tracing keeps their words.
bool Start() {
    ReapLetGo();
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
        ReapLetGo();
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
        while (waitpid(player.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        player.pid = -1;
    }
    LetGo();
    ReapLetGo();
    return hasEnded;
}

}  // namespace standin::sound
