// What the timer sends the tone player for each tone, as raw bytes over a local socket: both ends
// are built from this source, so the layout is theirs alone. The bounds are the player's as much
// as the timer's: a request outside them is garbage, which ends the connection.
#pragma once

#include <cstdint>

namespace standin::tones {

struct ToneRequest {
    std::uint32_t frequencyHz;
    std::uint32_t durationMs;
};

// The platform's beep range.
inline constexpr std::uint32_t LowestHz = 37;
inline constexpr std::uint32_t HighestHz = 32767;
// The timer's tones are those of the expiry alert and the simple beep, 120 ms at most; a second
// leaves room, and keeps a player from being held long by one tone.
inline constexpr std::uint32_t LongestToneMs = 1000;

constexpr bool Acceptable(const ToneRequest& tone) {
    return tone.frequencyHz >= LowestHz && tone.frequencyHz <= HighestHz &&
           tone.durationMs <= LongestToneMs;
}

inline constexpr const char* PlayerName = "ovenbell-tones";

}  // namespace standin::tones
