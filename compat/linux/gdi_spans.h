// Aliased round shapes written straight into a window's pixels, a row of spans at a time: wide
// strokes of circular arcs and of lines, and circular sectors. A pixel belongs to a shape when its
// centre does, as when cairo fills without antialiasing; cairo's general path machinery cost
// tens of times more for these few shapes, which the timer draws every second.
#pragma once

#include <cstdint>

#include "win32_api.h"

namespace standin::gdi::spans {

struct Pixels {
    std::uint32_t* data = nullptr;
    // Pixels from one row to the next.
    int stride = 0;
    // Where drawing may go: the clip within the surface.
    RECT clip{};
};

// Angles are in the y-down sense of the pixel grid (atan2 of dy, dx); a sweep runs from one angle
// counter-clockwise on the screen (towards smaller angles) to the other, the same angle twice
// meaning the whole turn.
struct Sweep {
    double from = 0;
    double to = 0;
};

// The points within `halfWidth` of the arc of the circle, caps round.
void StrokeCircleArc(const Pixels& pixels, double cx, double cy, double radius, double halfWidth,
                     Sweep sweep, std::uint32_t color);
// The points of the disk within the sweep.
void FillCircleSector(const Pixels& pixels, double cx, double cy, double radius, Sweep sweep,
                      std::uint32_t color);
// The points within `halfWidth` of the segment, caps round.
void StrokeSegment(const Pixels& pixels, double x0, double y0, double x1, double y1,
                   double halfWidth, std::uint32_t color);

// An opaque GDI colour as a pixel of the window's surfaces.
inline std::uint32_t OpaquePixel(COLORREF color) {
    return 0xFF000000u | std::uint32_t{GetRValue(color)} << 16 |
           std::uint32_t{GetGValue(color)} << 8 | std::uint32_t{GetBValue(color)};
}

}  // namespace standin::gdi::spans
