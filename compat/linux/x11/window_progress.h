// Progress on the window itself, for the desktops whose window lists read it from there
// (Cinnamon's: its window manager passes the window's percentage on to the panel), beside the
// progress on the launcher that the session bus carries.
#pragma once

#include <optional>

#include "win32_api.h"

namespace standin::x11 {

// Shows a window's progress in whole percent, or none.
class WindowProgress {
  public:
    virtual void Show(HWND window, std::optional<unsigned> percent) = 0;

  protected:
    ~WindowProgress() = default;
};

// A taskbar object that shows its progress through `shown`, which outlives it, and passes its
// initialisation and progress on to `inner` (null: none), whose reference it takes.
ITaskbarList3* MakeWindowProgressTaskbar(WindowProgress& shown, ITaskbarList3* inner);

}  // namespace standin::x11
