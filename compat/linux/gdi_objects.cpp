// GDI's drawing objects and device contexts in the stand-in.
#include "gdi_objects.h"

#include <map>

#include "handles.h"
#include "trace.h"

namespace standin::gdi {

namespace {

// All GDI state of the process sits in one place. Handles from NewHandle key both maps, so an
// object and a context never share one. The stock slots stay null until the first context needs
// them, and refusedDeletes counts deletions refused because the object was selected.
struct Objects {
    std::map<HGDIOBJ, Object> objects;
    std::map<HDC, DeviceContext> contexts;
    HGDIOBJ stockPen = nullptr;
    HGDIOBJ stockBrush = nullptr;
    HGDIOBJ stockFont = nullptr;
    int refusedDeletes = 0;
};

// A function-local static, built on first use. Every function here reaches the maps through it.
Objects& State() {
    static Objects state;
    return state;
}

// Creates the stock object on the first call for its slot; later calls return the same handle
// whatever object they pass. The stock mark makes Delete keep it and LiveObjects skip it.
HGDIOBJ Stock(HGDIOBJ& slot, const Object& object, const char* label) {
    if (slot == nullptr) {
        slot = NewHandle();
        Object stock = object;
        stock.stock = true;
        State().objects[slot] = stock;
        trace::AssignFixedLabel(slot, label);
    }
    return slot;
}

// The object's defaults make this a solid pen, one pixel wide, black.
HGDIOBJ StockPen() {
    Object pen;
    pen.kind = Kind::Pen;
    return Stock(State().stockPen, pen, "stock_pen");
}

HGDIOBJ StockBrush() {
    Object brush;
    brush.kind = Kind::Brush;
    brush.color = RGB(255, 255, 255);
    return Stock(State().stockBrush, brush, "stock_brush");
}

// Cell height 16, bold, sans-serif: what a context draws text with until a font is selected.
HGDIOBJ StockFont() {
    Object font;
    font.kind = Kind::Font;
    font.font.height = 16;
    font.font.weight = FW_BOLD;
    font.font.faceName = "sans-serif";
    return Stock(State().stockFont, font, "stock_font");
}

// A null or unknown handle is ignored, so a Select over an empty slot is harmless.
void Unselect(HGDIOBJ handle) {
    if (Object* object = FindObject(handle)) --object->selections;
}

// The fallback covers a value outside the enum.
const char* LabelKind(Kind kind) {
    switch (kind) {
        case Kind::Pen:
            return "pen";
        case Kind::Brush:
            return "brush";
        case Kind::Font:
            return "font";
    }
    return "object";
}

}  // namespace

// Copies the object under a new handle and gives it a trace label by kind.
HGDIOBJ CreateObject(const Object& object) {
    HGDIOBJ handle = NewHandle();
    State().objects[handle] = object;
    trace::AssignLabel(handle, LabelKind(object.kind));
    return handle;
}

// The pointer stays valid until that entry is erased by Delete or ResetObjects, since std::map
// nodes do not move.
Object* FindObject(HGDIOBJ handle) {
    const auto found = State().objects.find(handle);
    return found == State().objects.end() ? nullptr : &found->second;
}

// The new object is counted before the old one is uncounted. For example, reselecting the object
// already in the slot takes its count from 1 to 2 and back to 1, never through 0.
HGDIOBJ Select(HDC dc, HGDIOBJ handle) {
    DeviceContext* context = FindDc(dc);
    Object* object = FindObject(handle);
    if (context == nullptr || object == nullptr) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (object->kind) {
        case Kind::Pen:
            slot = &context->pen;
            break;
        case Kind::Brush:
            slot = &context->brush;
            break;
        case Kind::Font:
            slot = &context->font;
            break;
    }
    HGDIOBJ previous = *slot;
    ++object->selections;
    Unselect(previous);
    *slot = handle;
    return previous;
}

// Three outcomes: unknown gives false, stock gives true and is kept, and selected gives false and
// is counted.
bool Delete(HGDIOBJ handle) {
    Object* object = FindObject(handle);
    if (object == nullptr) return false;
    if (object->stock) return true;
    if (object->selections > 0) {
        // The platform leaves a selected object alone; a program that tries has a leak to fix.
        ++State().refusedDeletes;
        return false;
    }
    State().objects.erase(handle);
    trace::DropLabel(handle);
    return true;
}

DeviceContext* FindDc(HDC dc) {
    const auto found = State().contexts.find(dc);
    return found == State().contexts.end() ? nullptr : &found->second;
}

// The context takes its own cairo reference. The save comes before the clip, so that the restore
// in ReleaseDc removes the clip and any other state changed while drawing.
HDC CreateDc(cairo_t* cr, const RECT& clip) {
    const auto handle = static_cast<HDC>(NewHandle());
    DeviceContext& context = State().contexts[handle];
    context.handle = handle;
    context.clip = clip;
    context.cr = cairo_reference(cr);
    cairo_save(cr);
    // Whole device pixels, those whose centres lie inside: on a surface with a fractional device
    // scale an antialiased clip would blend the pixels along its edges with what they showed.
    const cairo_antialias_t antialias = cairo_get_antialias(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
    // The caller's antialias setting returns at once, so only the clip itself is aliased.
    cairo_set_antialias(cr, antialias);
    context.pen = StockPen();
    context.brush = StockBrush();
    context.font = StockFont();
    // Each default object counts as selected, matching the Unselect of whatever is in the three
    // slots at release.
    for (HGDIOBJ object : {context.pen, context.brush, context.font}) {
        ++FindObject(object)->selections;
    }
    trace::AssignFixedLabel(handle, "dc");
    return handle;
}

// Unselects the objects in use at release, not the defaults. The restore undoes the save made in
// CreateDc, and the destroy drops the context's reference.
void ReleaseDc(HDC dc) {
    DeviceContext* context = FindDc(dc);
    if (context == nullptr) return;
    for (HGDIOBJ object : {context->pen, context->brush, context->font}) Unselect(object);
    cairo_restore(context->cr);
    cairo_destroy(context->cr);
    trace::DropLabel(dc);
    State().contexts.erase(dc);
}

// Each byte maps to 0..1. For example, RGB(255, 128, 0) becomes 1.0, about 0.502, and 0.
void SetSourceColor(cairo_t* cr, COLORREF color) {
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                         GetBValue(color) / 255.0);
}

// The index is ignored: every system colour reads as white.
COLORREF SystemColor(int) {
    return RGB(255, 255, 255);
}

// A real brush handle wins. Otherwise a value from 1 to 31 names a system colour as index + 1, so
// 6 reads index 5; anything else is refused. SOURCE replaces the pixels rather than blending, and
// the paint covers only the clip.
bool FillClipWithBrush(HDC dc, HBRUSH brush) {
    DeviceContext* context = FindDc(dc);
    if (context == nullptr) return false;
    COLORREF color = 0;
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (const Object* object = FindObject(brush);
        object != nullptr && object->kind == Kind::Brush) {
        color = object->color;
    } else if (value > 0 && value <= 31) {
        color = SystemColor(static_cast<int>(value) - 1);
    } else {
        return false;
    }
    cairo_t* cr = context->cr;
    cairo_save(cr);
    SetSourceColor(cr, color);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

// Counts non-stock objects, selected or not.
int LiveObjects() {
    int live = 0;
    for (const auto& [handle, object] : State().objects) live += object.stock ? 0 : 1;
    return live;
}

int RefusedDeletes() {
    return State().refusedDeletes;
}

// Each context's cairo reference is destroyed without the restore that ReleaseDc does. Stock
// objects keep their handles and labels, with their counts set to 0 since no context remains.
void ResetObjects() {
    auto& state = State();
    for (auto& [handle, context] : state.contexts) {
        cairo_destroy(context.cr);
        trace::DropLabel(handle);
    }
    for (const auto& [handle, object] : state.objects) {
        if (!object.stock) trace::DropLabel(handle);
    }
    state.contexts.clear();
    std::erase_if(state.objects, [](const auto& entry) { return !entry.second.stock; });
    for (auto& [handle, object] : state.objects) object.selections = 0;
    state.refusedDeletes = 0;
}

}  // namespace standin::gdi
