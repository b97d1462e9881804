// Which of a screen's visuals the windows use: one whose pixels cairo's Xlib surface can draw
// and whose colours need no colormap of ours to be filled in.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace standin::x11 {

// The 24-bit true-colour visual with 8-bit masks where the screen has one; else the screen's
// default visual if it is true-colour of 15, 16, 24 or 30 bits; else the deepest such visual.
// False where the screen has none (a palette-only screen).
bool ChooseVisual(Display* display, int screen, XVisualInfo& chosen);

}  // namespace standin::x11
