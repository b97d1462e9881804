// GDI32 of the stand-in: each call is recorded in the trace and carried out on the device
// context's cairo surface.
#include "gdi_drawing.h"
#include "gdi_objects.h"
#include "trace.h"
#include "win32_api.h"

using namespace standin;
using namespace standin::gdi;

// Every call here is traced before its arguments are checked, so refused calls appear too.
// trace::Call returns the call's slot in the trace, and trace::Result records the returned handle
// against that slot and passes it back. A brush holds only its colour.
HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    const std::size_t slot = trace::Call("CreateSolidBrush", trace::Color(color));
    Object brush;
    brush.kind = Kind::Brush;
    brush.color = color;
    return trace::Result(slot, static_cast<HBRUSH>(CreateObject(brush)));
}

// Style and width are kept as given. The drawing code draws a width of 0 or less as one pixel, and
// a PS_NULL pen makes shapes skip their outline.
HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    const std::size_t slot = trace::Call("CreatePen", trace::Named(trace::Names::PenStyle, style),
                                         width, trace::Color(color));
    Object pen;
    pen.kind = Kind::Pen;
    pen.penStyle = style;
    pen.width = width;
    pen.color = color;
    return trace::Result(slot, static_cast<HPEN>(CreateObject(pen)));
}

// Only height, width, weight, italic, quality and the face name reach the font request. The other
// arguments go to the trace alone.
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR faceName) {
    const std::size_t slot =
        trace::Call("CreateFontA", height, width, escapement, orientation,
                    trace::Named(trace::Names::FontWeight, weight), italic, underline, strikeOut,
                    trace::Named(trace::Names::Charset, charSet),
                    trace::Named(trace::Names::OutPrecision, outPrecision),
                    trace::Named(trace::Names::ClipPrecision, clipPrecision),
                    trace::Named(trace::Names::FontQuality, quality),
                    trace::Named(trace::Names::PitchAndFamily, pitchAndFamily), faceName);
    Object font;
    font.kind = Kind::Font;
    font.font.height = height;
    font.font.width = width;
    font.font.weight = weight;
    font.font.italic = italic != 0;
    // Only ANTIALIASED_QUALITY and CLEARTYPE_QUALITY ask for smoothed edges. Every other quality,
    // DEFAULT_QUALITY included, gives solid glyphs.
    font.font.antialiased = quality == ANTIALIASED_QUALITY || quality == CLEARTYPE_QUALITY;
    // A null name becomes empty, which font resolution reads as sans-serif. Likewise, a weight of
    // 0 is read as 400 there.
    font.font.faceName = faceName != nullptr ? faceName : "";
    return trace::Result(slot, static_cast<HFONT>(CreateObject(font)));
}

// Returns the handle that was selected in the same slot (pen, brush or font) before. It returns
// null when either the context or the object is unknown, and then nothing changes.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    const std::size_t slot = trace::Call("SelectObject", dc, object);
    return trace::Result(slot, Select(dc, object));
}

// FALSE for an unknown handle or for one still selected in some context. A stock object answers
// TRUE and stays.
BOOL WINAPI DeleteObject(HGDIOBJ object) {
    trace::Call("DeleteObject", object);
    return Delete(object) ? TRUE : FALSE;
}

// Right and bottom are exclusive, and reversed corners are swapped before drawing.
BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
    trace::Call("Rectangle", dc, left, top, right, bottom);
    DeviceContext* context = FindDc(dc);
    if (context == nullptr) return FALSE;
    DrawRectangle(*context, left, top, right, bottom);
    return TRUE;
}

// Moves the current position without drawing. The old position is written out first when asked
// for.
BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    trace::Call("MoveToEx", dc, x, y, previous);
    DeviceContext* context = FindDc(dc);
    if (context == nullptr) return FALSE;
    if (previous != nullptr) *previous = context->position;
    context->position = POINT{x, y};
    return TRUE;
}

// Draws from the current position, and the drawing moves the position to (x, y). A following
// LineTo therefore continues from here.
BOOL WINAPI LineTo(HDC dc, int x, int y) {
    trace::Call("LineTo", dc, x, y);
    DeviceContext* context = FindDc(dc);
    if (context == nullptr) return FALSE;
    DrawLineTo(*context, x, y);
    return TRUE;
}

// The rays from the box's centre through the two points give the start and end angles. The arc
// runs counter-clockwise on screen between them, and the same ray twice draws the whole ellipse.
BOOL WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                int yEnd) {
    trace::Call("Arc", dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
    DeviceContext* context = FindDc(dc);
    if (context == nullptr) return FALSE;
    DrawArc(*context, RECT{left, top, right, bottom}, POINT{xStart, yStart}, POINT{xEnd, yEnd});
    return TRUE;
}

// The sector is filled with the brush, then outlined with the pen if there is one. Without a pen
// it is one pixel smaller on the right and bottom.
BOOL WINAPI Pie(HDC dc, int left, int top, int right, int bottom, int xFirst, int yFirst,
                int xSecond, int ySecond) {
    trace::Call("Pie", dc, left, top, right, bottom, xFirst, yFirst, xSecond, ySecond);
    DeviceContext* context = FindDc(dc);
    if (context == nullptr) return FALSE;
    DrawPie(*context, RECT{left, top, right, bottom}, POINT{xFirst, yFirst},
            POINT{xSecond, ySecond});
    return TRUE;
}

// An unknown context or any mode other than TRANSPARENT or OPAQUE returns 0 and leaves the mode as
// it was.
int WINAPI SetBkMode(HDC dc, int mode) {
    trace::Call("SetBkMode", dc, trace::Named(trace::Names::BackgroundMode, mode));
    DeviceContext* context = FindDc(dc);
    if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = context->bkMode;
    context->bkMode = mode;
    return previous;
}

// Any flags are stored as given, with no check of which combinations make sense.
UINT WINAPI SetTextAlign(HDC dc, UINT align) {
    trace::Call("SetTextAlign", dc, trace::Named(trace::Names::TextAlign, align));
    DeviceContext* context = FindDc(dc);
    // GDI_ERROR
    if (context == nullptr) return 0xFFFFFFFF;
    const UINT previous = context->textAlign;
    context->textAlign = align;
    return previous;
}

// Returns the previous colour. The new one is stored without checking.
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
    trace::Call("SetTextColor", dc, trace::Color(color));
    DeviceContext* context = FindDc(dc);
    // CLR_INVALID
    if (context == nullptr) return 0xFFFFFFFF;
    const COLORREF previous = context->textColor;
    context->textColor = color;
    return previous;
}

// The length counts bytes and is taken as given, with no search for a terminator. Zero is
// accepted, while a negative length or null text is refused.
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    trace::Call("TextOutA", dc, x, y, trace::Quoted(text, length), length);
    DeviceContext* context = FindDc(dc);
    if (context == nullptr || text == nullptr || length < 0) return FALSE;
    DrawText(*context, x, y, text, length);
    return TRUE;
}
