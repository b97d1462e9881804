// The stand-in's GDI: arc and pie direction, rectangle edges, object selection and deletion
// rules, and text placement, checked on the painted pixels.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "fonts.h"
#include "gdi_objects.h"
#include "test_window.h"

namespace {

// Pixels are read as 0xAARRGGBB words, and every painted colour here is fully opaque.
constexpr std::uint32_t White = 0xFFFFFFFF;
constexpr std::uint32_t Red = 0xFFFF0000;
constexpr std::uint32_t Blue = 0xFF0000FF;
constexpr std::uint32_t Black = 0xFF000000;

struct Probe {
    int x;
    int y;
    std::uint32_t color;
};

// Each probe that fails is reported with its coordinates, and the remaining probes are still
// checked.
void ExpectPixels(const headless::Frame& frame, const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
        EXPECT_EQ(frame.At(p.x, p.y), p.color) << "at (" << p.x << ", " << p.y << ")";
    }
}

TEST(StandInGdi, PieRunsCounterClockwiseFromTheFirstRayAndEqualRaysFillTheDisk) {
    // Box (0,0)-(40,40): centre (20,20). Probes sit in the four quadrants.
    struct Case {
        const char* name;
        POINT first;
        POINT second;
        std::uint32_t upperRight, upperLeft, lowerLeft, lowerRight;
    };
    // The centre is (20,20). Counter-clockwise from 3 o'clock to 12 covers only the upper-right
    // quadrant; from 12 round to 3 covers the other three. (20,0) and (20,5) lie on the same
    // upward ray, so the pie is the whole disk.
    const Case cases[] = {
        {"3 to 12 o'clock", {40, 20}, {20, 0}, Red, White, White, White},
        {"12 to 3 o'clock", {20, 0}, {40, 20}, White, Red, Red, Red},
        {"9 to 6 o'clock", {0, 20}, {20, 40}, White, White, Red, White},
        {"same ray twice", {20, 0}, {20, 5}, Red, Red, Red, Red},
    };
    HWND window = test_window::Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const headless::Frame frame = test_window::PaintWith(window, [&](HDC dc) {
            // A null pen means only the brush fill shows, so each probe sees fill or background
            // and never an outline.
            HPEN pen = CreatePen(PS_NULL, 1, RGB(0, 0, 0));
            HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            Pie(dc, 0, 0, 40, 40, c.first.x, c.first.y, c.second.x, c.second.y);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(brush);
            DeleteObject(pen);
        });
        // (38,38) is about 25.5 pixels from the centre, outside the radius of 20, so it must stay
        // white in every case.
        ExpectPixels(frame, {{28, 12, c.upperRight},
                             {12, 12, c.upperLeft},
                             {12, 28, c.lowerLeft},
                             {28, 28, c.lowerRight},
                             {38, 38, White}});
    }
}

TEST(StandInGdi, ArcRunsCounterClockwiseWithThePenCentredOnTheEllipse) {
    // Box (4,4)-(44,44): a circle of radius 20 about (24,24), stroked 4 pixels wide.
    struct Case {
        const char* name;
        POINT start;
        POINT end;
        std::uint32_t upperRight, lowerLeft, top;
    };
    // Start and end at the same point, (24,4), make the whole circle.
    const Case cases[] = {
        {"3 to 12 o'clock", {44, 24}, {24, 4}, Blue, White, Blue},
        {"12 to 3 o'clock", {24, 4}, {44, 24}, White, Blue, Blue},
        {"whole circle", {24, 4}, {24, 4}, Blue, Blue, Blue},
    };
    HWND window = test_window::Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const headless::Frame frame = test_window::PaintWith(window, [&](HDC dc) {
            HPEN pen = CreatePen(PS_SOLID, 4, RGB(0, 0, 255));
            HGDIOBJ old = SelectObject(dc, pen);
            Arc(dc, 4, 4, 44, 44, c.start.x, c.start.y, c.end.x, c.end.y);
            SelectObject(dc, old);
            DeleteObject(pen);
        });
        // 45 degrees up-right and down-left on the circle, and its top.
        ExpectPixels(frame, {{38, 9, c.upperRight},
                             {9, 38, c.lowerLeft},
                             {24, 4, c.top},
                             {24, 24, White},
                             {24, 1, White}});
    }
}

