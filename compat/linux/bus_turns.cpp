// An sd-bus connection's share of a message-loop turn (see bus_turns.h).
#include "bus_turns.h"

#include <time.h>

#include "real_time.h"

namespace standin {

namespace {

// Enough to take a greeting and a burst of messages in one turn, few enough that the display
// is served between turns at any rate of sending.
constexpr int ProcessStepsPerTurn = 64;

}  // namespace

int BusDescriptor(sd_bus* bus) {
    return bus != nullptr ? sd_bus_get_fd(bus) : -1;
}

short BusEvents(sd_bus* bus) {
    const int events = bus != nullptr ? sd_bus_get_events(bus) : 0;
    return events > 0 ? static_cast<short>(events) : 0;
}

std::optional<std::uint64_t> BusDueMs(sd_bus* bus) {
    std::uint64_t dueUs = 0;
    if (bus == nullptr || sd_bus_get_timeout(bus, &dueUs) < 0 || dueUs == UINT64_MAX) {
        return std::nullopt;
    }
    // sd-bus counts on the monotonic clock, the host on one that goes on through suspend.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1000000 +
                                static_cast<std::uint64_t>(now.tv_nsec) / 1000;
    return BootTimeMs() + (dueUs > nowUs ? (dueUs - nowUs + 999) / 1000 : 0);
}

int ProcessBusTurn(sd_bus*& bus) {
    int result = 1;
    for (int step = 0; step < ProcessStepsPerTurn && bus != nullptr && result > 0; ++step) {
        result = sd_bus_process(bus, nullptr);
    }
    return result;
}

}  // namespace standin
