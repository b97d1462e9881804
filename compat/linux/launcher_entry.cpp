// ITaskbarList3 over the session bus: progress as the LauncherEntry "Update" signal for the
// program's desktop entry. Everything runs on the UI thread and nothing waits on the bus after
// the first greeting: signals are handed to the socket without blocking, at most one waits there
// at a time, and a bus that stops reading or goes away only stops the signals.
#include "launcher_entry.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "real_time.h"
#include "win32_api.h"

namespace standin {

namespace {

// The greeting that makes us a bus client; a bus that does not answer in this time is no use.
constexpr int HelloTimeoutMs = 500;
constexpr int WaitSliceMs = 20;
constexpr const char* ObjectPath = "/com/canonical/unity/launcherentry/ovenbell";
constexpr const char* Interface = "com.canonical.Unity.LauncherEntry";

// Properties of one signal; a dock changes only the ones a signal carries.
struct Update {
    std::optional<double> progress;
    std::optional<bool> progressVisible;

    void Merge(const Update& newer) {
        if (newer.progress) progress = newer.progress;
        if (newer.progressVisible) progressVisible = newer.progressVisible;
    }
    bool Empty() const { return !progress && !progressVisible; }
};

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

class SessionBus {
  public:
    bool Connect() {
        const std::string address = SessionBusAddress();
        if (address.empty()) return false;
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_ == nullptr) {
            dbus_error_free(&error);
            return false;
        }
        // A lost bus must not end the program, as libdbus would by default.
        dbus_connection_set_exit_on_disconnect(connection_, FALSE);
        // The greeting, sent and awaited in short slices: libdbus's own blocking call can wait
        // without end for a bus that accepts connections but does not answer.
        DBusMessage* hello = dbus_message_new_method_call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
        DBusPendingCall* pending = nullptr;
        if (hello != nullptr) {
            dbus_connection_send_with_reply(connection_, hello, &pending, HelloTimeoutMs);
            dbus_message_unref(hello);
        }
        const std::uint64_t deadline = BootTimeMs() + HelloTimeoutMs;
        while (pending != nullptr && !dbus_pending_call_get_completed(pending) &&
               dbus_connection_get_is_connected(connection_) && BootTimeMs() < deadline) {
            // The reply completes the call when it is dispatched.
            dbus_connection_read_write_dispatch(connection_, WaitSliceMs);
        }
        DBusMessage* reply = pending != nullptr && dbus_pending_call_get_completed(pending)
                                 ? dbus_pending_call_steal_reply(pending)
                                 : nullptr;
        if (pending != nullptr) {
            dbus_pending_call_cancel(pending);
            dbus_pending_call_unref(pending);
        }
        const bool greeted =
            reply != nullptr && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
        if (reply != nullptr) dbus_message_unref(reply);
        if (!greeted) {
            Drop();
            return false;
        }
        return true;
    }

    // Sends what is due, or keeps it for the next call while an earlier signal still waits for
    // the socket.
    void Send(const Update& update) {
        if (connection_ == nullptr) return;
        pending_.Merge(update);
        // Writes what it can and reads what has come, without waiting.
        dbus_connection_read_write(connection_, 0);
        while (DBusMessage* incoming = dbus_connection_pop_message(connection_)) {
            dbus_message_unref(incoming);
        }
        if (!dbus_connection_get_is_connected(connection_)) {
            Drop();
            return;
        }
        if (pending_.Empty() || dbus_connection_has_messages_to_send(connection_)) return;
        if (DBusMessage* signal = Signal(pending_)) {
            dbus_connection_send(connection_, signal, nullptr);
            dbus_message_unref(signal);
            pending_ = Update{};
            dbus_connection_read_write(connection_, 0);
        }
    }

  private:
    static DBusMessage* Signal(const Update& update) {
        DBusMessage* signal = dbus_message_new_signal(ObjectPath, Interface, "Update");
        if (signal == nullptr) return nullptr;
        DBusMessageIter arguments, properties;
        const char* uri = LauncherEntryAppUri;
        dbus_message_iter_init_append(signal, &arguments);
        bool ok =
            dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &uri) &&
            dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &properties);
        if (ok && update.progress) {
            const double value = *update.progress;
            ok = AppendProperty(properties, "progress", DBUS_TYPE_DOUBLE, "d", &value);
        }
        if (ok && update.progressVisible) {
            const dbus_bool_t value = *update.progressVisible ? TRUE : FALSE;
            ok = AppendProperty(properties, "progress-visible", DBUS_TYPE_BOOLEAN, "b", &value);
        }
        ok = ok && dbus_message_iter_close_container(&arguments, &properties);
        if (!ok) {
            dbus_message_unref(signal);
            return nullptr;
        }
        return signal;
    }

    static bool AppendProperty(DBusMessageIter& properties, const char* name, int type,
                               const char* signature, const void* value) {
        DBusMessageIter entry, variant;
        return dbus_message_iter_open_container(&properties, DBUS_TYPE_DICT_ENTRY, nullptr,
                                                &entry) &&
               dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name) &&
               dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant) &&
               dbus_message_iter_append_basic(&variant, type, value) &&
               dbus_message_iter_close_container(&entry, &variant) &&
               dbus_message_iter_close_container(&properties, &entry);
    }

    void Drop() {
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
        connection_ = nullptr;
        pending_ = Update{};
    }

    DBusConnection* connection_ = nullptr;
    Update pending_;
};

SessionBus& Bus() {
    static SessionBus bus;
    return bus;
}

// The protocol knows no paused state, nor any colour for one. A stopped countdown hides the
// progress: the window shows no bar while stopped either, and a frozen bar would look like a
// countdown still running. The value is kept, so showing it again shows it as it was.
bool Shows(TBPFLAG state) {
    return state != TBPF_NOPROGRESS && state != TBPF_PAUSED;
}

class LauncherEntryTaskbar final : public ITaskbarList3 {
  public:
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT HrInit() override { return S_OK; }
    HRESULT AddTab(HWND) override { return S_OK; }
    HRESULT DeleteTab(HWND) override { return S_OK; }
    HRESULT ActivateTab(HWND) override { return S_OK; }
    HRESULT SetActiveAlt(HWND) override { return S_OK; }
    HRESULT MarkFullscreenWindow(HWND, BOOL) override { return S_OK; }

    // Past the total (overtime) the bar is full, as on the platform; a total of 0 has nothing
    // left to count, so it is full too.
    HRESULT SetProgressValue(HWND, ULONGLONG completed, ULONGLONG total) override {
        const double progress = total == 0 || completed >= total
                                    ? 1.0
                                    : static_cast<double>(completed) / static_cast<double>(total);
        // As on the platform, a value given without a state shows as normal progress.
        if (state_ == TBPF_NOPROGRESS) state_ = TBPF_NORMAL;
        Bus().Send({progress, Shows(state_)});
        return S_OK;
    }
    HRESULT SetProgressState(HWND, TBPFLAG state) override {
        state_ = state;
        Bus().Send({std::nullopt, Shows(state_)});
        return S_OK;
    }

  private:
    ULONG references_ = 1;
    TBPFLAG state_ = TBPF_NOPROGRESS;
};

ITaskbarList3* MakeLauncherEntryTaskbar() {
    return new LauncherEntryTaskbar();
}

}  // namespace

TaskbarFactory ConnectLauncherEntry() {
    return Bus().Connect() ? MakeLauncherEntryTaskbar : nullptr;
}

}  // namespace standin