TEST(StandInGdi, RectangleLeavesOutItsRightAndBottomEdges) {
    HWND window = test_window::Create();
    // With the default pen, the outline takes the outermost pixel ring. With a null pen, the fill
    // shrinks by one pixel on the right and bottom, so (11,7) turns white.
    for (const bool withPen : {true, false}) {
        SCOPED_TRACE(withPen ? "default pen" : "null pen");
        const headless::Frame frame = test_window::PaintWith(window, [&](HDC dc) {
            HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
            HPEN nullPen = CreatePen(PS_NULL, 1, 0);
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            HGDIOBJ oldPen = withPen ? nullptr : SelectObject(dc, nullPen);
            Rectangle(dc, 2, 2, 12, 8);
            if (oldPen != nullptr) SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            DeleteObject(brush);
            DeleteObject(nullPen);
        });
        const std::uint32_t edge = withPen ? Black : Red;
        // Rectangle(2,2,12,8) covers x 2 to 11 and y 2 to 7, so (12,8) and (12,5), on the right
        // and bottom edges, stay white.
        ExpectPixels(frame, {{2, 2, edge},
                             {5, 2, edge},
                             {5, 5, Red},
                             {10, 6, Red},
                             {11, 7, withPen ? Black : White},
                             {12, 8, White},
                             {12, 5, White},
                             {1, 1, White}});
    }
}

// How far a pixel centre lies inside a shape, in pixels (negative: outside).
using Margin = std::function<double(double x, double y)>;

// Angles are atan2(dy, dx) on the y-down grid; a sweep runs counter-clockwise on the screen
// (towards smaller angles) from `from` to `to`, the same angle twice being the whole turn.
double SweepLength(double from, double to) {
    // fmod keeps the sign of its first argument, so adding a turn and taking fmod again puts the
    // result in [0, 2π). Example: from 0 to -π/2 (3 to 12 o'clock) gives π/2; from -π/2 to 0 gives
    // 3π/2.
    const double turn = 2 * std::numbers::pi;
    const double length = std::fmod(std::fmod(from - to, turn) + turn, turn);
    return length == 0 ? turn : length;
}

bool InSweep(double angle, double from, double to) {
    const double turn = 2 * std::numbers::pi;
    // An angle is in the sweep when the counter-clockwise distance from `from` to it is no longer
    // than the sweep, so both ends count as inside.
    return std::fmod(std::fmod(from - angle, turn) + turn, turn) <= SweepLength(from, to);
}

// A stroke `half` each side of the circle's arc, with round caps.
Margin ArcStroke(double cx, double cy, double r, double half, double from, double to) {
    return [=](double x, double y) {
        const double dx = x - cx;
        const double dy = y - cy;
        // Inside the sweep, the margin is how far the point is from the circle, taken from half
        // the pen width.
        if (InSweep(std::atan2(dy, dx), from, to)) return half - std::abs(std::hypot(dx, dy) - r);
        double nearest = std::numeric_limits<double>::infinity();
        // Outside the sweep, the margin comes from the distance to the nearer arc end, which makes
        // round caps.
        for (const double end : {from, to}) {
            nearest = std::min(nearest, std::hypot(dx - r * std::cos(end), dy - r * std::sin(end)));
        }
        return half - nearest;
    };
}

// The part of the disk within the sweep: the disk less the half-planes past its two rays.
Margin Sector(double cx, double cy, double r, double from, double to) {
    return [=](double x, double y) {
        const double dx = x - cx;
        const double dy = y - cy;
        const double disk = r - std::hypot(dx, dy);
        if (from == to) return disk;
        // Each of these is positive on the side of its ray that faces into the sweep.
        const double pastStart = dx * std::sin(from) - dy * std::cos(from);
        const double beforeEnd = dy * std::cos(to) - dx * std::sin(to);
        // A sweep over half a turn is the union of the two half-planes, so max is used; a shorter
        // sweep is their intersection, so min is used.
        const double sides = SweepLength(from, to) > std::numbers::pi
                                 ? std::max(pastStart, beforeEnd)
                                 : std::min(pastStart, beforeEnd);
        return std::min(disk, sides);
    };
}

