// ITaskbarList3 over the session bus: progress as the LauncherEntry "Update" signal for the
// program's desktop entry, sent with sd-bus. Everything runs on the UI thread and nothing waits
// on the bus: the connection is made and greeted from the message loop, which polls the bus with
// the display; signals are handed to the socket without blocking, and a bus that stops reading or
// goes away only stops the signals.
#include "launcher_entry.h"

#include <systemd/sd-bus.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "bus_turns.h"
#include "taskbar_object.h"
#include "win32_api.h"
#include "x11/display_host.h"

namespace standin {

namespace {

constexpr const char* ObjectPath = "/com/canonical/unity/launcherentry/ovenbell";
constexpr const char* Interface = "com.canonical.Unity.LauncherEntry";

// Each signal wakes the bus daemon and every dock listening, which draws its item again: a
// dock's work for it costs more than the timer's whole second. So the progress goes in steps of
// 1/200: a pixel on a bar 200 pixels wide, far wider than the docks draw theirs under an icon;
// the empty and the full bar go as soon as they are reached.
constexpr double ProgressSteps = 200;

bool MovesTheBar(double progress, std::optional<double> sent) {
    if (!sent) return true;
    if (progress == *sent) return false;
    return progress == 0.0 || progress == 1.0 ||
           std::floor(progress * ProgressSteps) != std::floor(*sent * ProgressSteps);
}

class LauncherEntryTaskbar final : public TaskbarObject {
  public:
    explicit LauncherEntryTaskbar(LauncherSignals& signals) : signals_(signals) {}

    // Past the total (overtime) the bar is full, as on the platform; a total of 0 has nothing
    // left to count, so it is full too.
    HRESULT SetProgressValue(HWND, ULONGLONG completed, ULONGLONG total) override {
        const double progress = total == 0 || completed >= total
                                    ? 1.0
                                    : static_cast<double>(completed) / static_cast<double>(total);
        // As on the platform, a value given without a state shows as normal progress.
        const bool shownNow = state_ == TBPF_NOPROGRESS;
        if (shownNow) state_ = TBPF_NORMAL;
        if (MovesTheBar(progress, sent_)) {
            sent_ = progress;
            signals_.Post({progress, ShowsProgress(state_)});
        } else if (shownNow) {
            signals_.Post({std::nullopt, ShowsProgress(state_)});
        }
        return S_OK;
    }
    HRESULT SetProgressState(HWND, TBPFLAG state) override {
        state_ = state;
        signals_.Post({std::nullopt, ShowsProgress(state_)});
        return S_OK;
    }

  private:
    LauncherSignals& signals_;
    TBPFLAG state_ = TBPF_NOPROGRESS;
    // The progress the docks were last given.
    std::optional<double> sent_;
};

// The connection, polled by the message loop. A connection that fails is dropped for good.
class SessionBus final : public LauncherSignals, public LoopWatch {
  public:
    SessionBus() = default;
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    ~SessionBus() { Drop(); }

    // Connects the socket and queues the greeting; the bus answers it later, in Process.
    bool Open() {
        Drop();
        return sd_bus_open_user(&bus_) >= 0;
    }

    int Descriptor() override { return BusDescriptor(bus_); }
    short Events() override { return BusEvents(bus_); }
    // What sd-bus is due to do at a set time: give up a greeting that goes unanswered. A bus
    // that has greeted us and owes us no answer has nothing due, so it adds no wake-ups.
    std::optional<std::uint64_t> DueMs() override { return BusDueMs(bus_); }
    // Reads what the bus has sent and drops it (nothing here asks the bus anything), writes what
    // the socket takes, then the update that waited for it. A peer that never stops sending must
    // not hold the window, so one turn of the loop does a bounded share; what sd-bus has read
    // and not yet handled makes it due at once, so the next turn goes on after the display's.
    void Process() override {
        if (bus_ == nullptr) return;
        const int result = ProcessBusTurn(bus_);
        if (result < 0 || sd_bus_is_open(bus_) <= 0) {
            Drop();
            return;
        }
        Flush();
    }

  protected:
    // The socket did not take all of the last signal, or the greeting is still on its way.
    // sd-bus would queue further signals in our memory, hundreds of thousands before it refuses.
    bool Waiting() override {
        std::uint64_t queued = 0;
        return bus_ != nullptr && sd_bus_get_n_queued_write(bus_, &queued) >= 0 && queued > 0;
    }
    void Write(const LauncherUpdate& update) override {
        if (bus_ == nullptr) return;
        sd_bus_message* message = nullptr;
        int result = sd_bus_message_new_signal(bus_, &message, ObjectPath, Interface, "Update");
        if (result >= 0) result = sd_bus_message_append(message, "s", LauncherEntryAppUri);
        if (result >= 0) result = sd_bus_message_open_container(message, 'a', "{sv}");
        if (result >= 0 && update.progress) {
            result = sd_bus_message_append(message, "{sv}", "progress", "d", *update.progress);
        }
        if (result >= 0 && update.progressVisible) {
            result = sd_bus_message_append(message, "{sv}", "progress-visible", "b",
                                           *update.progressVisible ? 1 : 0);
        }
        if (result >= 0) result = sd_bus_message_close_container(message);
        if (result >= 0) result = sd_bus_send(bus_, message, nullptr);
        sd_bus_message_unref(message);
        if (result < 0 && sd_bus_is_open(bus_) <= 0) Drop();
    }

  private:
    // Closed without flushing: flushing waits for the bus.
    void Drop() { bus_ = sd_bus_close_unref(bus_); }

    sd_bus* bus_ = nullptr;
};

SessionBus& Bus() {
    static SessionBus bus;
    return bus;
}

ITaskbarList3* MakeSessionBusTaskbar() {
    return MakeLauncherEntryTaskbar(Bus());
}

}  // namespace

LoopWatch& LauncherEntryWatch() {
    return Bus();
}

ITaskbarList3* MakeLauncherEntryTaskbar(LauncherSignals& signals) {
    return new LauncherEntryTaskbar(signals);
}

TaskbarFactory ConnectLauncherEntry() {
    if (!Bus().Open()) return nullptr;
    return MakeSessionBusTaskbar;
}

}  // namespace standin
