// ovenbell-tones, the timer's tone player: reads tones from its standard input, a socket whose
// other end the timer holds, and plays them one after another on one audio device, so that the
// tones of an alert follow each other without gaps. The audio library and its sound-server clients
// are large and, once loaded, stay in a process for good, while a timer plays a few seconds of
// sound a day: so the player ends when the timer closes its end, and by itself once tones have
// stopped coming for a moment. Without an audio device it reads the tones all the same and is
// silent.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

#include "real_time.h"
#include "tone_request.h"

namespace {

using standin::BootTimeMs;
using standin::SleepMs;
using standin::tones::ToneRequest;

constexpr int SampleRate = 48000;
// Idle time after the last tone has played before the player ends.
constexpr std::uint64_t EndAfterIdleMs = 300;
// A sound system that blocks (a hung sound server, a device file no one reads) must not keep a
// player for ever: one that has not played its tones this long after they should have ended, or
// not opened the device this long after it started, gives up.
constexpr std::uint64_t OpenGiveUpMs = 3000;
constexpr std::uint64_t PlayGiveUpMs = 2000;
constexpr double Amplitude = 0.3 * 32767;
// Short ramps at both ends keep a tone from clicking.
constexpr int RampSamples = SampleRate / 1000;
constexpr int BufferSamples = 1024;

std::vector<std::int16_t> Samples(const ToneRequest& tone) {
    const auto count = static_cast<std::size_t>(std::uint64_t{SampleRate} * tone.durationMs / 1000);
    std::vector<std::int16_t> samples(count);
    const double step = 2 * std::numbers::pi * tone.frequencyHz / SampleRate;
    for (std::size_t i = 0; i < count; ++i) {
        const double ramp = std::min({1.0, static_cast<double>(i) / RampSamples,
                                      static_cast<double>(count - i) / RampSamples});
        samples[i] = static_cast<std::int16_t>(
            std::lround(Amplitude * ramp * std::sin(step * static_cast<double>(i))));
    }
    return samples;
}

// False at the end of the input.
bool ReadTone(int input, ToneRequest& tone) {
    auto* bytes = reinterpret_cast<char*>(&tone);
    std::size_t got = 0;
    while (got < sizeof tone) {
        const ssize_t n = read(input, bytes + got, sizeof tone - got);
        if (n == 0) {
            return false;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The tones' socket on a descriptor of its own that nothing started by the audio library
// inherits (a sound server it spawns would keep the timer from seeing the player end).
int TakeInput() {
    const int input = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0 && nothing != STDIN_FILENO) {
        dup2(nothing, STDIN_FILENO);
        close(nothing);
    }
    return input;
}

// When the player gives up, whatever call it is stuck in.
std::atomic<std::uint64_t> giveUpAt{0};

void StartWatchdog() {
    giveUpAt = BootTimeMs() + OpenGiveUpMs;
    std::thread([] {
        for (;;) {
            const std::uint64_t now = BootTimeMs();
            const std::uint64_t due = giveUpAt;
            if (now >= due) {
                _exit(0);
            }
            SleepMs(static_cast<std::uint32_t>(std::min<std::uint64_t>(due - now, 100)));
        }
    }).detach();
}

class Player {
  public:
    Player() {
        SDL_AudioSpec wanted{};
        wanted.freq = SampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = BufferSamples;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        }
        playedBy_ = BootTimeMs();
    }

    ~Player() {
        if (device_ != 0) {
            // Bounded, in case a driver stops consuming.
            for (int waited = 0; SDL_GetQueuedAudioSize(device_) > 0 && waited < 5000;
                 waited += 5) {
                SleepMs(5);
            }
            // The last buffer has been taken from the queue but may still be on its way out.
            SleepMs(1000 * BufferSamples / SampleRate + 20);
            SDL_CloseAudioDevice(device_);
        }
        SDL_Quit();
    }

    void Queue(const ToneRequest& tone) {
        playedBy_ = std::max(playedBy_, BootTimeMs()) + tone.durationMs;
        giveUpAt = playedBy_ + PlayGiveUpMs;
        if (device_ == 0) {
            return;
        }
        const std::vector<std::int16_t> samples = Samples(tone);
        SDL_QueueAudio(device_, samples.data(),
                       static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
        SDL_PauseAudioDevice(device_, 0);
    }

    std::uint64_t IdleFrom() const { return playedBy_ + EndAfterIdleMs; }

  private:
    SDL_AudioDeviceID device_ = 0;
    std::uint64_t playedBy_ = 0;
};

}  // namespace

// The audio library's start-up asks for the session bus, and with none named the bus library
// launches a bus daemon of its own, which outlives the player and the timer and writes under the
// user's home. The player needs no bus: an address that names none stops the search.
void KeepOffTheSessionBus() {
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

int main() {
    KeepOffTheSessionBus();
    const int input = TakeInput();
    if (input < 0) {
        return 1;
    }
    StartWatchdog();
    Player player;
    ToneRequest tone{};
    for (;;) {
        const std::uint64_t now = BootTimeMs();
        if (now >= player.IdleFrom()) {
            // Refuses further tones: from here on the timer's sending fails and it starts a new
            // player. What it sent before the refusal is still read and played.
            if (shutdown(input, SHUT_RD) == 0) {
                while (ReadTone(input, tone)) {
                    player.Queue(tone);
                }
            }
            break;
        }
        pollfd waiting{input, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(player.IdleFrom() - now)) <= 0) {
            continue;
        }
        if (!ReadTone(input, tone)) {
            break;
        }
        player.Queue(tone);
    }
    return 0;
}
