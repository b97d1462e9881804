// What the X11 host's parts share about a window: its X window and the client edge we draw.
#pragma once

#include <cstdint>

#include "window_system.h"

// After the stand-in's headers: Xlib's macros (None, Bool, Status, ...) must not reach them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace standin::x11 {

inline ::Window NativeOf(const Window& window) {
    return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(window.native));
}

// The sunken client edge is part of the window, not of the desktop's frame: we draw it.
inline int EdgeWidth(const Window& window) {
    return (window.exStyle & WS_EX_CLIENTEDGE) != 0 ? ClientEdgeWidth : 0;
}

}  // namespace standin::x11
