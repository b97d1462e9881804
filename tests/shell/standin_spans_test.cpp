// The round shapes drawn straight into pixels, against a reference that asks of every pixel
// centre, by distances and angles, whether it lies in the shape. Centres within a hair of an edge
// may go either way and are not compared.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "gdi_spans.h"

namespace {

using standin::gdi::spans::Pixels;
using standin::gdi::spans::Sweep;

// Width also serves as the row stride handed to Pixels, and every shape and clip rectangle below
// lies within these 64 by 48 pixels.
constexpr int Width = 64;
constexpr int Height = 48;
// The canvas starts at 0, so a pixel counts as drawn exactly when it holds this colour.
constexpr std::uint32_t Ink = 0xFF102030;
// Centres whose margin is smaller than this are skipped in ExpectMatches, because rounding may put
// them on either side of the edge.
constexpr double Hair = 1e-6;

// The distance by which a centre is inside the shape (negative: outside).
using Margin = std::function<double(double x, double y)>;

// How far, in radians, an angle lies inside the sweep (negative: outside).
double SweepMargin(const Sweep& sweep, double angle) {
    // Equal ends mean the whole turn, where every angle is inside; pi is at least as large as any
    // margin the code below can return.
    if (sweep.from == sweep.to) return std::numbers::pi;
    const double turn = 2 * std::numbers::pi;
    // The inner fmod keeps the sign of a negative angle, so turn is added and fmod taken again:
    // -90 degrees becomes 270.
    auto wrapped = [&](double a) { return std::fmod(std::fmod(a, turn) + turn, turn); };
    // The sweep runs from `from` towards decreasing angles, so its length is wrapped(from - to).
    // Ends a whole turn apart give 0, which is taken as a full turn.
    const double length =
        wrapped(sweep.from - sweep.to) == 0 ? turn : wrapped(sweep.from - sweep.to);
    const double along = wrapped(sweep.from - angle);
    // For the quarter from 0 to -90 degrees the length is 90. An angle of -45 gives along 45 and
    // margin 45. An angle of 10 gives along 350, which is outside, and the margin is -min(260,
    // 10), or -10 degrees.
    if (along <= length) return std::min(along, length - along);
    return -std::min(along - length, turn - along);
}

double DistanceToSegment(double x, double y, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length = dx * dx + dy * dy;
    // The projection is clamped to the segment, so points beyond an end measure to that end. A
    // zero-length segment measures to its single point.
    const double t =
        length == 0 ? 0 : std::clamp(((x - x0) * dx + (y - y0) * dy) / length, 0.0, 1.0);
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

// Whole and Clipped share one buffer, so pixels drawn outside a clip still show up when
// ExpectMatches checks the rest of the canvas.
struct Canvas {
    std::vector<std::uint32_t> data = std::vector<std::uint32_t>(Width * Height, 0);
    Pixels Whole() { return Pixels{data.data(), Width, RECT{0, 0, Width, Height}}; }
    Pixels Clipped(RECT clip) { return Pixels{data.data(), Width, clip}; }
};

// Compares the drawn pixels with the reference inside the clip, and checks nothing outside it
// was touched. Returns the number of pixels the reference puts in the shape.
int ExpectMatches(const Canvas& canvas, RECT clip, const Margin& margin, const std::string& name) {
    int inside = 0;
    int mismatches = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const bool drawn = canvas.data[static_cast<std::size_t>(y * Width + x)] == Ink;
            const bool clipped =
                x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom;
            if (clipped) {
                if (drawn) ++mismatches;
                continue;
            }
            // The shape is sampled at pixel centres. Only the first three mismatches are reported
            // one by one, and all of them are counted.
            const double m = margin(x + 0.5, y + 0.5);
            if (std::abs(m) < Hair) continue;
            inside += m > 0 ? 1 : 0;
            if (drawn != (m > 0)) {
                ++mismatches;
                if (mismatches <= 3) {
                    ADD_FAILURE() << name << ": pixel " << x << "," << y
                                  << (drawn ? " drawn" : " not drawn") << ", margin " << m;
                }
            }
        }
    }
    // Callers expect a positive result, so a reference that contains no pixel cannot pass without
    // checking anything.
    EXPECT_EQ(mismatches, 0) << name;
    return inside;
}

// The stroke and sector tests share these cases. Only strokes use halfWidth.
struct ArcCase {
    std::string name;
    double cx, cy, radius, halfWidth;
    Sweep sweep;
};

