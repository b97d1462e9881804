// cairo's Xlib surface on a pixmap, for a window's pixels (see server_surface.h).
#include "x11/server_surface.h"

#include <cairo-xlib.h>

namespace standin::x11 {

Pixmap AttachServerSurface(Display* display, ::Window screenWindow, const XVisualInfo& visual,
                           Window& window) {
    const int width = DevicePixels(window.clientWidth, window.scale);
    const int height = DevicePixels(window.clientHeight, window.scale);
    // The X server has no empty pixmap.
    if (width <= 0 || height <= 0) return 0;
    const Pixmap pixmap =
        XCreatePixmap(display, screenWindow, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), static_cast<unsigned>(visual.depth));
    window.surface = cairo_xlib_surface_create(display, pixmap, visual.visual, width, height);
    // A new pixmap's contents are undefined; an exposure before the first paint shows black.
    cairo_t* cr = cairo_create(window.surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    return pixmap;
}

void DetachServerSurface(Display* display, Window& window, Pixmap pixmap) {
    if (window.context != nullptr) cairo_destroy(window.context);
    window.context = nullptr;
    if (window.surface != nullptr) {
        // What cairo still holds of the pixmap (its picture) goes before the pixmap does.
        cairo_surface_finish(window.surface);
        cairo_surface_destroy(window.surface);
    }
    window.surface = nullptr;
    if (pixmap != 0) XFreePixmap(display, pixmap);
}

}  // namespace standin::x11
