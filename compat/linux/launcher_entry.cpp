// ITaskbarList3 over the session bus: progress as the LauncherEntry "Update" signal for the
// program's desktop entry. Everything runs on the UI thread and nothing waits on the bus after
// the first greeting: signals are handed to the socket without blocking, at most one waits there
// at a time, and a bus that stops reading or goes away only stops the signals.
#include "launcher_entry.h"

#include "real_time.h"
#include "session_bus.h"
#include "win32_api.h"

namespace standin {

namespace {

// The greeting that makes us a bus client; a bus that does not answer in this time is no use.
constexpr std::uint64_t HelloTimeoutMs = 500;

SessionBusConnection& Bus() {
    static SessionBusConnection bus;
    return bus;
}

void Send(const LauncherUpdate& update) {
    Bus().Send(LauncherEntryAppUri, update);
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
        Send({progress, Shows(state_)});
        return S_OK;
    }
    HRESULT SetProgressState(HWND, TBPFLAG state) override {
        state_ = state;
        Send({std::nullopt, Shows(state_)});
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
    const std::vector<BusSocketAddress> addresses = ParseBusAddress(SessionBusAddress());
    return Bus().Connect(addresses, BootTimeMs() + HelloTimeoutMs) ? MakeLauncherEntryTaskbar
                                                                   : nullptr;
}

}  // namespace standin
