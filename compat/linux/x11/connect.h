// Opening the X display with a bounded wait, for a display that accepts the connection but
// never answers (a hung server, a stale forwarded display).
#pragma once

#include <X11/Xlib.h>

#include <chrono>

namespace standin {

// The display that DISPLAY names, or null when it cannot be opened or has not answered within
// `patience`; `timedOut` tells the two apart.
Display* OpenDisplayWithin(std::chrono::milliseconds patience, bool& timedOut);

}  // namespace standin
