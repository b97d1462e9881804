// GDI's drawing calls on cairo. Coordinates name pixels, so a stroke of odd width runs through
// pixel centres (+0.5) and one of even width along pixel edges; shapes are aliased like GDI's.
// Arcs and pies run counter-clockwise on the screen, which is cairo's negative direction.
#include "gdi_drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace standin::gdi {

namespace {

const Object* Current(HGDIOBJ handle) {
    return FindObject(handle);
}

bool HasPen(const DeviceContext& dc) {
    const Object* pen = Current(dc.pen);
    return pen != nullptr && pen->penStyle != PS_NULL;
}

int PenWidth(const DeviceContext& dc) {
    const Object* pen = Current(dc.pen);
    return pen == nullptr ? 1 : std::max(1, pen->width);
}

double PenOffset(const DeviceContext& dc) {
    return PenWidth(dc) % 2 == 1 ? 0.5 : 0.0;
}

// Strokes the current path with the selected pen: wide pens have round ends, as GDI's geometric
// pens do by default.
void StrokeWithPen(DeviceContext& dc, bool closedShape) {
    const Object* pen = Current(dc.pen);
    if (pen == nullptr || pen->penStyle == PS_NULL) {
        cairo_new_path(dc.cr);
        return;
    }
    const int width = std::max(1, pen->width);
    cairo_set_line_width(dc.cr, width);
    const bool wide = width > 1;
    cairo_set_line_cap(dc.cr, wide ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(dc.cr,
                        wide && !closedShape ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    SetSourceColor(dc.cr, pen->color);
    cairo_stroke(dc.cr);
}

void FillWithBrush(DeviceContext& dc) {
    const Object* brush = Current(dc.brush);
    if (brush == nullptr) {
        cairo_new_path(dc.cr);
        return;
    }
    SetSourceColor(dc.cr, brush->color);
    cairo_fill(dc.cr);
}

struct Ellipse {
    double cx = 0;
    double cy = 0;
    double rx = 0;
    double ry = 0;
};

Ellipse EllipseIn(const RECT& box, double shrink) {
    const double left = std::min(box.left, box.right);
    const double right = std::max(box.left, box.right) - shrink;
    const double top = std::min(box.top, box.bottom);
    const double bottom = std::max(box.top, box.bottom) - shrink;
    return Ellipse{(left + right) / 2, (top + bottom) / 2, (right - left) / 2, (bottom - top) / 2};
}

// Angle, in cairo's y-down sense, of where the ray from the centre through the point meets the
// ellipse.
double RayAngle(const Ellipse& e, POINT p) {
    const double dx = e.rx > 0 ? (p.x - e.cx) / e.rx : 0;
    const double dy = e.ry > 0 ? (p.y - e.cy) / e.ry : 0;
    return std::atan2(dy, dx);
}

// Appends the elliptic arc from one ray counter-clockwise (on screen) to the other; the same
// ray twice means the whole ellipse.
void AppendArc(cairo_t* cr, const Ellipse& e, double from, double to) {
    cairo_save(cr);
    cairo_translate(cr, e.cx, e.cy);
    cairo_scale(cr, std::max(e.rx, 1e-9), std::max(e.ry, 1e-9));
    if (from == to) {
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, 0, 0, 1, from, from - 2 * std::numbers::pi);
    } else {
        cairo_arc_negative(cr, 0, 0, 1, from, to);
    }
    cairo_restore(cr);
}

// Shapes are aliased, as GDI's are, and their curves keep to the true ellipse within a hundredth
// of a pixel: at cairo's default tolerance a pixel whose centre lies just inside a circle's edge
// was lost to the flattening, here and there around the timer's ring.
void StartShape(cairo_t* cr) {
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_tolerance(cr, 0.01);
}

}  // namespace

void DrawRectangle(DeviceContext& dc, int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    cairo_t* cr = dc.cr;
    StartShape(cr);
    // Right and bottom are exclusive: the outline's last column and row are right-1 and
    // bottom-1, and without an outline the fill stops there too.
    cairo_rectangle(cr, left, top, right - 1 - left, bottom - 1 - top);
    FillWithBrush(dc);
    if (HasPen(dc)) {
        const double o = PenOffset(dc);
        cairo_rectangle(cr, left + o, top + o, right - 1 - left, bottom - 1 - top);
        StrokeWithPen(dc, true);
    }
    cairo_restore(cr);
}

void DrawLineTo(DeviceContext& dc, int x, int y) {
    cairo_t* cr = dc.cr;
    StartShape(cr);
    const double o = PenOffset(dc);
    if (PenWidth(dc) == 1) {
        // A thin line leaves out its last pixel: stop half a pixel short of the end's centre.
        const double dx = x - dc.position.x;
        const double dy = y - dc.position.y;
        const double length = std::hypot(dx, dy);
        const double cut = length > 0 ? 0.5 / length : 0;
        cairo_move_to(cr, dc.position.x + o, dc.position.y + o);
        cairo_line_to(cr, x + o - dx * cut, y + o - dy * cut);
    } else {
        cairo_move_to(cr, dc.position.x + o, dc.position.y + o);
        cairo_line_to(cr, x + o, y + o);
    }
    StrokeWithPen(dc, false);
    cairo_restore(cr);
    dc.position = POINT{x, y};
}

void DrawArc(DeviceContext& dc, const RECT& box, POINT start, POINT end) {
    const Ellipse e = EllipseIn(box, 0);
    const double o = PenOffset(dc);
    if (!HasPen(dc)) return;
    cairo_t* cr = dc.cr;
    StartShape(cr);
    const Ellipse shifted{e.cx + o, e.cy + o, e.rx, e.ry};
    AppendArc(cr, shifted, RayAngle(e, start), RayAngle(e, end));
    StrokeWithPen(dc, false);
    cairo_restore(cr);
}

void DrawPie(DeviceContext& dc, const RECT& box, POINT first, POINT second) {
    // Without an outline the figure is a pixel smaller on the right and bottom, as in GDI.
    const Ellipse e = EllipseIn(box, HasPen(dc) ? 0 : 1);
    const double from = RayAngle(e, first);
    const double to = RayAngle(e, second);
    cairo_t* cr = dc.cr;
    StartShape(cr);
    auto path = [&] {
        if (from != to) cairo_move_to(cr, e.cx, e.cy);
        AppendArc(cr, e, from, to);
        cairo_close_path(cr);
    };
    path();
    FillWithBrush(dc);
    if (HasPen(dc)) {
        path();
        StrokeWithPen(dc, true);
    }
    cairo_restore(cr);
}

}  // namespace standin::gdi
