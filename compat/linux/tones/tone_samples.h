// A tone's samples for the tone player, made a buffer at a time, so that what a tone takes of
// memory does not grow with its length.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>

#include "tone_request.h"

namespace standin::tones {

inline constexpr int SampleRate = 48000;

class ToneSamples {
  public:
    // No tone: done at once.
    ToneSamples() = default;
    explicit ToneSamples(const ToneRequest& tone)
        : count_(static_cast<std::size_t>(std::uint64_t{SampleRate} * tone.durationMs / 1000)),
          step_(2 * std::numbers::pi * tone.frequencyHz / SampleRate) {}

    bool Done() const { return next_ >= count_; }

    // Writes the next samples into `buffer`, as many as fit and are left; returns how many.
    std::size_t Next(std::span<std::int16_t> buffer) {
        const std::size_t count = std::min(buffer.size(), count_ - next_);
        for (std::size_t i = 0; i < count; ++i, ++next_) {
            // Short ramps at both ends keep a tone from clicking.
            const double ramp = std::min({1.0, static_cast<double>(next_) / RampSamples,
                                          static_cast<double>(count_ - next_) / RampSamples});
            buffer[i] = static_cast<std::int16_t>(
                std::lround(Amplitude * ramp * std::sin(step_ * static_cast<double>(next_))));
        }
        return count;
    }

  private:
    static constexpr double Amplitude = 0.3 * 32767;
    static constexpr int RampSamples = SampleRate / 1000;

    std::size_t count_ = 0;
    std::size_t next_ = 0;
    double step_ = 0;
};

}  // namespace standin::tones
