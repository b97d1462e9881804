// Fuzz target for the command-line reading: ParseStartSeconds must agree with two readings of
// the rules made another way, on any text. One reads the digits as a string (sign, digits,
// nothing after them, held at the 32-bit ends); the other is the C library's conversion, held at
// the same ends. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "start_seconds.h"

namespace {

constexpr std::int32_t Lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Highest = std::numeric_limits<std::int32_t>::max();

// Digits compared as text: no arithmetic that could overflow.
std::int32_t ReadAsText(const std::string& text) {
    std::size_t at = 0;
    // The text holds no NUL, which strchr would also find.
    while (at < text.size() && std::strchr(" \t\n\v\f\r", text[at]) != nullptr) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::string digits;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') digits += text[at++];
    digits.erase(0, digits.find_first_not_of('0'));
    const std::string limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits >= limit)) {
        return negative ? Lowest : Highest;
    }
    const std::int32_t magnitude = digits.empty() ? 0 : std::stoi(digits);
    return negative ? -magnitude : magnitude;
}

std::int32_t ReadWithLibrary(const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);
    if (value < Lowest) return Lowest;
    if (value > Highest) return Highest;
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The command line is a C string: it ends at the first NUL.
    const std::string text(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    const std::int32_t parsed = ParseStartSeconds(text.c_str());
    const std::int32_t asText = ReadAsText(text);
    const std::int32_t withLibrary = ReadWithLibrary(text.c_str());
    if (parsed != asText || parsed != withLibrary) {
        std::fprintf(stderr, "ParseStartSeconds gave %d, the text reading %d, the library %d\n",
                     parsed, asText, withLibrary);
        std::abort();
    }
    return 0;
}