double Angle(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// From -100 to -90 degrees is 350 degrees, because the sweep runs towards decreasing angles. From
// -85 to -95 is 10 degrees. A radius of 3 with a half width of 4 means the stroke covers the
// centre.
const std::vector<ArcCase> ArcCases = {
    {"quarter from the right to the top", 30, 24, 18, 2, {Angle(0), Angle(-90)}},
    {"most of a turn", 30.5, 24.5, 15, 2, {Angle(-100), Angle(-90)}},
    {"exactly half", 30, 24, 18, 1.5, {Angle(90), Angle(-90)}},
    {"across the left, angle wrapping", 32, 22, 12, 3, {Angle(200), Angle(160)}},
    {"the whole turn", 30, 24, 18, 2, {Angle(-90), Angle(-90)}},
    {"a sliver", 30, 24, 18, 2, {Angle(-85), Angle(-95)}},
    {"pen wider than the radius", 30, 24, 3, 4, {Angle(45), Angle(-120)}},
};

TEST(StandInSpans, CircleArcStrokesAreThePointsNearTheArcWithRoundCaps) {
    for (const ArcCase& c : ArcCases) {
        for (const bool clip : {false, true}) {
            Canvas canvas;
            const RECT area = clip ? RECT{20, 10, 45, 30} : RECT{0, 0, Width, Height};
            standin::gdi::spans::StrokeCircleArc(canvas.Clipped(area), c.cx, c.cy, c.radius,
                                                 c.halfWidth, c.sweep, Ink);
            // Inside the sweep a point is measured against the ring of halfWidth around the
            // circle, and it may also lie in a round cap, a disk around either end point. Points
            // outside the sweep with no cap nearby stay at -1e9.
            const Margin margin = [&](double x, double y) {
                const double fromCentre = std::hypot(x - c.cx, y - c.cy);
                double best = -1e9;
                if (SweepMargin(c.sweep, std::atan2(y - c.cy, x - c.cx)) >= 0 ||
                    c.sweep.from == c.sweep.to) {
                    best = c.halfWidth - std::abs(fromCentre - c.radius);
                }
                if (c.sweep.from != c.sweep.to) {
                    for (const double end : {c.sweep.from, c.sweep.to}) {
                        const double ex = c.cx + c.radius * std::cos(end);
                        const double ey = c.cy + c.radius * std::sin(end);
                        best = std::max(best, c.halfWidth - std::hypot(x - ex, y - ey));
                    }
                }
                return best;
            };
            const int inside =
                ExpectMatches(canvas, area, margin, c.name + (clip ? ", clipped" : ""));
            // Only the unclipped drawing is required to have pixels in the shape.
            if (!clip) {
                EXPECT_GT(inside, 0) << c.name;
            }
        }
    }
}

TEST(StandInSpans, CircleSectorsAreThePointsOfTheDiskWithinTheSweep) {
    for (const ArcCase& c : ArcCases) {
        Canvas canvas;
        const RECT area{0, 0, Width, Height};
        standin::gdi::spans::FillCircleSector(canvas.Whole(), c.cx, c.cy, c.radius, c.sweep, Ink);
        const Margin margin = [&](double x, double y) {
            const double fromCentre = std::hypot(x - c.cx, y - c.cy);
            const double inDisk = c.radius - fromCentre;
            // Across a ray, the distance is the angle times the distance from the centre.
            const double inSweep =
                SweepMargin(c.sweep, std::atan2(y - c.cy, x - c.cx)) * fromCentre;
            // A point is in the sector only when it is both in the disk and within the sweep. Near
            // the apex inSweep shrinks to 0 whatever the angle.
            return std::min(inDisk, inSweep);
        };
        EXPECT_GT(ExpectMatches(canvas, area, margin, c.name), 0) << c.name;
    }
}

TEST(StandInSpans, WideSegmentsAreThePointsNearTheSegment) {
    struct Case {
        std::string name;
        double x0, y0, x1, y1, halfWidth;
    };
    // For "a point" the two ends are equal, so the stroke is a disk with a radius of 2.5.
    const std::vector<Case> cases = {
        {"level, as the timer's bar", 4, 40, 60, 40, 2},
        {"upright", 10, 4, 10, 44, 2},
        {"slanting down", 3.5, 5.5, 58.5, 41.5, 1.5},
        {"slanting up, backwards", 60, 8, 6, 30, 3},
        {"a point", 30, 20, 30, 20, 2.5},
    };
    for (const Case& c : cases) {
        for (const bool clip : {false, true}) {
            Canvas canvas;
            const RECT area = clip ? RECT{8, 6, 40, 42} : RECT{0, 0, Width, Height};
            standin::gdi::spans::StrokeSegment(canvas.Clipped(area), c.x0, c.y0, c.x1, c.y1,
                                               c.halfWidth, Ink);
            const Margin margin = [&](double x, double y) {
                return c.halfWidth - DistanceToSegment(x, y, c.x0, c.y0, c.x1, c.y1);
            };
            EXPECT_GT(ExpectMatches(canvas, area, margin, c.name + (clip ? ", clipped" : "")), 0)
                << c.name;
        }
    }
}

}  // namespace
