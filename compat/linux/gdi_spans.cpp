// Round shapes as rows of spans: each row's part of a shape is found from the shape's equations
// and the pixels whose centres fall in it are set. Arcs and sectors cut their rows where the
// sweep's rays cross them and keep the pieces that lie in the sweep.
#include "gdi_spans.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace standin::gdi::spans {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

struct Interval {
    double left = Infinity;
    double right = -Infinity;

    bool Empty() const { return left > right; }
    void Join(const Interval& other) {
        if (other.Empty()) return;
        left = std::min(left, other.left);
        right = std::max(right, other.right);
    }
};

// The first and last whole numbers at or after, and at or before, a value; the library's ceil and
// floor are calls on the machines we build for, and these run for every row.
int Ceiling(double value) {
    const auto whole = static_cast<int>(value);
    return whole < value ? whole + 1 : whole;
}

int Floor(double value) {
    const auto whole = static_cast<int>(value);
    return whole > value ? whole - 1 : whole;
}

// Rows whose pixel centres lie within [top, bottom], inside the clip.
struct Rows {
    int first = 0;
    int last = -1;
};

Rows RowsBetween(const Pixels& pixels, double top, double bottom) {
    // Clamped before converting, so that a shape far off the surface converts safely.
    const int first = Ceiling(std::clamp<double>(top - 0.5, pixels.clip.top, pixels.clip.bottom));
    const int last =
        Floor(std::clamp<double>(bottom - 0.5, pixels.clip.top - 1, pixels.clip.bottom - 1));
    if (first > last) return Rows{};
    return Rows{first, last};
}

double RowCentre(int y) {
    return y + 0.5;
}

// Sets the pixels of row y whose centres lie within the span, inside the clip.
void FillSpan(const Pixels& pixels, int y, const Interval& span, std::uint32_t color) {
    if (span.Empty()) return;
    const int first =
        Ceiling(std::clamp<double>(span.left - 0.5, pixels.clip.left, pixels.clip.right));
    const int last =
        Floor(std::clamp<double>(span.right - 0.5, pixels.clip.left - 1, pixels.clip.right - 1));
    if (first > last) return;
    std::uint32_t* row = pixels.data + static_cast<std::ptrdiff_t>(y) * pixels.stride;
    std::fill(row + first, row + last + 1, color);
}

// The row's chord of a disk.
Interval DiskChord(double cx, double cy, double radius, double rowY) {
    const double dy = rowY - cy;
    const double squared = radius * radius - dy * dy;
    if (squared < 0) return Interval{};
    const double half = std::sqrt(squared);
    return Interval{cx - half, cx + half};
}

void FillDisk(const Pixels& pixels, double cx, double cy, double radius, std::uint32_t color) {
    const Rows rows = RowsBetween(pixels, cy - radius, cy + radius);
    for (int y = rows.first; y <= rows.last; ++y) {
        FillSpan(pixels, y, DiskChord(cx, cy, radius, RowCentre(y)), color);
    }
}

// Whether a direction from the centre lies in the sweep. With a sweep of at most half a turn the
// direction must be past the start and short of the end; with more, either will do.
class SweepTest {
  public:
    explicit SweepTest(Sweep sweep)
        : whole_(sweep.from == sweep.to),
          startX_(Snapped(std::cos(sweep.from))),
          startY_(Snapped(std::sin(sweep.from))),
          endX_(Snapped(std::cos(sweep.to))),
          endY_(Snapped(std::sin(sweep.to))) {
        double turned = std::fmod(sweep.from - sweep.to, 2 * std::numbers::pi);
        if (turned <= 0) turned += 2 * std::numbers::pi;
        wide_ = turned > std::numbers::pi;
        startSlope_ = startY_ != 0 ? startX_ / startY_ : 0;
        endSlope_ = endY_ != 0 ? endX_ / endY_ : 0;
    }

    bool Whole() const { return whole_; }

    // Where the rays of the start and the end cross the row `dy` below the centre, as offsets
    // from the centre; membership changes only there.
    int Crossings(double dy, double (&offsets)[2]) const {
        int count = 0;
        if (startY_ != 0 && (dy == 0 || (dy > 0) == (startY_ > 0))) {
            offsets[count++] = startSlope_ * dy;
        }
        if (endY_ != 0 && (dy == 0 || (dy > 0) == (endY_ > 0))) offsets[count++] = endSlope_ * dy;
        if (count == 2 && offsets[0] > offsets[1]) std::swap(offsets[0], offsets[1]);
        return count;
    }

    bool Contains(double dx, double dy) const {
        // Up to half a turn on from the direction towards smaller angles reaches the start...
        const bool beforeStart = dx * startY_ - dy * startX_ >= 0;
        // ...and up to half a turn on towards larger angles reaches the end.
        const bool afterEnd = endX_ * dy - endY_ * dx >= 0;
        return wide_ ? beforeStart || afterEnd : beforeStart && afterEnd;
    }

