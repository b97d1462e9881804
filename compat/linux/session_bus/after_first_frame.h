// The session bus, kept off the way to the first frame: its module, and with it sd-bus and the
// libraries it pulls in, is loaded in the message loop's first wait, once the window is shown.
#pragma once

#include "session_bus/module.h"

namespace standin::session_bus {

// Where a session bus may be found, loads the module in the first wait: the launcher entry is
// offered as the taskbar (the shown windows are announced to it), and `accessibility`, unless null,
// hears of the desktop's accessibility. Without a bus, nothing of it is ever loaded.
void ConnectAfterFirstFrame(AccessibilityAnswer* accessibility);

}  // namespace standin::session_bus
