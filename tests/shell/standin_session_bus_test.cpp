// The session bus client: the sockets a bus address names, its messages read back by a decoder of
// the test's own, and its greeting and sending against a bus the test plays on a socket pair.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "launcher_entry.h"
#include "real_time.h"
#include "session_bus.h"

namespace {

using standin::BusSocketAddress;
using standin::LauncherUpdate;
using standin::SessionBusConnection;
using namespace std::string_literals;

TEST(StandInSessionBus, AddressNamesItsUnixSocketsInOrder) {
    struct Case {
        const char* address;
        std::vector<BusSocketAddress> sockets;
    };
    const Case cases[] = {
        {"unix:path=/run/user/1000/bus", {{"/run/user/1000/bus", false}}},
        {"unix:abstract=/tmp/dbus-Xy1,guid=0123abcd", {{"/tmp/dbus-Xy1", true}}},
        {"unix:guid=0123,path=/tmp/b", {{"/tmp/b", false}}},
        {"unix:path=/tmp/a%20b%2c%3b%3D%25%41%6a", {{"/tmp/a b,;=%Aj", false}}},
        {"unix:abstract=%00x", {{"\0x"s, true}}},
        {"unix:path=/tmp/a;unix:abstract=b;", {{"/tmp/a", false}, {"b", true}}},
        {"tcp:host=localhost,port=4000;unix:path=/tmp/b", {{"/tmp/b", false}}},
        // Nothing we can connect to: other transports, listening-only or empty forms.
        {"", {}},
        {"tcp:host=localhost,port=4000", {}},
        {"unix:tmpdir=/tmp", {}},
        {"unix:", {}},
        {"unix:path=", {}},
        {"unix:path=/tmp/a,abstract=b", {}},
        // Broken syntax anywhere spoils the whole address.
        {"unixpath=/tmp/a", {}},
        {"unix:path", {}},
        {"unix:=/tmp/a", {}},
        {":path=/tmp/a", {}},
        {"unix:path=/tmp/a%2", {}},
        {"unix:path=/tmp/a%zz", {}},
        {"unix:path=/tmp/a;garbage", {}},
        {"unix:path=/tmp/a,,guid=1", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(standin::ParseBusAddress(c.address), c.sockets) << c.address;
    }
}

// Reads the wire format on its own terms: every value at its alignment, padding all zero, and
// lengths that add up; a read past the end or a bad byte fails the test.
class WireReader {
  public:
    WireReader(std::string_view data, bool little) : data_(data), little_(little) {}

    std::size_t At() const { return at_; }
    bool Ok() const { return ok_; }
    void Align(std::size_t to) {
        while (ok_ && at_ % to != 0) {
            if (Byte() != 0) Fail("non-zero padding");
        }
    }
    std::uint8_t Byte() {
        if (at_ >= data_.size()) {
            Fail("read past the end");
            return 0;
        }
        return static_cast<std::uint8_t>(data_[at_++]);
    }
    std::uint64_t Unsigned(std::size_t size) {
        Align(size);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint64_t byte = Byte();
            value |= little_ ? byte << (8 * i) : byte << (8 * (size - 1 - i));
        }
        return value;
    }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
    double Double() {
        const std::uint64_t bits = Unsigned(8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string Text(std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length && ok_; ++i) text += static_cast<char>(Byte());
        if (Byte() != 0) Fail("text without its NUL");
        return text;
    }
    std::string String() { return Text(U32()); }
    std::string Signature() { return Text(Byte()); }
    void Fail(const char* why) {
        if (ok_) ADD_FAILURE() << why << " at byte " << at_;
        ok_ = false;
    }

  private:
    std::string_view data_;
    bool little_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

struct Decoded {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::uint32_t serial = 0;
    std::map<int, std::string> textFields;
    std::map<int, std::uint32_t> numberFields;
    std::string appUri;
    std::map<std::string, std::variant<double, bool>> properties;
};

// Takes one message off the front of `stream`.
std::optional<Decoded> DecodeMessage(std::string_view& stream) {
    if (stream.empty() || (stream[0] != 'l' && stream[0] != 'B')) return std::nullopt;
    WireReader wire(stream, stream[0] == 'l');
    Decoded message;
    wire.Byte();
    message.type = wire.Byte();
    message.flags = wire.Byte();
    if (wire.Byte() != 1) wire.Fail("protocol version");
    const std::uint32_t bodyLength = wire.U32();
    message.serial = wire.U32();
    const std::size_t fieldsEnd = wire.U32() + 16;
    while (wire.Ok() && wire.At() < fieldsEnd) {
        wire.Align(8);
        const int code = wire.Byte();
        const std::string type = wire.Signature();
        if (type == "s" || type == "o") {
            message.textFields[code] = wire.String();
        } else if (type == "g") {
            message.textFields[code] = wire.Signature();
        } else if (type == "u") {
            message.numberFields[code] = wire.U32();
        } else {
            wire.Fail("header field of an unexpected type");
        }
    }
    if (wire.At() != fieldsEnd) wire.Fail("header fields overrun their length");
    wire.Align(8);
    const std::size_t bodyEnd = wire.At() + bodyLength;
    const auto signature = message.textFields.find(8);
    if (signature != message.textFields.end() && signature->second == "sa{sv}") {
        message.appUri = wire.String();
        const std::uint32_t arrayLength = wire.U32();
        wire.Align(8);
        const std::size_t arrayEnd = wire.At() + arrayLength;
        while (wire.Ok() && wire.At() < arrayEnd) {
            wire.Align(8);
            const std::string name = wire.String();
            const std::string type = wire.Signature();
            if (type == "d") {
                message.properties[name] = wire.Double();
            } else if (type == "b") {
                const std::uint32_t value = wire.U32();
                if (value > 1) wire.Fail("boolean neither 0 nor 1");
                message.properties[name] = value == 1;
            } else {
                wire.Fail("variant of an unexpected type");
            }
        }
        if (wire.At() != arrayEnd) wire.Fail("dictionary overruns its length");
    } else if (bodyLength != 0) {
        wire.Fail("a body this test does not expect");
    }
    if (wire.At() != bodyEnd) wire.Fail("body length does not match the body");
    if (!wire.Ok()) return std::nullopt;
    stream.remove_prefix(bodyEnd);
    return message;
}

constexpr int Path = 1, Interface = 2, Member = 3, Destination = 6, Signature = 8;
constexpr std::uint8_t Signal = 4, NoReplyExpected = 1;

void ExpectLauncherSignal(const Decoded& message,
                          std::string_view appUri = standin::LauncherEntryAppUri) {
    EXPECT_EQ(message.type, Signal);
    EXPECT_EQ(message.flags, NoReplyExpected);
    const std::map<int, std::string> fields = {
        {Path, "/com/canonical/unity/launcherentry/ovenbell"},
        {Interface, "com.canonical.Unity.LauncherEntry"},
        {Member, "Update"},
        {Signature, "sa{sv}"}};
    EXPECT_EQ(message.textFields, fields);
    EXPECT_TRUE(message.numberFields.empty());
    EXPECT_EQ(message.appUri, appUri);
}

using Properties = std::map<std::string, std::variant<double, bool>>;

TEST(StandInSessionBus, MessagesReadBackAsTheCallAndSignalTheyAre) {
    std::string bytes = standin::HelloMessage(1);
    std::string_view stream = bytes;
    std::optional<Decoded> hello = DecodeMessage(stream);
    ASSERT_TRUE(hello);
    EXPECT_TRUE(stream.empty());
    EXPECT_EQ(hello->type, 1);
    EXPECT_EQ(hello->serial, 1u);
    const std::map<int, std::string> helloFields = {{Path, "/org/freedesktop/DBus"},
                                                    {Interface, "org.freedesktop.DBus"},
                                                    {Member, "Hello"},
                                                    {Destination, "org.freedesktop.DBus"}};
    EXPECT_EQ(hello->textFields, helloFields);

    // A URI of another length moves the dictionary off the 8-byte boundary it starts on.
    struct Case {
        LauncherUpdate update;
        Properties properties;
        std::string_view appUri = standin::LauncherEntryAppUri;
    };
    const Case cases[] = {
        {{1.0 / 3, true}, {{"progress", 1.0 / 3}, {"progress-visible", true}}},
        {{0.0, std::nullopt}, {{"progress", 0.0}}},
        {{std::nullopt, false}, {{"progress-visible", false}}},
        {{0.5, true}, {{"progress", 0.5}, {"progress-visible", true}}, "a:b"},
    };
    std::uint32_t serial = 7;
    for (const Case& c : cases) {
        bytes = standin::LauncherUpdateMessage(serial, c.appUri, c.update);
        stream = bytes;
        const std::optional<Decoded> signal = DecodeMessage(stream);
        ASSERT_TRUE(signal);
        EXPECT_TRUE(stream.empty());
        ExpectLauncherSignal(*signal, c.appUri);
        EXPECT_EQ(signal->serial, serial);
        EXPECT_EQ(signal->properties, c.properties);
        ++serial;
    }
}

// What a bus says to a client it accepts, and its answer to the client's Hello (serial 1), in
// the byte order a big-endian bus would use; and a message that answers nothing, little-endian.
const std::string Accepted = "OK 0123456789abcdef0123456789abcdef\r\n";
const std::string HelloReturn =
    "B\x02\x01\x01"          // a method return, no reply wanted, protocol 1
    "\0\0\0\x09"             // body length
    "\0\0\0\x05"             // serial
    "\0\0\0\x0f"             // header fields' length
    "\x05\x01u\0\0\0\0\x01"  // reply serial: 1
    "\x08\x01g\0\x01s\0\0"   // body signature "s", then padding
    "\0\0\0\x04:1.7\0"s;     // the name the bus gives the client
const std::string Unrelated =
    "l\x04\x01\x01"              // a signal
    "\0\0\0\0"                   // no body
    "\x03\0\0\0"                 // serial
    "\x0b\0\0\0"                 // header fields' length
    "\x01\x01o\0\x02\0\0\0/a\0"  // path "/a"
    "\0\0\0\0\0"s;               // padding

struct SocketPair {
    SocketPair() {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
        ours = ends[0];
        bus = ends[1];
    }
    ~SocketPair() {
        if (bus >= 0) close(bus);
    }
    // Everything the client has written so far.
    std::string Take() const {
        std::string taken;
        char chunk[4096];
        ssize_t got;
        while ((got = recv(bus, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) {
            taken.append(chunk, static_cast<std::size_t>(got));
        }
        return taken;
    }
    void Say(const std::string& text) const {
        ASSERT_EQ(send(bus, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    }

    int ours = -1;
    int bus = -1;
};

std::string ExpectedAuthentication() {
    std::string hex;
    char digit[3];
    for (const char c : std::to_string(geteuid())) {
        std::snprintf(digit, sizeof digit, "%02x", c);
        hex += digit;
    }
    return "\0AUTH EXTERNAL "s + hex + "\r\nBEGIN\r\n";
}

TEST(StandInSessionBus, GreetingAuthenticatesSaysHelloAndWaitsForItsAnswer) {
    SocketPair pair;
    pair.Say(Accepted + Unrelated + HelloReturn);
    SessionBusConnection connection;
    ASSERT_TRUE(connection.Greet(pair.ours, standin::BootTimeMs() + 5000));
    EXPECT_TRUE(connection.Open());
    const std::string sent = pair.Take();
    const std::string authentication = ExpectedAuthentication();
    ASSERT_EQ(sent.substr(0, authentication.size()), authentication);
    std::string_view rest = std::string_view(sent).substr(authentication.size());
    const std::optional<Decoded> hello = DecodeMessage(rest);
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->textFields.at(Member), "Hello");
    EXPECT_EQ(hello->serial, 1u);
    EXPECT_TRUE(rest.empty());
}

TEST(StandInSessionBus, GreetingFailsOnABusThatRefusesBreaksOffOrKeepsSilent) {
    std::string errorReply = HelloReturn;
    errorReply[1] = 3;
    struct Case {
        const char* what;
        std::string said;
        bool hangUp;
    };
    const Case cases[] = {
        {"rejected", "REJECTED EXTERNAL\r\n", false},
        {"an error for Hello", Accepted + errorReply, false},
        {"hung up after accepting", Accepted, true},
        {"half a reply, then hung up", Accepted + HelloReturn.substr(0, 20), true},
        {"not a message", Accepted + std::string(40, 'x'), false},
        {"silent", "", false},
        {"silent after accepting", Accepted, false},
    };
    for (const Case& c : cases) {
        SocketPair pair;
        if (!c.said.empty()) pair.Say(c.said);
        if (c.hangUp) shutdown(pair.bus, SHUT_WR);
        SessionBusConnection connection;
        // The silent cases end at the deadline; the others must end before it.
        EXPECT_FALSE(connection.Greet(pair.ours, standin::BootTimeMs() + 100)) << c.what;
        EXPECT_FALSE(connection.Open()) << c.what;
        // The client closed its end: the bus sees it gone.
        pair.Take();
        char byte;
        EXPECT_EQ(recv(pair.bus, &byte, 1, MSG_DONTWAIT), 0) << c.what;
    }
}

SessionBusConnection& Greeted(SessionBusConnection& connection, SocketPair& pair) {
    pair.Say(Accepted + HelloReturn);
    EXPECT_TRUE(connection.Greet(pair.ours, standin::BootTimeMs() + 5000));
    pair.Take();
    return connection;
}

std::vector<Decoded> DecodeAll(const std::string& bytes) {
    std::vector<Decoded> messages;
    std::string_view stream = bytes;
    while (!stream.empty()) {
        std::optional<Decoded> message = DecodeMessage(stream);
        if (!message) {
            ADD_FAILURE() << "undecodable bytes, " << stream.size() << " left";
            break;
        }
        messages.push_back(*message);
    }
    return messages;
}

TEST(StandInSessionBus, SignalsNeverWaitForTheBusAndTheNewestUpdatesGoOnceItReads) {
    SocketPair pair;
    SessionBusConnection connection;
    Greeted(connection, pair);
    // A bus that reads nothing for a while: its socket fills after a few signals.
    const int smallest = 1;
    setsockopt(pair.ours, SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest);
    constexpr int Updates = 200;
    for (int i = 1; i <= Updates; ++i) {
        connection.Send(standin::LauncherEntryAppUri, {double(i) / Updates, true});
    }
    connection.Send(standin::LauncherEntryAppUri, {std::nullopt, false});
    std::string received = pair.Take();
    // Reading frees the socket: the signal that waited goes, then the updates merged behind it.
    connection.Send(standin::LauncherEntryAppUri, {});
    received += pair.Take();
    connection.Send(standin::LauncherEntryAppUri, {});
    received += pair.Take();
    EXPECT_TRUE(connection.Open());

    const std::vector<Decoded> signals = DecodeAll(received);
    ASSERT_GE(signals.size(), 2u);
    ASSERT_LT(signals.size(), std::size_t{Updates}) << "the socket never filled";
    double last = 0;
    for (std::size_t i = 0; i < signals.size(); ++i) {
        ExpectLauncherSignal(signals[i]);
        EXPECT_EQ(signals[i].serial, i + 2) << "serials count on from Hello's";
        if (i + 1 < signals.size()) {
            const double progress = std::get<double>(signals[i].properties.at("progress"));
            EXPECT_GT(progress, last);
            last = progress;
            EXPECT_EQ(signals[i].properties.at("progress-visible"), Properties::mapped_type(true));
        }
    }
    const Properties newest = {{"progress", 1.0}, {"progress-visible", false}};
    EXPECT_EQ(signals.back().properties, newest);
}

TEST(StandInSessionBus, WhatTheBusSendsIsReadAndDropped) {
    SocketPair pair;
    SessionBusConnection connection;
    Greeted(connection, pair);
    const std::string chatter(4096, 'x');
    auto fill = [&] {
        std::size_t written = 0;
        while (send(pair.bus, chatter.data(), chatter.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
            written += chatter.size();
        }
        return written;
    };
    ASSERT_GT(fill(), 0u);
    connection.Send(standin::LauncherEntryAppUri, {0.5, true});
    EXPECT_GT(fill(), 0u) << "the client left the bus's messages unread";
    const std::vector<Decoded> signals = DecodeAll(pair.Take());
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].properties.at("progress"), Properties::mapped_type(0.5));
}

TEST(StandInSessionBus, ABusThatGoesAwayIsDroppedForGood) {
    // Gone altogether, or no longer reading: either way a write would raise SIGPIPE by default.
    for (const bool closed : {true, false}) {
        SocketPair pair;
        SessionBusConnection connection;
        Greeted(connection, pair);
        if (closed) {
            close(pair.bus);
            pair.bus = -1;
        } else {
            shutdown(pair.bus, SHUT_RD);
        }
        connection.Send(standin::LauncherEntryAppUri, {0.25, true});
        EXPECT_FALSE(connection.Open()) << (closed ? "closed" : "not reading");
        connection.Send(standin::LauncherEntryAppUri, {0.5, true});
        EXPECT_FALSE(connection.Open());
    }
}

// A bus listening on a socket, played on a thread of its own: it accepts one client and says
// what a bus says.
class ListeningBus {
  public:
    explicit ListeningBus(const BusSocketAddress& address) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        const std::size_t start = address.abstract ? 1 : 0;
        std::memcpy(name.sun_path + start, address.name.data(), address.name.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + address.name.size());
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&name), length), 0);
        EXPECT_EQ(listen(listener_, 1), 0);
        thread_ = std::thread([this] {
            pollfd entry{listener_, POLLIN, 0};
            if (poll(&entry, 1, 5000) != 1) return;
            client_ = accept(listener_, nullptr, nullptr);
            const std::string said = Accepted + HelloReturn;
            send(client_, said.data(), said.size(), MSG_NOSIGNAL);
        });
    }
    ~ListeningBus() {
        thread_.join();
        if (client_ >= 0) close(client_);
        close(listener_);
    }

  private:
    int listener_ = -1;
    int client_ = -1;
    std::thread thread_;
};

TEST(StandInSessionBus, ConnectsToTheFirstSocketThatTakesIt) {
    char directory[] = "/tmp/session-bus-test-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string file = std::string(directory) + "/bus";
    const std::string abstract = std::string(directory + 5) + "-abstract";
    struct Case {
        std::vector<BusSocketAddress> tried;
        BusSocketAddress listening;
    };
    const Case cases[] = {
        {{{file, false}}, {file, false}},
        {{{std::string(directory) + "/none", false}, {abstract + "-none", true}, {abstract, true}},
         {abstract, true}},
    };
    for (const Case& c : cases) {
        ListeningBus bus(c.listening);
        SessionBusConnection connection;
        EXPECT_TRUE(connection.Connect(c.tried, standin::BootTimeMs() + 5000)) << c.listening.name;
    }
    unlink(file.c_str());
    rmdir(directory);
}

}  // namespace
