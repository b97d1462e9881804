// What the X11 host's parts share about a window: its X window, the client edge we draw, and
// its sizes and points in device pixels.
#pragma once

#include <cmath>
#include <cstdint>

#include "window_system.h"

// After the stand-in's headers: Xlib's macros (None, Bool, Status, ...) must not reach them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace standin::x11 {

inline ::Window NativeOf(const Window& window) {
    return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(window.native));
}

// The sunken client edge is part of the window, not of the desktop's frame: we draw it. In
// device pixels, as everything the X window holds.
inline int EdgeWidth(const Window& window) {
    return (window.exStyle & WS_EX_CLIENTEDGE) != 0 ? DevicePixels(ClientEdgeWidth, window.scale)
                                                    : 0;
}

// The client area in device pixels: the size of the window's surface.
inline int DeviceWidth(const Window& window) {
    return DevicePixels(window.clientWidth, window.scale);
}
inline int DeviceHeight(const Window& window) {
    return DevicePixels(window.clientHeight, window.scale);
}

// The program's pixel that holds a device pixel: the one whose pixels include it, as
// DevicePixels picks them (at scale 1, the same pixel).
inline int ProgramPixel(int device, double scale) {
    return static_cast<int>(std::floor((device + 0.5) / scale));
}

}  // namespace standin::x11