Margin LineStroke(double x0, double y0, double x1, double y1, double half) {
    return [=](double x, double y) {
        const double dx = x1 - x0;
        const double dy = y1 - y0;
        // t is where the point projects onto the segment, clamped to its ends, so the ends come
        // out round.
        const double t =
            std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return half - std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
    };
}

// Angle on the y-down grid, matching SweepLength's convention.
double RayAngle(double cx, double cy, POINT through) {
    return std::atan2(through.y - cy, through.x - cx);
}

// Every pixel whose centre lies inside the true outline is drawn and no other: the round shapes
// are the timer's ring, minute sector and bar, whose pixels must not depend on how finely curves
// are flattened. Centres within a fiftieth of a pixel of an edge may go either way.
TEST(StandInGdi, RoundShapesCoverThePixelsWhoseCentresLieInsideThem) {
    struct Case {
        const char* name;
        int penStyle;
        int penWidth;
        std::function<void(HDC)> draw;
        Margin margin;
    };
    auto arc = [](int left, int top, int right, int bottom, POINT start, POINT end) {
        return [=](HDC dc) { Arc(dc, left, top, right, bottom, start.x, start.y, end.x, end.y); };
    };
    auto pie = [](int left, int top, int right, int bottom, POINT first, POINT second) {
        return [=](HDC dc) {
            Pie(dc, left, top, right, bottom, first.x, first.y, second.x, second.y);
        };
    };
    // The disk's box (110,6)-(144,40) leaves out its right and bottom edges, so the expected disk
    // has centre (126.5,22.5) and radius 16.5, not (127,23) and 17.
    const Case cases[] = {
        {"whole ring, even pen", PS_SOLID, 4, arc(3, 3, 43, 43, {23, 3}, {23, 3}),
         ArcStroke(23, 23, 20, 2, -std::numbers::pi / 2, -std::numbers::pi / 2)},
        {"the timer's ring from 3 o'clock to 12", PS_SOLID, 4, arc(3, 3, 43, 43, {43, 22}, {23, 3}),
         ArcStroke(23, 23, 20, 2, RayAngle(23, 23, {43, 22}), -std::numbers::pi / 2)},
        {"most of a ring, odd pen", PS_SOLID, 5, arc(60, 3, 100, 43, {79, 3}, {81, 3}),
         ArcStroke(80.5, 23.5, 20, 2.5, RayAngle(80, 23, {79, 3}), RayAngle(80, 23, {81, 3}))},
        {"disk without an outline", PS_NULL, 1, pie(110, 6, 144, 40, {127, 6}, {127, 6}),
         Sector(126.5, 22.5, 16.5, 0, 0)},
        {"the timer's sector, a minute's sliver", PS_NULL, 1, pie(6, 6, 40, 40, {24, 6}, {23, 6}),
         Sector(22.5, 22.5, 16.5, RayAngle(22.5, 22.5, {24, 6}), RayAngle(22.5, 22.5, {23, 6}))},
        {"sector from 12 to 8 o'clock", PS_NULL, 1, pie(150, 6, 184, 40, {167, 6}, {152, 30}),
         Sector(166.5, 22.5, 16.5, RayAngle(166.5, 22.5, {167, 6}),
                RayAngle(166.5, 22.5, {152, 30}))},
        {"sector from 8 o'clock round to 12", PS_NULL, 1, pie(150, 6, 184, 40, {152, 30}, {167, 6}),
         Sector(166.5, 22.5, 16.5, RayAngle(166.5, 22.5, {152, 30}),
                RayAngle(166.5, 22.5, {167, 6}))},
        {"wide line across", PS_SOLID, 4,
         [](HDC dc) {
             MoveToEx(dc, 190, 5, nullptr);
             LineTo(dc, 215, 40);
         },
         LineStroke(190, 5, 215, 40, 2)},
        {"the timer's bar", PS_SOLID, 4,
         [](HDC dc) {
             MoveToEx(dc, 0, 48, nullptr);
             LineTo(dc, 110, 48);
         },
         LineStroke(0, 48, 110, 48, 2)},
    };
    // Pixel centres within this distance of the outline are not checked either way.
    constexpr double Hair = 0.02;
    HWND window = test_window::Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const headless::Frame frame = test_window::PaintWith(window, [&](HDC dc) {
            HPEN pen = CreatePen(c.penStyle, c.penWidth, RGB(0, 0, 255));
            HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            c.draw(dc);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(brush);
            DeleteObject(pen);
        });
        int inside = 0;
        int wrong = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const double margin = c.margin(x + 0.5, y + 0.5);
                if (std::abs(margin) < Hair) continue;
                // Any pixel that is not white counts as drawn, whether it is pen or brush colour
                // or a blend of them.
                const bool drawn = frame.At(x, y) != White;
                inside += margin > 0 ? 1 : 0;
                // Every wrong pixel is counted, but only the first three are reported, which keeps
                // a bad case from flooding the output.
                if (drawn != (margin > 0) && ++wrong <= 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")"
                                  << (drawn ? " drawn" : " not drawn") << ", centre " << margin
                                  << " inside";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // Also fails a case whose outline covers no pixel centre, where finding no wrong pixels
        // would prove nothing.
        EXPECT_GT(inside, 0) << "the shape covers some pixel centres";
    }
}

