// Showing a window's pixels in its X window: cairo draws them on a pixmap on the server
// (server_surface.h), and what a paint changed is copied from there; and the sunken client edge
// around them.
#include "x11/present.h"

#include <algorithm>

#include "x11/connect.h"
#include "x11/server_surface.h"

namespace standin::x11 {

Presenter::Presenter(Display* display, const XVisualInfo& visual, Colormap colormap)
    : display_(display), visual_(visual), colormap_(colormap) {}

Presenter::~Presenter() {
    if (gc_ != nullptr) XFreeGC(display_, gc_);
}

void Presenter::WindowCreated(Window& window) {
    const ::Window native = NativeOf(window);
    if (gc_ == nullptr) {
        // A copy from the pixmap never needs a part redrawn: no exposure event answers it.
        XGCValues values{};
        values.graphics_exposures = False;
        gc_ = XCreateGC(display_, native, GCGraphicsExposures, &values);
    }
    if (const Pixmap pixmap = AttachServerSurface(display_, native, visual_, window)) {
        pixmaps_[window.handle] = pixmap;
    }
}

void Presenter::WindowDestroyed(Window& window) {
    const auto found = pixmaps_.find(window.handle);
    if (found == pixmaps_.end()) return;
    DetachServerSurface(display_, window, found->second);
    pixmaps_.erase(found);
}

void Presenter::Forget(::Window native) {
    surplus_.erase(native);
}

// Copies `area` of the pixmap (all of it with `whole`) into the window, without waiting for any
// reply: the server already holds the pixels, so a frame sends only cairo's drawing requests and
// this one copy.
void Presenter::SendPixels(Window& window, const RECT& area, bool whole) {
    const ::Window native = NativeOf(window);
    const auto found = pixmaps_.find(window.handle);
    if (native == 0 || !window.visible || found == pixmaps_.end()) return;
    // cairo's drawing reaches the pixmap before the copy does.
    cairo_surface_flush(window.surface);
    const int width = DeviceWidth(window);
    const int height = DeviceHeight(window);
    // The area is in the program's pixels; these are the device pixels its paint reached.
    const double scale = window.scale;
    const int left = whole ? 0 : std::clamp<int>(DevicePixels(area.left, scale), 0, width);
    const int right = whole ? width : std::clamp<int>(DevicePixels(area.right, scale), left, width);
    const int top = whole ? 0 : std::clamp<int>(DevicePixels(area.top, scale), 0, height);
    const int bottom =
        whole ? height : std::clamp<int>(DevicePixels(area.bottom, scale), top, height);
    if (right > left && bottom > top) {
        const int edge = EdgeWidth(window);
        XCopyArea(display_, found->second, native, gc_, left, top,
                  static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top),
                  left + edge, top + edge);
    }
    // A flash changes the background: the surplus follows it.
    if (const auto surplus = surplus_.find(native);
        surplus != surplus_.end() && surplus->second.colour != Background(window)) {
        FillSurplus(window);
    }
    SendQueued(display_);
}

void Presenter::Resized(const Window& window, int width, int height) {
    const ::Window native = NativeOf(window);
    const int edge = EdgeWidth(window);
    if (width <= DeviceWidth(window) + 2 * edge && height <= DeviceHeight(window) + 2 * edge) {
        surplus_.erase(native);
    } else {
        surplus_[native] = Surplus{width, height, std::nullopt};
    }
}

// The face's top-right pixel, which no text or dial reaches. Read back from the server, which
// only a window made larger than its face costs.
std::optional<std::uint32_t> Presenter::Background(const Window& window) const {
    const auto found = pixmaps_.find(window.handle);
    if (found == pixmaps_.end()) return std::nullopt;
    cairo_surface_flush(window.surface);
    XImage* image =
        XGetImage(display_, found->second, DeviceWidth(window) - 1, 0, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    // Only the colour's bits: a 24-bit pixel comes in 32 bits.
    const auto pixel = static_cast<std::uint32_t>(
        XGetPixel(image, 0, 0) & (visual_.red_mask | visual_.green_mask | visual_.blue_mask));
    XDestroyImage(image);
    return pixel;
}

void Presenter::FillSurplus(const Window& window) {
    const ::Window native = NativeOf(window);
    const auto found = surplus_.find(native);
    if (native == 0 || found == surplus_.end()) return;
    Surplus& surplus = found->second;
    surplus.colour = Background(window);
    if (!surplus.colour) return;
    const int edge = EdgeWidth(window);
    const int faceWidth = DeviceWidth(window) + 2 * edge;
    const int faceHeight = DeviceHeight(window) + 2 * edge;
    XSetForeground(display_, gc_, *surplus.colour);
    if (surplus.width > faceWidth) {
        XFillRectangle(display_, native, gc_, faceWidth, 0,
                       static_cast<unsigned>(surplus.width - faceWidth),
                       static_cast<unsigned>(surplus.height));
    }
    if (surplus.height > faceHeight) {
        XFillRectangle(display_, native, gc_, 0, faceHeight, static_cast<unsigned>(faceWidth),
                       static_cast<unsigned>(surplus.height - faceHeight));
    }
}

void Presenter::DrawClientEdge(const Window& window) {
    const ::Window native = NativeOf(window);
    const int edge = EdgeWidth(window);
    if (native == 0 || edge == 0) return;
    const int w = DeviceWidth(window) + 2 * edge;
    const int h = DeviceHeight(window) + 2 * edge;
    // Each ring is a program pixel wide, as many device pixels as that takes.
    const int o = DevicePixels(1, window.scale);
    const int i = edge - o;
    struct Stroke {
        int x, y, width, height;
        unsigned grey;
    };
    // Outer ring: shadow above and left, highlight below and right; inner ring darker.
    const Stroke strokes[] = {
        {0, 0, w, o, 160},
        {0, 0, o, h, 160},
        {0, h - o, w, o, 255},
        {w - o, 0, o, h, 255},
        {o, o, w - 2 * o, i, 105},
        {o, o, i, h - 2 * o, 105},
        {o, h - o - i, w - 2 * o, i, 227},
        {w - o - i, o, i, h - 2 * o, 227},
    };
    for (const Stroke& s : strokes) {
        XSetForeground(display_, gc_, GreyPixel(s.grey));
        XFillRectangle(display_, native, gc_, s.x, s.y, static_cast<unsigned>(s.width),
                       static_cast<unsigned>(s.height));
    }
}

// A true-colour colormap answers with the pixel for any colour, in the visual's own masks and
// bits a channel.
unsigned long Presenter::GreyPixel(unsigned grey) {
    if (const auto found = greys_.find(grey); found != greys_.end()) return found->second;
    XColor colour{};
    colour.red = colour.green = colour.blue = static_cast<unsigned short>(grey * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    // Refused only by a server gone wrong: black, and asked again next time.
    if (XAllocColor(display_, colormap_, &colour) == 0) return 0;
    greys_[grey] = colour.pixel;
    return colour.pixel;
}

}  // namespace standin::x11
