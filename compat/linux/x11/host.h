// The real display: X11 windows showing the client areas' pixels, and native input turned into
// messages.
#pragma once

#include <string>

#include "../host.h"

namespace standin {

// Null, with the reason in `error`, when there is no display to open windows on.
Host* OpenDisplayHost(std::string& error);
// What the desktop beyond the display offers as the taskbar (launcher progress on the session
// bus, say); with an offer, shown windows are announced as taskbar buttons.
void OfferTaskbar(TaskbarFactory factory);
void CloseDisplayHost();

}  // namespace standin
