// Screen readers on Linux: the windows exposed on the desktop's accessibility bus (AT-SPI)
// through ATK and its bridge, in a module loaded only when the desktop's accessibility is on.
#pragma once

#include <string>

#include "session_bus/module.h"
#include "win32_api.h"

namespace standin::accessibility {

struct WindowNews {
    std::string announcement;
    bool wordsChangedByUser = false;
};

// What the program says of its own windows; the stand-in knows only their titles and boxes.
class Describer {
  public:
    // What the window shows, in words, now; empty for a window it does not describe.
    virtual std::string Words(HWND window) = 0;
    // What changed since the last call that is worth telling.
    virtual WindowNews News(HWND window) = 0;

  protected:
    ~Describer() = default;
};

// Unless the environment turns accessibility off (NO_AT_BRIDGE=1, GTK_A11Y=none), what the session
// bus tells once the desktop's accessibility is on, at the start or later: it loads the module and
// has the message loop wait on its main loop too; once loaded, it stays, whatever the desktop says
// after. Null when turned off. The describer outlives the display.
session_bus::AccessibilityAnswer* Start(Describer& describer);

}  // namespace standin::accessibility