// A device context draws on whatever cairo context it is handed, within its clip, and gives the
// context back as it was: no clip left behind, no reference kept.
TEST(StandInGdi, ADeviceContextDrawsOnTheContextItIsHandedAndGivesItBackAsItWas) {
    headless::Reset();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 20);
    cairo_t* cr = cairo_create(surface);
    // The device context is clipped to (5,5)-(15,15), so the rectangle drawn over the whole
    // surface marks only that square.
    const HDC dc = standin::gdi::CreateDc(cr, RECT{5, 5, 15, 15});
    ASSERT_NE(dc, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, 0, 0, 30, 20);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    standin::gdi::ReleaseDc(dc);

    // Only this test's own reference remains, so ReleaseDc kept no reference to cr.
    EXPECT_EQ(cairo_get_reference_count(cr), 1u);
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    // The clip extents are the full 30 by 20 again, so the device context's clip did not outlast
    // it.
    EXPECT_EQ(right - left, 30);
    EXPECT_EQ(bottom - top, 20);
    cairo_surface_flush(surface);
    const auto* pixels =
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    // A new ARGB32 surface starts as all-zero words, so a probe just outside the clip must still
    // read 0.
    for (const Probe& p : {Probe{5, 5, Red}, Probe{14, 14, Red}, Probe{4, 10, 0}, Probe{15, 10, 0},
                           Probe{10, 4, 0}, Probe{10, 15, 0}}) {
        EXPECT_EQ(pixels[p.y * stride + p.x], p.color) << "at (" << p.x << ", " << p.y << ")";
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(StandInGdi, SelectedObjectsCannotBeDeletedAndSelectionReturnsWhatWasReplaced) {
    HWND window = test_window::Create();
    test_window::PaintWith(window, [](HDC dc) {
        HPEN first = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
        HPEN second = CreatePen(PS_SOLID, 2, RGB(4, 5, 6));
        HBRUSH brush = CreateSolidBrush(RGB(7, 8, 9));
        // Counts only the three objects created here.
        EXPECT_EQ(headless::LiveGdiObjects(), 3);

        // The first selection gives back the context's default pen, which is used later to select
        // first out again.
        HGDIOBJ defaultPen = SelectObject(dc, first);
        ASSERT_NE(defaultPen, nullptr);
        EXPECT_EQ(SelectObject(dc, second), static_cast<HGDIOBJ>(first));
        HGDIOBJ defaultBrush = SelectObject(dc, brush);
        EXPECT_NE(defaultBrush, defaultPen) << "pens and brushes are selected separately";

        // Both are still selected, so both deletes are refused, and each refusal is counted.
        EXPECT_EQ(DeleteObject(second), FALSE);
        EXPECT_EQ(DeleteObject(brush), FALSE);
        EXPECT_EQ(headless::RefusedDeletes(), 2);
        EXPECT_EQ(DeleteObject(first), TRUE) << "no longer selected";
        // Deleting an object that is already deleted fails but is not counted as a refusal; the
        // count checked after painting is still 2.
        EXPECT_EQ(DeleteObject(first), FALSE) << "already deleted";
        EXPECT_EQ(SelectObject(dc, first), nullptr) << "a deleted object cannot be selected";

        EXPECT_EQ(SelectObject(dc, defaultPen), static_cast<HGDIOBJ>(second));
        EXPECT_EQ(SelectObject(dc, defaultBrush), static_cast<HGDIOBJ>(brush));
        EXPECT_EQ(DeleteObject(second), TRUE);
        EXPECT_EQ(DeleteObject(brush), TRUE);
        EXPECT_EQ(DeleteObject(defaultPen), TRUE) << "stock objects ignore deletion";
        EXPECT_EQ(SelectObject(dc, defaultPen), defaultPen) << "and stay usable";
    });
    // Every object created here was deleted, and the default pen does not count as live.
    EXPECT_EQ(headless::LiveGdiObjects(), 0);
    EXPECT_EQ(headless::RefusedDeletes(), 2);
}

struct InkBounds {
    // The starting values stand for no ink: left and top are larger than any frame and right and
    // bottom are -1. Right and bottom are exclusive once ink is found.
    int left = 1 << 20;
    int top = 1 << 20;
    int right = -1;
    int bottom = -1;
};

// The box around every pixel that differs from the background.
InkBounds Ink(const headless::Frame& frame, std::uint32_t background) {
    InkBounds ink;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (frame.At(x, y) == background) continue;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    }
    return ink;
}

