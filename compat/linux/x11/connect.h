// Opening the X display with a bounded wait, for a display that accepts the connection but
// never answers (a hung server, a stale forwarded display); sending what is queued for it.
#pragma once

#include <X11/Xlib.h>

#include <chrono>

namespace standin {

// The display that DISPLAY names, or null when it cannot be opened or has not answered within
// `patience`; `timedOut` tells the two apart.
Display* OpenDisplayWithin(std::chrono::milliseconds patience, bool& timedOut);

// Sends the requests queued for the server without reading from it, as XFlush also does: a
// read with nothing to read is a failed system call, twice a frame. The event loop reads once
// poll says there is something.
void SendQueued(Display* display);

}  // namespace standin
