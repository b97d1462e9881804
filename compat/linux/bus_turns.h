// An sd-bus connection's share of a message-loop turn: when sd-bus is next due, on the host's
// clock, and a bounded amount of its work, so that no peer on the bus can hold the window.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <optional>

namespace standin {

// What the loop polls the connection for; below 0 and nothing without a connection.
int BusDescriptor(sd_bus* bus);
short BusEvents(sd_bus* bus);

// When sd-bus must run again without a read (a reply's timeout, or messages it has read and not
// yet handled, which make it due at once); none when it only waits for the socket.
std::optional<std::uint64_t> BusDueMs(sd_bus* bus);

// Lets sd-bus handle a turn's share of what it has read. The connection may be dropped or
// replaced by a callback meanwhile, so it is read through the reference at every step. Returns
// sd-bus's last result: below 0 when the connection failed.
int ProcessBusTurn(sd_bus*& bus);

}  // namespace standin