TEST(StandInGdi, TextIsPlacedByItsAlignmentInsideItsCharacterCell) {
    struct Case {
        UINT align;
        int x;
        int y;
        int height;
    };
    // The case at y -5 puts part of the character cell above the frame, so the top is checked
    // against 0.
    const Case cases[] = {{TA_LEFT, 20, 2, 46}, {TA_RIGHT, 210, -5, 46}, {TA_RIGHT, 207, 34, 12}};
    HWND window = test_window::Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const headless::Frame frame = test_window::PaintWith(window, [&](HDC dc) {
            SetBkMode(dc, TRANSPARENT);
            SetTextAlign(dc, c.align);
            HFONT font = CreateFontA(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_SWISS, "Verdana");
            HGDIOBJ old = SelectObject(dc, font);
            TextOutA(dc, c.x, c.y, "10:00", 5);
            SelectObject(dc, old);
            DeleteObject(font);
        });
        const InkBounds ink = Ink(frame, White);
        ASSERT_GE(ink.right, 0) << "some text was drawn";
        if (c.align == TA_RIGHT) {
            // Up to 4 pixels of gap are allowed between the ink and the anchor x.
            EXPECT_LE(ink.right, c.x);
            EXPECT_GE(ink.right, c.x - 4) << "right-aligned text ends at x";
        } else {
            EXPECT_GE(ink.left, c.x);
            EXPECT_LE(ink.left, c.x + 4) << "left-aligned text starts at x";
        }
        EXPECT_GE(ink.top, std::max(0, c.y));
        EXPECT_LE(ink.bottom, c.y + c.height) << "glyphs stay inside the character cell";
        EXPECT_GT(ink.bottom - ink.top, c.height / 2) << "digits fill most of the cell";
    }
}

