// What the stand-in's taskbar objects share: which states show the progress, no interface but
// their own, a count of references, and no tabs to keep (the program has none).
#pragma once

#include "win32_api.h"

namespace standin {

// The desktops know no paused state, nor any colour for one. A stopped countdown hides the
// progress: the window shows no bar while stopped either, and a frozen bar would look like a
// countdown still running. The value is kept, so showing it again shows it as it was.
inline bool ShowsProgress(TBPFLAG state) {
    return state != TBPF_NOPROGRESS && state != TBPF_PAUSED;
}

class TaskbarObject : public ITaskbarList3 {
  public:
    TaskbarObject() = default;
    TaskbarObject(const TaskbarObject&) = delete;
    TaskbarObject& operator=(const TaskbarObject&) = delete;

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

  protected:
    virtual ~TaskbarObject() = default;

  private:
    ULONG references_ = 1;
};

}  // namespace standin
