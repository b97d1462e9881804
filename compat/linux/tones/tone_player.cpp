// ovenbell-tones, the timer's tone player: reads tones from its standard input, a socket whose
// other end the timer holds, and plays them one after another on one audio device, so that the
// tones of an alert follow each other without gaps. The audio library and its sound-server clients
// are large and, once loaded, stay in a process for good, while a timer plays a few seconds of
// sound a day: so the player ends when the timer closes its end, and by itself once tones have
// stopped coming for a moment. Without an audio device it reads the tones all the same and is
// silent. It trusts nothing it reads: a request outside the bounds that the timer keeps to ends
// the connection, the tones taken before it still playing.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "real_time.h"
#include "tone_request.h"
#include "tone_samples.h"

namespace {

using standin::BootTimeMs;
using standin::SleepMs;
using standin::tones::SampleRate;
using standin::tones::ToneRequest;
using standin::tones::ToneSamples;

// Idle time after the last tone has played before the player ends.
constexpr std::uint64_t EndAfterIdleMs = 300;
// A sound system that blocks (a hung sound server, a device file no one reads) must not keep a
// player for ever: one that has not played its tones this long after they should have ended, or
// not opened the device this long after it started, gives up.
constexpr std::uint64_t OpenGiveUpMs = 3000;
constexpr std::uint64_t PlayGiveUpMs = 2000;
constexpr int BufferSamples = 4096;
// The device's queue is kept this far ahead of what it plays, and topped up this often: the
// next tone's request is read only once the tone before it is all on the queue.
constexpr Uint32 QueueAheadBytes = 2 * BufferSamples * sizeof(std::int16_t);
constexpr std::uint32_t TopUpEveryMs = 20;
// The timer sends each tone as the one before it ends, while a sound server takes a new
// stream's first buffers at once, faster than that, and a device whose queue runs dry plays
// silence, in the middle of a tone whose rest comes a moment later. So the device starts only
// once it holds this much sound, or once the first tone has waited this long: the tones then
// keep this far ahead of what is heard.
constexpr std::uint64_t StartAheadMs = 150;
constexpr Uint32 StartAheadBytes = SampleRate * StartAheadMs / 1000 * sizeof(std::int16_t);

enum class Read { Tone, End, Garbage };

Read ReadTone(int input, ToneRequest& tone) {
    auto* bytes = reinterpret_cast<char*>(&tone);
    std::size_t got = 0;
    while (got < sizeof tone) {
        const ssize_t n = read(input, bytes + got, sizeof tone - got);
        if (n == 0) {
            return Read::End;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Read::End;
        }
        got += static_cast<std::size_t>(n);
    }
    return standin::tones::Acceptable(tone) ? Read::Tone : Read::Garbage;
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

// The audio library's start-up asks for the session bus, and with none named the bus library
// launches a bus daemon of its own, which outlives the player and the timer and writes under the
// user's home. The player needs no bus: an address that names none stops the search.
void KeepOffTheSessionBus() {
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

// Without XDG_RUNTIME_DIR, PulseAudio's client library (SDL's first driver, and the one behind
// ALSA's default device on many desktops) makes a runtime folder of its own: a fresh /tmp/pulse-*
// folder and a link to it under the home's ~/.config/pulse, all left behind. A runtime path that
// cannot be made stops that without writing anything; the sound server is then found only where
// the desktop names it (PULSE_SERVER, the display's property), as it would have been anyway.
void KeepThePulseClientFromWriting() {
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) setenv("PULSE_RUNTIME_PATH", "", 0);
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
            // Tones that came and ended before the device's start are still heard.
            SDL_PauseAudioDevice(device_, 0);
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

    // Takes the next tone; only when the one before it is all queued (Ready).
    void Take(const ToneRequest& tone) {
        const std::uint64_t now = BootTimeMs();
        if (!started_ && startBy_ == 0) {
            startBy_ = now + StartAheadMs;
        }
        playedBy_ = std::max(playedBy_, std::max(now, startBy_)) + tone.durationMs;
        giveUpAt = playedBy_ + PlayGiveUpMs;
        if (device_ != 0) {
            samples_ = ToneSamples(tone);
        }
    }

    bool Ready() const { return samples_.Done(); }

    // Queues more of the tone, up to a little ahead of what the device plays, and starts the
    // device once it holds enough.
    void TopUp() {
        if (device_ == 0) {
            return;
        }
        std::array<std::int16_t, BufferSamples> buffer;
        while (!samples_.Done() && SDL_GetQueuedAudioSize(device_) < QueueAheadBytes) {
            const std::size_t count = samples_.Next(buffer);
            SDL_QueueAudio(device_, buffer.data(), static_cast<Uint32>(count * sizeof buffer[0]));
        }
        if (!started_ && startBy_ != 0 &&
            (SDL_GetQueuedAudioSize(device_) >= StartAheadBytes || BootTimeMs() >= startBy_)) {
            SDL_PauseAudioDevice(device_, 0);
            started_ = true;
        }
    }

    // When the loop must top up again at the latest, waiting for a tone: at the end of the
    // first tone's wait for the device's start, else when the player ends for want of tones.
    std::uint64_t WakeBy() const { return started_ || startBy_ == 0 ? IdleFrom() : startBy_; }

    std::uint64_t IdleFrom() const { return playedBy_ + EndAfterIdleMs; }

  private:
    SDL_AudioDeviceID device_ = 0;
    std::uint64_t playedBy_ = 0;
    // When the first tone's wait for the device to start ends; 0 before any tone.
    std::uint64_t startBy_ = 0;
    bool started_ = false;
    ToneSamples samples_;
};

}  // namespace

int main() {
    KeepOffTheSessionBus();
    KeepThePulseClientFromWriting();
    const int input = TakeInput();
    if (input < 0) {
        return 1;
    }
    StartWatchdog();
    Player player;
    bool reading = true;
    bool refusing = false;
    for (;;) {
        player.TopUp();
        if (!player.Ready()) {
            SleepMs(TopUpEveryMs);
            continue;
        }
        if (!reading) {
            break;
        }
        const std::uint64_t now = BootTimeMs();
        if (!refusing && now >= player.IdleFrom()) {
            // Refuses further tones: from here on the timer's sending fails and it starts a new
            // player. What it sent before the refusal is still read and played, up to the end
            // of the input that the refusal makes.
            refusing = true;
            if (shutdown(input, SHUT_RD) != 0) {
                break;
            }
        }
        pollfd waiting{input, POLLIN, 0};
        const std::uint64_t wakeBy = std::max(player.WakeBy(), now);
        const auto timeout = static_cast<int>(refusing ? 0 : wakeBy - now);
        if (poll(&waiting, 1, timeout) <= 0) {
            // Refused, the input reads at least its end at once.
            if (refusing) {
                break;
            }
            continue;
        }
        ToneRequest tone{};
        switch (ReadTone(input, tone)) {
            case Read::Tone:
                player.Take(tone);
                break;
            case Read::Garbage:
                // The timer never sends this, so nothing more from that end is listened to; the
                // socket stays open, for the other end to see the player's own end.
                shutdown(input, SHUT_RD);
                reading = false;
                break;
            case Read::End:
                reading = false;
                break;
        }
    }
    return 0;
}
