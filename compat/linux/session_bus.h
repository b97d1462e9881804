// A small client of the session bus that speaks only what launcher progress needs: the bus
// address, the greeting, and one kind of signal, written without ever waiting once greeted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// A Unix socket to try: a file, or a name in the abstract namespace.
struct BusSocketAddress {
    std::string name;
    bool abstract = false;

    bool operator==(const BusSocketAddress&) const = default;
};

// The Unix sockets a bus address names, in the order to try them. Entries of other transports
// are passed over; an address that breaks the syntax names none.
std::vector<BusSocketAddress> ParseBusAddress(std::string_view address);

// The session bus's address from the environment, or the per-user bus's socket; empty without.
std::string SessionBusAddress();

// Properties of one launcher signal; a dock changes only the ones a signal carries.
struct LauncherUpdate {
    std::optional<double> progress;
    std::optional<bool> progressVisible;

    void Merge(const LauncherUpdate& newer) {
        if (newer.progress) progress = newer.progress;
        if (newer.progressVisible) progressVisible = newer.progressVisible;
    }
    bool Empty() const { return !progress && !progressVisible; }
};

// The wire form of the bus's Hello call and of the launcher's Update signal.
std::string HelloMessage(std::uint32_t serial);
std::string LauncherUpdateMessage(std::uint32_t serial, std::string_view appUri,
                                  const LauncherUpdate& update);

// One connection. A socket that closes or fails is dropped for good.
class SessionBusConnection {
  public:
    SessionBusConnection() = default;
    SessionBusConnection(const SessionBusConnection&) = delete;
    SessionBusConnection& operator=(const SessionBusConnection&) = delete;
    ~SessionBusConnection();

    // Connects to the first address that takes us and greets the bus, all by `deadlineMs` on
    // the boot-time clock.
    bool Connect(const std::vector<BusSocketAddress>& addresses, std::uint64_t deadlineMs);
    // Greets the bus on a connected socket, which the connection then owns.
    bool Greet(int socket, std::uint64_t deadlineMs);
    bool Open() const { return socket_ >= 0; }

    // Without waiting: finishes the signal that waits for the socket, reads and discards what
    // the bus sent, and sends the update merged with any that could not go yet. While an
    // earlier signal still waits, the update waits too, merged into the one that waits.
    void Send(std::string_view appUri, const LauncherUpdate& update);

  private:
    bool Flush();
    bool Discard();
    void Drop();

    int socket_ = -1;
    std::uint32_t serial_ = 0;
    std::string unsent_;
    LauncherUpdate pending_;
};

}  // namespace standin
