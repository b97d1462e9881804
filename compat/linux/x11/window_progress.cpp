// The taskbar object of the X11 display: the progress as a whole percentage on the window, and
// the launcher's progress through the object it wraps.
#include "window_progress.h"

#include <algorithm>

#include "taskbar_object.h"

namespace standin::x11 {

namespace {

class WindowProgressTaskbar final : public TaskbarObject {
  public:
    WindowProgressTaskbar(WindowProgress& shown, ITaskbarList3* inner)
        : shown_(shown), inner_(inner) {}
    ~WindowProgressTaskbar() override {
        if (inner_ != nullptr) inner_->Release();
    }

    HRESULT HrInit() override { return inner_ != nullptr ? inner_->HrInit() : S_OK; }

    // Past the total the bar is full, and a total of 0 has nothing left to count. Whole
    // percents, rounded down: full only once the countdown has ended (a quotient of the largest
    // totals rounds up to 1).
    HRESULT SetProgressValue(HWND window, ULONGLONG completed, ULONGLONG total) override {
        percent_ = total == 0 || completed >= total
                       ? 100u
                       : std::min(99u, static_cast<unsigned>(static_cast<double>(completed) * 100 /
                                                             static_cast<double>(total)));
        if (state_ == TBPF_NOPROGRESS) state_ = TBPF_NORMAL;
        Update(window);
        return inner_ != nullptr ? inner_->SetProgressValue(window, completed, total) : S_OK;
    }
    HRESULT SetProgressState(HWND window, TBPFLAG state) override {
        state_ = state;
        Update(window);
        return inner_ != nullptr ? inner_->SetProgressState(window, state) : S_OK;
    }

  private:
    // Each change wakes the window manager and the panel, so only a change is shown.
    void Update(HWND window) {
        const std::optional<unsigned> now =
            ShowsProgress(state_) ? std::optional<unsigned>(percent_) : std::nullopt;
        if (told_ && now == shownPercent_) return;
        shown_.Show(window, now);
        shownPercent_ = now;
        told_ = true;
    }

    WindowProgress& shown_;
    ITaskbarList3* inner_;
    TBPFLAG state_ = TBPF_NOPROGRESS;
    unsigned percent_ = 0;
    std::optional<unsigned> shownPercent_;
    bool told_ = false;
};

}  // namespace

ITaskbarList3* MakeWindowProgressTaskbar(WindowProgress& shown, ITaskbarList3* inner) {
    return new WindowProgressTaskbar(shown, inner);
}

}  // namespace standin::x11
