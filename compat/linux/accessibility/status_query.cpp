// Whether the desktop's accessibility is on, asked on the session bus with sd-bus as toolkits ask
// it (org.a11y.Status: IsEnabled or ScreenReaderEnabled), then the accessibility bus's greeting
// awaited. Nothing waits on the bus: the questions go out, the answers come in the loop's turns.
#include "accessibility/status_query.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <string>

#include "bus_turns.h"

namespace standin::accessibility {

namespace {

constexpr const char* BusName = "org.a11y.Bus";
constexpr const char* BusPath = "/org/a11y/bus";

// The questions to the session bus, on a connection of our own that is dropped once answered.
class StatusQuery final : public LoopWatch {
  public:
    explicit StatusQuery(session_bus::AccessibilityAnswer& answer) : answer_(answer) {}
    StatusQuery(const StatusQuery&) = delete;
    StatusQuery& operator=(const StatusQuery&) = delete;

    void Ask() {
        if (sd_bus_open_user(&bus_) < 0) {
            Drop();
            return;
        }
        for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
            if (Call("org.freedesktop.DBus.Properties", "Get", property, OnStatus)) ++unanswered_;
        }
        if (unanswered_ == 0) Drop();
    }

    int Descriptor() override { return BusDescriptor(bus_); }
    short Events() override { return BusEvents(bus_); }
    // sd-bus gives up a question unanswered after its own timeout, which the next turn sees.
    std::optional<std::uint64_t> DueMs() override { return BusDueMs(bus_); }
    void Process() override {
        if (bus_ == nullptr) return;
        // A session bus that floods us gets a turn's share, as the launcher entry's does.
        const int result = ProcessBusTurn(bus_);
        if (bus_ != nullptr && (result < 0 || sd_bus_is_open(bus_) <= 0)) {
            Drop();
        } else if (bus_ != nullptr && !address_.empty() && sd_bus_is_ready(bus_) > 0) {
            // The accessibility bus has greeted us: it answers, so the bridge, whose own greeting
            // waits for the answer, will not wait long.
            Drop();
            answer_.AccessibilityBusReady(address_);
        }
    }

  private:
    static int OnStatus(sd_bus_message* reply, void* self, sd_bus_error*) {
        auto& query = *static_cast<StatusQuery*>(self);
        int on = 0;
        if (!sd_bus_message_is_method_error(reply, nullptr) &&
            sd_bus_message_read(reply, "v", "b", &on) >= 0 && on != 0) {
            query.enabled_ = true;
        }
        if (--query.unanswered_ == 0) query.Answered();
        return 0;
    }

    static int OnAddress(sd_bus_message* reply, void* self, sd_bus_error*) {
        auto& query = *static_cast<StatusQuery*>(self);
        const char* address = nullptr;
        if (!sd_bus_message_is_method_error(reply, nullptr) &&
            sd_bus_message_read(reply, "s", &address) >= 0 && address != nullptr) {
            query.Greet(address);
        } else {
            query.Drop();
        }
        return 0;
    }

    void Answered() {
        if (!enabled_) {
            Drop();
            return;
        }
        // An address given by the session is used as it is.
        if (const char* given = std::getenv("AT_SPI_BUS_ADDRESS"); given != nullptr && *given) {
            Greet(given);
            return;
        }
        if (!Call(BusName, "GetAddress", nullptr, OnAddress)) Drop();
    }

    // Asks the desktop's accessibility bus launcher, where the session runs one, without
    // starting one to answer: a session that runs none has no reader to speak to.
    bool Call(const char* interface, const char* member, const char* property,
              sd_bus_message_handler_t answer) {
        sd_bus_message* message = nullptr;
        int result =
            sd_bus_message_new_method_call(bus_, &message, BusName, BusPath, interface, member);
        if (result >= 0 && property != nullptr) {
            result = sd_bus_message_append(message, "ss", "org.a11y.Status", property);
        }
        if (result >= 0) result = sd_bus_message_set_auto_start(message, 0);
        if (result >= 0) result = sd_bus_call_async(bus_, nullptr, message, answer, this, 0);
        sd_bus_message_unref(message);
        return result >= 0;
    }

    // The session bus is left for the accessibility bus, whose greeting is awaited in the loop's
    // turns before the module is loaded.
    void Greet(const std::string& address) {
        Drop();
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0) {
            Drop();
            return;
        }
        address_ = address;
    }

    // Closed without flushing: flushing waits for the bus. Dropped from within one of its own
    // callbacks, the connection lives on until sd-bus lets go of it.
    void Drop() { bus_ = sd_bus_close_unref(bus_); }

    session_bus::AccessibilityAnswer& answer_;
    sd_bus* bus_ = nullptr;
    int unanswered_ = 0;
    // The accessibility bus's, once the session bus has told it.
    std::string address_;
    bool enabled_ = false;
};

}  // namespace

LoopWatch& AskStatus(session_bus::AccessibilityAnswer& answer) {
    static StatusQuery query(answer);
    query.Ask();
    return query;
}

}  // namespace standin::accessibility
