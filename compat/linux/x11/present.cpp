// Sending a window's pixels to its X window: only the rows of each strip of columns that changed
// since the window last showed them, and the sunken client edge around them.
#include "x11/present.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "x11/connect.h"

namespace standin::x11 {

namespace {

// Wide enough to keep requests few, narrow enough that a changed digit does not send its row's
// neighbours.
constexpr int StripWidth = 32;

struct Pixels {
    std::uint32_t* data;
    int rowPixels;
    std::uint32_t* At(int x, int y) const {
        return data + static_cast<std::ptrdiff_t>(y) * rowPixels + x;
    }
};

}  // namespace

Presenter::Presenter(Display* display, const XVisualInfo& visual)
    : display_(display), visual_(visual) {}

Presenter::~Presenter() {
    if (gc_ != nullptr) XFreeGC(display_, gc_);
}

void Presenter::WindowCreated(::Window native) {
    if (gc_ == nullptr) gc_ = XCreateGC(display_, native, 0, nullptr);
}

void Presenter::Forget(::Window native) {
    shown_.erase(native);
    surplus_.erase(native);
}

// Puts what differs in `area` from what the window last showed (all of it with `whole`)
// into the window, a strip of columns at a time, and sends it without waiting for any reply.
// A second's frame changes a digit or two, the ring's edge and the bar's end, so this sends
// a fraction of the frame.
void Presenter::SendPixels(Window& window, const RECT& area, bool whole) {
    const ::Window native = NativeOf(window);
    if (native == 0 || !window.visible || window.surface == nullptr) return;
    cairo_surface_flush(window.surface);
    const Pixels now{reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(window.surface)),
                     cairo_image_surface_get_stride(window.surface) / 4};
    const int width = cairo_image_surface_get_width(window.surface);
    const int height = cairo_image_surface_get_height(window.surface);
    std::vector<std::uint32_t>& shown = shown_[native];
    const auto size = static_cast<std::size_t>(now.rowPixels) * static_cast<std::size_t>(height);
    if (shown.size() != size) {
        shown.assign(size, 0);
        whole = true;
    }
    const Pixels before{shown.data(), now.rowPixels};
    // The area is in the program's pixels; these are the device pixels its paint reached.
    const double scale = window.scale;
    const int left = std::clamp<int>(DevicePixels(area.left, scale), 0, width);
    const int right = std::clamp<int>(DevicePixels(area.right, scale), left, width);
    const int top = std::clamp<int>(DevicePixels(area.top, scale), 0, height);
    const int bottom = std::clamp<int>(DevicePixels(area.bottom, scale), top, height);

    // The image only borrows the rows: it is told the whole buffer and sends rectangles.
    XImage* image =
        XCreateImage(display_, visual_.visual, static_cast<unsigned>(visual_.depth), ZPixmap, 0,
                     reinterpret_cast<char*>(now.data), static_cast<unsigned>(width),
                     static_cast<unsigned>(height), 32, now.rowPixels * 4);
    if (image == nullptr) return;
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    const int edge = EdgeWidth(window);
    for (int stripLeft = left; stripLeft < right; stripLeft += StripWidth) {
        const int stripRight = std::min(right, stripLeft + StripWidth);
        const auto rowBytes = static_cast<std::size_t>(stripRight - stripLeft) * 4;
        auto same = [&](int row) {
            return std::memcmp(now.At(stripLeft, row), before.At(stripLeft, row), rowBytes) == 0;
        };
        int first = top;
        int last = bottom;
        if (!whole) {
            while (first < last && same(first)) ++first;
            while (last > first && same(last - 1)) --last;
        }
        if (first == last) continue;
        for (int row = first; row < last; ++row) {
            std::memcpy(before.At(stripLeft, row), now.At(stripLeft, row), rowBytes);
        }
        XPutImage(display_, native, gc_, image, stripLeft, first, stripLeft + edge, first + edge,
                  static_cast<unsigned>(stripRight - stripLeft),
                  static_cast<unsigned>(last - first));
    }
    image->data = nullptr;
    XDestroyImage(image);
    // A flash changes the background: the surplus follows it.
    if (const auto found = surplus_.find(native);
        found != surplus_.end() && found->second.colour != Background(window)) {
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

// The face's top-right pixel, which no text or dial reaches.
std::optional<std::uint32_t> Presenter::Background(const Window& window) const {
    if (window.surface == nullptr) return std::nullopt;
    cairo_surface_flush(window.surface);
    const auto* data =
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(window.surface));
    const int width = cairo_image_surface_get_width(window.surface);
    if (data == nullptr || width == 0) return std::nullopt;
    return data[width - 1] & 0xFFFFFF;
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
        unsigned long grey;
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
        XSetForeground(display_, gc_, s.grey << 16 | s.grey << 8 | s.grey);
        XFillRectangle(display_, native, gc_, s.x, s.y, static_cast<unsigned>(s.width),
                       static_cast<unsigned>(s.height));
    }
}

}  // namespace standin::x11