  private:
    // A ray along an axis is exactly along it, so that the pixels on it, which are on the
    // shape's edge, are in the shape (the sweep is closed) rather than left to rounding.
    static double Snapped(double component) {
        return std::abs(component) < 1e-12 ? 0.0 : component;
    }

    bool whole_;
    bool wide_ = false;
    double startX_, startY_, endX_, endY_;
    // Across per row down, along each ray.
    double startSlope_ = 0;
    double endSlope_ = 0;
};

// Fills the parts of a span of row y that lie in the sweep: the rays cut the span into at most
// three pieces, each wholly in or out, and a pixel centre on a cut belongs to both sides.
void FillSpanInSweep(const Pixels& pixels, int y, const Interval& span, double cx, double cy,
                     const SweepTest& test, std::uint32_t color) {
    if (span.Empty()) return;
    if (test.Whole()) {
        FillSpan(pixels, y, span, color);
        return;
    }
    const double dy = RowCentre(y) - cy;
    double offsets[2];
    const int cuts = test.Crossings(dy, offsets);
    double left = span.left;
    for (int i = 0; i <= cuts; ++i) {
        const double right = i < cuts ? std::clamp(cx + offsets[i], left, span.right) : span.right;
        if (test.Contains((left + right) / 2 - cx, dy)) FillSpan(pixels, y, {left, right}, color);
        left = right;
    }
}

// Narrows the interval to the x where lower <= slope * x + offset <= upper.
void Constrain(Interval& interval, double slope, double offset, double lower, double upper) {
    if (slope == 0) {
        if (offset < lower || offset > upper) interval = Interval{};
        return;
    }
    double a = (lower - offset) / slope;
    double b = (upper - offset) / slope;
    if (a > b) std::swap(a, b);
    interval.left = std::max(interval.left, a);
    interval.right = std::min(interval.right, b);
}

}  // namespace

void StrokeCircleArc(const Pixels& pixels, double cx, double cy, double radius, double halfWidth,
                     Sweep sweep, std::uint32_t color) {
    const SweepTest test(sweep);
    const double outer = radius + halfWidth;
    const double inner = radius - halfWidth;
    const Rows rows = RowsBetween(pixels, cy - outer, cy + outer);
    for (int y = rows.first; y <= rows.last; ++y) {
        const double rowY = RowCentre(y);
        const Interval outside = DiskChord(cx, cy, outer, rowY);
        const Interval hole = inner > 0 ? DiskChord(cx, cy, inner, rowY) : Interval{};
        const Interval parts[2] = {hole.Empty() ? outside : Interval{outside.left, hole.left},
                                   hole.Empty() ? Interval{} : Interval{hole.right, outside.right}};
        for (const Interval& part : parts) FillSpanInSweep(pixels, y, part, cx, cy, test, color);
    }
    if (test.Whole()) return;
    for (const double angle : {sweep.from, sweep.to}) {
        FillDisk(pixels, cx + radius * std::cos(angle), cy + radius * std::sin(angle), halfWidth,
                 color);
    }
}

void FillCircleSector(const Pixels& pixels, double cx, double cy, double radius, Sweep sweep,
                      std::uint32_t color) {
    const SweepTest test(sweep);
    const Rows rows = RowsBetween(pixels, cy - radius, cy + radius);
    for (int y = rows.first; y <= rows.last; ++y) {
        FillSpanInSweep(pixels, y, DiskChord(cx, cy, radius, RowCentre(y)), cx, cy, test, color);
    }
}

void StrokeSegment(const Pixels& pixels, double x0, double y0, double x1, double y1,
                   double halfWidth, std::uint32_t color) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double lengthSquared = dx * dx + dy * dy;
    const double reach = halfWidth * std::sqrt(lengthSquared);
    const Rows rows =
        RowsBetween(pixels, std::min(y0, y1) - halfWidth, std::max(y0, y1) + halfWidth);
    for (int y = rows.first; y <= rows.last; ++y) {
        const double rowY = RowCentre(y);
        // The shape is convex, so its row is one interval: the union of the end disks' chords
        // and of the band swept by the segment's normal.
        Interval span = DiskChord(x0, y0, halfWidth, rowY);
        span.Join(DiskChord(x1, y1, halfWidth, rowY));
        if (lengthSquared > 0) {
            Interval band{-Infinity, Infinity};
            // Along the segment: 0 <= (P - P0) . d <= |d|^2.
            Constrain(band, dx, (rowY - y0) * dy - x0 * dx, 0, lengthSquared);
            // Across it: |d x (P - P0)| <= halfWidth * |d|.
            Constrain(band, -dy, dx * (rowY - y0) + dy * x0, -reach, reach);
            span.Join(band);
        }
        FillSpan(pixels, y, span, color);
    }
}

}  // namespace standin::gdi::spans
