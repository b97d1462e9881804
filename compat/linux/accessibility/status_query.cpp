// Whether the desktop's accessibility is on, asked on the session bus with sd-bus as toolkits ask
// it (org.a11y.Status: IsEnabled or ScreenReaderEnabled) and, while it is off, heard when it turns
// on; then the accessibility bus's greeting awaited. Nothing waits on the bus: the questions go
// out, the answers and the changes come in the loop's turns.
#include "accessibility/status_query.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bus_turns.h"

namespace standin::accessibility {

namespace {

constexpr const char* BusName = "org.a11y.Bus";
constexpr const char* BusPath = "/org/a11y/bus";
constexpr const char* StatusChanged =
    "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
    "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "arg0='org.a11y.Status'";

bool IsStatusProperty(const char* name) {
    return std::strcmp(name, "IsEnabled") == 0 || std::strcmp(name, "ScreenReaderEnabled") == 0;
}

// Whether a change of org.a11y.Status sets either property true.
bool TurnsOn(sd_bus_message* change) {
    if (sd_bus_message_skip(change, "s") < 0 ||
        sd_bus_message_enter_container(change, 'a', "{sv}") <= 0) {
        return false;
    }
    bool on = false;
    while (sd_bus_message_enter_container(change, 'e', "sv") > 0) {
        const char* name = nullptr;
        const char* type = nullptr;
        int value = 0;
        if (sd_bus_message_read(change, "s", &name) < 0 ||
            sd_bus_message_peek_type(change, nullptr, &type) <= 0) {
            return on;
        }
        if (IsStatusProperty(name) && type != nullptr && std::strcmp(type, "b") == 0) {
            if (sd_bus_message_read(change, "v", "b", &value) < 0) return on;
            on = on || value != 0;
        } else if (sd_bus_message_skip(change, "v") < 0) {
            return on;
        }
        if (sd_bus_message_exit_container(change) < 0) return on;
    }
    return on;
}

// The questions to the session bus, on a connection of our own that stays, while accessibility is
// off, to hear it turned on, and is dropped once it is.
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
        // Before the questions, so that no change between their answers and the match is missed.
        // A bus that refuses the match still answers them.
        sd_bus_add_match_async(
            bus_, nullptr, StatusChanged, OnChanged,
            [](sd_bus_message*, void*, sd_bus_error*) { return 0; }, this);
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

    // Turned on while the questions are out, it is taken up once they are answered.
    static int OnChanged(sd_bus_message* change, void* self, sd_bus_error*) {
        auto& query = *static_cast<StatusQuery*>(self);
        if (query.enabled_ || !TurnsOn(change)) return 0;
        query.enabled_ = true;
        if (query.unanswered_ == 0) query.Answered();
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

    // Off, the connection stays to hear it turned on.
    void Answered() {
        if (!enabled_) return;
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
