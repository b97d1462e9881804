// Server-side drawing: a window's pixels kept in a pixmap on the X server and drawn there by
// cairo's Xlib surface (XRender), so a frame travels as drawing requests, not as its pixels.
#pragma once

#include <cairo.h>

#include "window_system.h"

// After the stand-in's headers: Xlib's macros (None, Bool, Status, ...) must not reach them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace standin::x11 {

// Gives `window` a surface on a new pixmap of the visual's depth on `screenWindow`'s screen, as
// large as its client area in device pixels and black, as a new image surface shows; returns
// the pixmap, or 0 (and no surface) for an empty client area.
Pixmap AttachServerSurface(Display* display, ::Window screenWindow, const XVisualInfo& visual,
                           Window& window);
// Drops the window's drawing context and surface, then the pixmap they drew on.
void DetachServerSurface(Display* display, Window& window, Pixmap pixmap);

}  // namespace standin::x11
