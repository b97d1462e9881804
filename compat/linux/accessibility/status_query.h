// Whether the desktop's accessibility is on, asked on the session bus as toolkits ask it and, while
// it is off, heard when it turns on; part of the session bus module.
#pragma once

#include "session_bus/module.h"

namespace standin::accessibility {

// Asks at once, without waiting for the answer; the watch runs the question in the message loop,
// and while accessibility is off it listens for it turning on. `answer` hears of the accessibility
// bus, once, when the session bus says accessibility is on (at once or later) and that bus has
// greeted us; it outlives the display.
LoopWatch& AskStatus(session_bus::AccessibilityAnswer& answer);

}  // namespace standin::accessibility