// Text is laid out from a table of glyphs kept per font; the pixels must be those cairo itself
// draws from the same font's text at the same place.
TEST(StandInGdi, TextMatchesCairosOwnRenderingOfTheSameFont) {
    struct Case {
        int height;
        int width;
        DWORD quality;
        const char* text;
    };
    const Case cases[] = {
        {46, 28, DEFAULT_QUALITY, "0123456789:-"},
        {12, 0, DEFAULT_QUALITY, "20:56:21 Ovenbell AaBbQqWw%&@\xe9\xc4"},
        {12, 0, ANTIALIASED_QUALITY, "20:56:21 Ovenbell AaBbQqWw%&@\xe9\xc4"},
        {25, 0, ANTIALIASED_QUALITY, "-12:34 gyjpq"},
    };
    HWND window = test_window::Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int length = static_cast<int>(std::strlen(c.text));
        const headless::Frame frame = test_window::PaintWith(window, [&](HDC dc) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(40, 60, 200));
            HFONT font = CreateFontA(c.height, c.width, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, c.quality,
                                     DEFAULT_PITCH | FF_SWISS, "Verdana");
            HGDIOBJ old = SelectObject(dc, font);
            TextOutA(dc, 3, 4, c.text, length);
            SelectObject(dc, old);
            DeleteObject(font);
        });

        standin::fonts::FontRequest request;
        request.height = c.height;
        request.width = c.width;
        request.weight = FW_NORMAL;
        request.faceName = "Verdana";
        request.antialiased = c.quality == ANTIALIASED_QUALITY;
        const standin::fonts::ResolvedFont& font = standin::fonts::Resolve(request);
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.width, frame.height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_font_face(cr, font.face);
        cairo_set_font_matrix(cr, &font.matrix);
        standin::fonts::ApplyTextOptions(cr, request.antialiased);
        cairo_set_source_rgb(cr, 40 / 255.0, 60 / 255.0, 200 / 255.0);
        // TextOutA's y is the top of the character cell, while cairo places text by its baseline,
        // so the ascent is added.
        cairo_move_to(cr, 3, 4 + font.ascent);
        std::string utf8;
        // Each byte is read as one character from 0 to 255 and turned into UTF-8: below 0x80 as
        // itself, otherwise as two bytes. Example: 0xE9 becomes 0xC3 0xA9.
        for (const char* p = c.text; *p != '\0'; ++p) {
            const auto ch = static_cast<unsigned char>(*p);
            if (ch < 0x80) {
                utf8 += static_cast<char>(ch);
            } else {
                utf8 += static_cast<char>(0xC0 | (ch >> 6));
                utf8 += static_cast<char>(0x80 | (ch & 0x3F));
            }
        }
        cairo_show_text(cr, utf8.c_str());
        cairo_surface_flush(surface);
        const auto* expected =
            reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
        const int stride = cairo_image_surface_get_stride(surface) / 4;
        int different = 0;
        int inked = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const std::uint32_t want = expected[y * stride + x];
                inked += want != White ? 1 : 0;
                // Every differing pixel is counted, but only the first three are reported.
                if (frame.At(x, y) != want && ++different <= 3) {
                    ADD_FAILURE() << "at (" << x << ", " << y << "): " << std::hex << frame.At(x, y)
                                  << " instead of " << want;
                }
            }
        }
        EXPECT_EQ(different, 0);
        // Rules out a blank reference, which would let a blank frame match it.
        EXPECT_GT(inked, 50) << "the reference drew text";
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

TEST(StandInGdi, OpaqueTextFillsItsCellTransparentTextDoesNot) {
    HWND window = test_window::Create();
    for (const int mode : {OPAQUE, TRANSPARENT}) {
        const headless::Frame frame = test_window::PaintWith(window, [&](HDC dc) {
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            HGDIOBJ oldBrush = SelectObject(dc, red);
            // The box runs from -1 to 300, so its outline falls outside the frame and the red fill
            // covers all of it; any white must come from the text.
            Rectangle(dc, -1, -1, 300, 300);
            SelectObject(dc, oldBrush);
            DeleteObject(red);
            SetBkMode(dc, mode);
            TextOutA(dc, 10, 10, "ii", 2);
        });
        std::size_t white = 0;
        for (std::uint32_t pixel : frame.pixels) white += pixel == White ? 1 : 0;
        if (mode == OPAQUE) {
            EXPECT_GT(white, 20u) << "the default background colour fills the cell";
        } else {
            // In transparent mode no pixel may be white, since the glyphs are drawn in the text
            // colour over the red.
            EXPECT_EQ(white, 0u);
        }
    }
}

TEST(StandInFonts, VerdanaResolvesToACloseSansFaceWithTheCellHeightAsked) {
    for (const int height : {46, 12}) {
        standin::fonts::FontRequest request;
        request.height = height;
        request.width = height == 46 ? 28 : 0;
        request.faceName = "Verdana";
        const auto& font = standin::fonts::Resolve(request);
        EXPECT_TRUE(font.family == "DejaVu Sans" || font.family == "Liberation Sans" ||
                    font.family == "Verdana")
            << font.family;
        // The cell height asked for is split into ascent and descent, and their sum may differ
        // from it by at most 1.
        EXPECT_NEAR(font.ascent + font.descent, height, 1);
    }
}

}  // namespace
