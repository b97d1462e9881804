// What the timer sends the tone player for each tone, as raw bytes over a local socket: both ends
// are built from this source, so the layout is theirs alone.
#pragma once

#include <cstdint>

namespace standin::tones {

struct ToneRequest {
    std::uint32_t frequencyHz;
    std::uint32_t durationMs;
};

inline constexpr const char* PlayerName = "ovenbell-tones";

}  // namespace standin::tones
