// The session bus client: address parsing, the greeting (authentication and Hello), the
// little-endian marshalling of our two messages, and the non-blocking sending of signals.
#include "session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "real_time.h"

namespace standin {

namespace {

// The path and interface that every Update signal built by LauncherUpdateMessage carries in its
// header.
constexpr const char* ObjectPath = "/com/canonical/unity/launcherentry/ovenbell";
constexpr const char* Interface = "com.canonical.Unity.LauncherEntry";

// Message types, flags and header field codes of the wire protocol.
constexpr std::uint8_t MethodCall = 1;
constexpr std::uint8_t MethodReturn = 2;
constexpr std::uint8_t Error = 3;
constexpr std::uint8_t Signal = 4;
constexpr std::uint8_t NoReplyExpected = 0x1;
constexpr std::uint8_t FieldPath = 1;
constexpr std::uint8_t FieldInterface = 2;
constexpr std::uint8_t FieldMember = 3;
constexpr std::uint8_t FieldReplySerial = 5;
constexpr std::uint8_t FieldDestination = 6;
constexpr std::uint8_t FieldSignature = 8;

// Nothing the bus says while greeting us comes near this; anything larger is not a bus.
constexpr std::size_t GreetingMessageLimit = 64 * 1024;

// The value of one hexadecimal digit in either case, or -1 for anything else, which Unescape
// treats as a malformed escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the percent escapes of a bus address value: each '%' must be followed by two hex digits,
// e.g. "%2f" becomes '/'; a truncated or non-hex escape makes the whole value invalid.
std::optional<std::string> Unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (i + 2 >= value.size()) return std::nullopt;
        const int high = HexDigit(value[i + 1]);
        const int low = HexDigit(value[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Writes values at their natural alignment, counted from the start of what it writes.
class Writer {
  public:
    // Pads with NUL bytes up to the next multiple of `to`; e.g. at size 13, Align(8) grows the
    // buffer to 16, and at 16 it adds nothing. Offsets count from this buffer's start, so a body
    // written in its own Writer aligns from the body's start.
    void Align(std::size_t to) { bytes_.resize((bytes_.size() + to - 1) / to * to, '\0'); }
    void Byte(std::uint8_t value) { bytes_ += static_cast<char>(value); }
    // Little-endian, matching the 'l' that Message writes as the byte-order mark: the lowest byte
    // goes first.
    void U32(std::uint32_t value) {
        Align(4);
        for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<std::uint8_t>(value >> shift));
    }
    // Copies the double's bytes into a 64-bit integer rather than converting the value, then
    // writes them little-endian at an 8-byte boundary.
    void Double(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Align(8);
        for (int shift = 0; shift < 64; shift += 8) Byte(static_cast<std::uint8_t>(bits >> shift));
    }
    // A string is its 32-bit length, the bytes and a NUL that the length does not count.
    void String(std::string_view text) {
        U32(static_cast<std::uint32_t>(text.size()));
        bytes_ += text;
        Byte(0);
    }
    // A signature's length is a single byte, so it takes no alignment.
    void Signature(std::string_view text) {
        Byte(static_cast<std::uint8_t>(text.size()));
        bytes_ += text;
        Byte(0);
    }
    // A header field whose value is a string-like type: 's', 'o' or 'g'.
    void Field(std::uint8_t code, char type, std::string_view value) {
        // Each field is a struct of a code byte and a variant, so it starts on an 8-byte boundary;
        // the variant's one-letter signature precedes its value.
        Align(8);
        Byte(code);
        Signature(std::string_view(&type, 1));
        if (type == 'g') {
            Signature(value);
        } else {
            String(value);
        }
    }
    // Reserves an array's length, to be filled in by EndArray.
    std::size_t BeginArray(std::size_t elementAlignment) {
        // The length word is written as zero and its offset kept; the padding to the element
        // alignment follows it and is not counted in the length.
        U32(0);
        const std::size_t lengthAt = bytes_.size() - 4;
        Align(elementAlignment);
        return lengthAt;
    }
    void EndArray(std::size_t lengthAt) {
        // Finds where the elements began by rounding the offset after the length word up to 8,
        // which matches the 8-aligned arrays this file begins; e.g. a length word at 12 gives
        // elements from 16.
        const std::size_t elementsStart = (lengthAt + 4 + 7) / 8 * 8;
        const auto length = static_cast<std::uint32_t>(bytes_.size() - elementsStart);
        for (std::size_t i = 0; i < 4; ++i) {
            // Patches the length little-endian, byte by byte, over the zero placeholder.
            bytes_[lengthAt + i] = static_cast<char>(length >> (8 * i));
        }
    }
    std::string& Bytes() { return bytes_; }

  private:
    std::string bytes_;
};

struct HeaderField {
    std::uint8_t code;
    char type;
    std::string_view value;
};

// Builds a whole message: 12 fixed bytes (order mark, type, flags, version, body length, serial),
// the header field array, padding to 8, then the body. The body is appended as is, so its
// alignment, counted from its own start, stays right because the header ends on an 8-byte
// boundary.
std::string Message(std::uint8_t type, std::uint8_t flags, std::uint32_t serial,
                    std::initializer_list<HeaderField> fields, const std::string& body) {
    Writer message;
    message.Byte('l');
    message.Byte(type);
    message.Byte(flags);
    message.Byte(1);  // protocol version
    message.U32(static_cast<std::uint32_t>(body.size()));
    message.U32(serial);
    // Header fields are structs, aligned to 8 like the dictionary entries in the body.
    const std::size_t fieldsLength = message.BeginArray(8);
    for (const HeaderField& field : fields) message.Field(field.code, field.type, field.value);
    message.EndArray(fieldsLength);
    // The body starts on an 8-byte boundary even when the last field's value ends unaligned.
    message.Align(8);
    return message.Bytes() + body;
}

// Reads what a message's header says, in either byte order, without trusting its lengths.
class HeaderReader {
  public:
    // Only views the bytes; the buffer must outlive the reader and not change under it.
    explicit HeaderReader(std::string_view data) : data_(data) {}

    // The whole message's length once its fixed header is in; 0 before.
    std::optional<std::size_t> Length() const {
        // The length is the fixed 16 bytes, the field array padded to 8, and the body; e.g. 50
        // field bytes and a 10-byte body give 16 + 56 + 10 = 82. It is summed in 64 bits, so
        // claimed lengths near the 32-bit maximum cannot wrap before the limit check.
        if (data_.size() < 16) return 0;
        if (data_[0] != 'l' && data_[0] != 'B') return std::nullopt;
        const std::uint64_t fields = U32At(12);
        const std::uint64_t body = U32At(4);
        const std::uint64_t length = 16 + (fields + 7) / 8 * 8 + body;
        if (length > GreetingMessageLimit) return std::nullopt;
        return static_cast<std::size_t>(length);
    }
    std::uint8_t Type() const { return static_cast<std::uint8_t>(data_[1]); }

    // The serial of the call this message answers; none if it names none or cannot be read.
    std::optional<std::uint32_t> ReplySerial() const {
        // Walks the field array, checking every step against its end, which is itself checked
        // against the data; only 'u', 's', 'o' and 'g' values are understood, and any other type
        // stops the walk with none.
        const std::size_t end = 16 + U32At(12);
        if (end > data_.size()) return std::nullopt;
        std::size_t at = 16;
        while (at < end) {
            at = (at + 7) / 8 * 8;
            if (at + 2 > end) return std::nullopt;
            const auto code = static_cast<std::uint8_t>(data_[at]);
            const std::size_t signatureLength = static_cast<std::uint8_t>(data_[at + 1]);
            at += 2;
            // A variant whose signature is longer than one type is not read, and yields none.
            if (signatureLength != 1 || at + 2 > end) return std::nullopt;
            const char type = data_[at];
            at += 2;
            if (type == 'u') {
                at = (at + 3) / 4 * 4;
                if (at + 4 > end) return std::nullopt;
                // A reply serial is a 'u' field; any other 'u' field is skipped.
                if (code == FieldReplySerial) return U32At(at);
                at += 4;
            } else if (type == 's' || type == 'o') {
                at = (at + 3) / 4 * 4;
                if (at + 4 > end) return std::nullopt;
                // Skips a string's length word, its bytes and its NUL.
                at += 4 + std::size_t{U32At(at)} + 1;
            } else if (type == 'g') {
                if (at >= end) return std::nullopt;
                // Skips a signature's length byte, its bytes and its NUL.
                at += 1 + std::size_t{static_cast<std::uint8_t>(data_[at])} + 1;
            } else {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

  private:
    // Reads four bytes in the message's own byte order, most significant first: for 'l' that byte
    // is the last of the four, so the index runs backwards.
    std::uint32_t U32At(std::size_t at) const {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto byte = static_cast<std::uint8_t>(data_[at + (data_[0] == 'l' ? 3 - i : i)]);
            value = value << 8 | byte;
        }
        return value;
    }

    std::string_view data_;
};

// Waits for the socket to be ready for `events`, up to the deadline.
bool WaitFor(int socket, short events, std::uint64_t deadlineMs) {
    // Recomputes the remaining time against BootTimeMs on every round, so EINTR never stretches
    // the deadline; a deadline already past gives false without polling. poll also reports errors
    // and hangups as ready, which leaves them to the caller's next send or recv.
    for (;;) {
        const std::uint64_t now = BootTimeMs();
        if (now >= deadlineMs) return false;
        pollfd entry{socket, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(deadlineMs - now));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Sends without blocking and without SIGPIPE, waiting for room only when the socket is full; e.g.
// a 100-byte write that takes 60 loops on the other 40. It fails at the deadline or on any error
// but EINTR.
bool WriteAll(int socket, std::string_view data, std::uint64_t deadlineMs) {
    while (!data.empty()) {
        const ssize_t written = send(socket, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written > 0) {
            data.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(socket, POLLOUT, deadlineMs)) return false;
        } else if (written == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Appends what the socket has, waiting for it up to the deadline; false once nothing more can
// come in time.
bool ReadMore(int socket, std::string& into, std::uint64_t deadlineMs) {
    // Returns after the first chunk it gets, so callers loop until they have what they need; the
    // peer's orderly close gives false.
    char chunk[4096];
    for (;;) {
        const ssize_t got = recv(socket, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            into.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        if (got == 0) return false;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(socket, POLLIN, deadlineMs)) return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

// Lowercase hexadecimal of each byte, two digits apiece; e.g. the text "1000" becomes "31303030".
std::string Hex(std::string_view text) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        hex += Digits[static_cast<std::uint8_t>(c) >> 4];
        hex += Digits[static_cast<std::uint8_t>(c) & 0xf];
    }
    return hex;
}

// Connects to one address within the deadline, giving the socket or -1; the socket stays
// non-blocking, as the later sends and reads expect.
int ConnectSocket(const BusSocketAddress& address, std::uint64_t deadlineMs) {
    sockaddr_un target{};
    target.sun_family = AF_UNIX;
    // A file's name needs its terminating NUL; an abstract name follows a NUL of its own.
    const std::size_t room = sizeof target.sun_path - 1;
    // An empty name is refused, and so is one too long to leave a byte for the path's NUL or the
    // abstract name's leading NUL.
    if (address.name.empty() || address.name.size() > room) return -1;
    if (!address.abstract && address.name.find('\0') != std::string::npos) return -1;
    const std::size_t start = address.abstract ? 1 : 0;
    std::memcpy(target.sun_path + start, address.name.data(), address.name.size());
    // The length counts a file path's terminating NUL but not an abstract name's, whose bytes are
    // taken exactly; e.g. an abstract "x" gives the sun_path offset plus 2.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start +
                                               address.name.size() + (address.abstract ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int result = connect(fd, reinterpret_cast<const sockaddr*>(&target), length);
    // A non-blocking connect may still be in progress; its outcome is read from SO_ERROR once the
    // socket turns writable. A timeout leaves result non-zero, and the socket is closed.
    if (result != 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadlineMs)) {
        int error = 0;
        socklen_t size = sizeof error;
        result = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
    }
    if (result != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Splits the address into ';'-separated entries and each entry into comma-separated key=value
// pairs, e.g. "unix:path=/tmp/bus" gives one file-socket address. Empty entries are skipped; a
// malformed one anywhere (no transport, a pair with no '=' or no key, a bad escape) discards the
// whole list. Only unix entries with exactly one of path and abstract are kept, and an empty value
// adds nothing.
std::vector<BusSocketAddress> ParseBusAddress(std::string_view address) {
    std::vector<BusSocketAddress> found;
    while (!address.empty()) {
        const std::size_t entryEnd = std::min(address.find(';'), address.size());
        std::string_view entry = address.substr(0, entryEnd);
        // Drops the entry and its ';', or just the entry when it is the last, since npos would
        // otherwise run past the end.
        address.remove_prefix(std::min(entryEnd + 1, address.size()));
        if (entry.empty()) continue;
        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos || colon == 0) return {};
        const std::string_view transport = entry.substr(0, colon);
        std::string_view keys = entry.substr(colon + 1);
        std::optional<std::string> path;
        std::optional<std::string> abstract;
        while (!keys.empty()) {
            const std::size_t pairEnd = std::min(keys.find(','), keys.size());
            const std::string_view pair = keys.substr(0, pairEnd);
            keys.remove_prefix(std::min(pairEnd + 1, keys.size()));
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos || equals == 0) return {};
            std::optional<std::string> value = Unescape(pair.substr(equals + 1));
            if (!value) return {};
            const std::string_view key = pair.substr(0, equals);
            // Of a repeated key, the first counts.
            if (key == "path" && !path) path = std::move(value);
            if (key == "abstract" && !abstract) abstract = std::move(value);
        }
        if (transport != "unix" || path.has_value() == abstract.has_value()) continue;
        if (path && !path->empty()) found.push_back({*path, false});
        if (abstract && !abstract->empty()) found.push_back({*abstract, true});
    }
    return found;
}

// The address from the environment, or else the runtime folder's bus socket if that exists and is
// a socket; empty when neither is there, which ParseBusAddress turns into no addresses.
std::string SessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return address;
    }
    // A per-user bus started with the session listens here; nothing is launched for us.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string path = std::string(runtime) + "/bus";
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return "unix:path=" + path;
    }
    return {};
}

// The bus's Hello call, which a connection makes before the bus routes anything for it; it has no
// body, and Greet only checks that a method return answers it.
std::string HelloMessage(std::uint32_t serial) {
    constexpr std::string_view Bus = "org.freedesktop.DBus";
    return Message(MethodCall, 0, serial,
                   {{FieldPath, 'o', "/org/freedesktop/DBus"},
                    {FieldInterface, 's', Bus},
                    {FieldMember, 's', "Hello"},
                    {FieldDestination, 's', Bus}},
                   {});
}

// The Update signal: the app URI, then an a{sv} holding only the properties the update carries,
// each a dict entry aligned to 8 with the key, a one-letter variant signature and the value, a
// boolean being a 32-bit 0 or 1. An empty update would give an empty array, but Send never builds
// one.
std::string LauncherUpdateMessage(std::uint32_t serial, std::string_view appUri,
                                  const LauncherUpdate& update) {
    Writer body;
    body.String(appUri);
    const std::size_t properties = body.BeginArray(8);
    if (update.progress) {
        body.Align(8);
        body.String("progress");
        body.Signature("d");
        body.Double(*update.progress);
    }
    if (update.progressVisible) {
        body.Align(8);
        body.String("progress-visible");
        body.Signature("b");
        body.U32(*update.progressVisible ? 1 : 0);
    }
    body.EndArray(properties);
    return Message(Signal, NoReplyExpected, serial,
                   {{FieldPath, 'o', ObjectPath},
                    {FieldInterface, 's', Interface},
                    {FieldMember, 's', "Update"},
                    {FieldSignature, 'g', "sa{sv}"}},
                   body.Bytes());
}

// Drop closes any socket and forgets any signal not yet written.
SessionBusConnection::~SessionBusConnection() {
    Drop();
}

// Tries the addresses in order, all under one deadline, and greets over the first that connects;
// if that greeting fails, no later address is tried.
bool SessionBusConnection::Connect(const std::vector<BusSocketAddress>& addresses,
                                   std::uint64_t deadlineMs) {
    for (const BusSocketAddress& address : addresses) {
        const int socket = ConnectSocket(address, deadlineMs);
        if (socket >= 0) return Greet(socket, deadlineMs);
    }
    return false;
}

// Sends the NUL byte the protocol opens with and AUTH EXTERNAL with the effective uid's decimal
// text in hex, waits for an OK line, sends BEGIN and Hello together, then reads messages until the
// one answering Hello. Any failure on the way drops the socket.
bool SessionBusConnection::Greet(int socket, std::uint64_t deadlineMs) {
    Drop();
    socket_ = socket;
    // We are who the kernel says we are, as the bus sees on the socket.
    const std::string auth =
        std::string(1, '\0') + "AUTH EXTERNAL " + Hex(std::to_string(geteuid())) + "\r\n";
    std::string received;
    bool greeted = WriteAll(socket_, auth, deadlineMs);
    std::size_t lineEnd = std::string::npos;
    // Reads until the first CRLF, giving up once 64 KiB have come without one.
    while (greeted && (lineEnd = received.find("\r\n")) == std::string::npos) {
        greeted = received.size() < GreetingMessageLimit && ReadMore(socket_, received, deadlineMs);
    }
    // Only an OK line counts; any other answer fails the greeting.
    greeted = greeted && received.compare(0, 3, "OK ") == 0;
    if (greeted) {
        // Bytes after the OK line stay in `received`, to be read as messages.
        received.erase(0, lineEnd + 2);
        // Hello takes serial 1, and Send numbers its signals from 2 up.
        serial_ = 1;
        greeted = WriteAll(socket_, "BEGIN\r\n" + HelloMessage(serial_), deadlineMs);
    }
    // The bus answers Hello before it says anything else to us, but anything else is passed over.
    bool answered = false;
    // Takes whole messages by the length in their fixed header; an unreadable or oversized header
    // fails. A message answering some other serial is skipped, unless it is a return or an error,
    // which fails the greeting as well.
    while (greeted && !answered) {
        const std::optional<std::size_t> length = HeaderReader(received).Length();
        if (!length) {
            greeted = false;
        } else if (*length == 0 || received.size() < *length) {
            greeted = ReadMore(socket_, received, deadlineMs);
        } else {
            const HeaderReader header(std::string_view(received).substr(0, *length));
            if (header.ReplySerial() == serial_) {
                answered = true;
                // The answer to Hello succeeds only as a method return; an error fails.
                greeted = header.Type() == MethodReturn;
            } else if (header.Type() == Error || header.Type() == MethodReturn) {
                greeted = false;
            }
            received.erase(0, *length);
        }
    }
    if (!greeted) Drop();
    return greeted;
}

// Folds the update into the one waiting, reads away what the bus has sent, pushes on any signal
// still partly written, and only once none is left turns the waiting update into a new signal;
// e.g. two updates that arrive while a signal is stuck go out later as one. Any socket failure
// drops the connection and all that waits.
void SessionBusConnection::Send(std::string_view appUri, const LauncherUpdate& update) {
    if (!Open()) return;
    pending_.Merge(update);
    if (!Discard() || !Flush()) {
        Drop();
        return;
    }
    // One signal at a time: while bytes of the last one remain, later updates keep merging into
    // pending_.
    if (!unsent_.empty() || pending_.Empty()) return;
    // The serial goes up before use, and pending_ is cleared once its values are in the signal.
    unsent_ = LauncherUpdateMessage(++serial_, appUri, pending_);
    pending_ = LauncherUpdate{};
    if (!Flush()) Drop();
}

// Writes as much of the waiting signal as the socket takes now; false if the socket failed.
bool SessionBusConnection::Flush() {
    // A partial write keeps the rest for the next call; a full socket is not a failure, it only
    // leaves bytes in unsent_.
    while (!unsent_.empty()) {
        const ssize_t written =
            send(socket_, unsent_.data(), unsent_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written > 0) {
            unsent_.erase(0, static_cast<std::size_t>(written));
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else if (written == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Reads all the bus has sent, so that its side never fills; false once the bus has gone.
bool SessionBusConnection::Discard() {
    // Whatever arrives is thrown away unread, chunk by chunk until the socket would block; an
    // orderly close by the bus counts as failure.
    char chunk[4096];
    for (;;) {
        const ssize_t got = recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) continue;
        if (got == 0) return false;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        if (errno != EINTR) return false;
    }
}

// Returns to the unconnected state: socket -1, no partial signal and no waiting update, so a later
// Greet starts fresh; a second call closes nothing.
void SessionBusConnection::Drop() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    unsent_.clear();
    pending_ = LauncherUpdate{};
}

}  // namespace standin
