// The stand-in's message box: a small topmost window with an icon, the text and an OK button that
// Enter, Space, Escape, a click or the close box dismiss. Its loop dispatches every other
// window's messages meanwhile, as the platform's ownerless box does.
#include "message_box.h"

#include <algorithm>
#include <cmath>

#include "fonts.h"
#include "gdi_objects.h"
#include "host.h"
#include "window_system.h"

namespace standin {

namespace {

UINT IconKind(UINT type) {
    return type & 0xF0;
}

// The platform's dialog class, which its message boxes are.
constexpr const char* BoxClassName = "#32770";
constexpr int Margin = 14;
constexpr int IconSize = 32;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 26;
constexpr int ButtonBand = ButtonHeight + 2 * 12;
constexpr int MinimumWidth = 200;

struct Box {
    HWND window = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0;
    std::vector<std::string> lines;
    int lineHeight = 0;
    int textWidth = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    bool pressed = false;
    bool done = false;

    // The lines of text, beside the icon and centred on it when they are less tall.
    RECT Text() const {
        const bool icon = IconKind(type) != 0;
        const int left = Margin + (icon ? IconSize + Margin : 0);
        const int height = lineHeight * static_cast<int>(lines.size());
        const int top = Margin + (std::max(icon ? IconSize : 0, height) - height) / 2;
        return RECT{left, top, left + textWidth, top + height};
    }

    RECT Button() const {
        const int left = clientWidth - Margin - ButtonWidth;
        const int top = clientHeight - 12 - ButtonHeight;
        return RECT{left, top, left + ButtonWidth, top + ButtonHeight};
    }
};

std::vector<Box*>& Boxes() {
    static std::vector<Box*> boxes;
    return boxes;
}

Box* FindBox(HWND window) {
    for (Box* box : Boxes()) {
        if (box->window == window) return box;
    }
    return nullptr;
}

fonts::FontRequest BoxFont(int height, int weight = FW_NORMAL) {
    fonts::FontRequest font;
    font.height = height;
    font.weight = weight;
    font.faceName = "sans-serif";
    font.antialiased = true;
    return font;
}

constexpr int TextHeight = 16;
constexpr int IconGlyphHeight = 26;

const fonts::ResolvedFont& UseFont(cairo_t* cr, const fonts::FontRequest& request) {
    const fonts::ResolvedFont& font = fonts::Resolve(request);
    cairo_set_font_face(cr, font.face);
    cairo_set_font_matrix(cr, &font.matrix);
    fonts::ApplyTextOptions(cr, true);
    return font;
}

double TextWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

void Layout(Box& box) {
    // Lines as getline would give them: a final newline ends the last line, it opens none.
    for (std::size_t start = 0; start < box.text.size();) {
        const std::size_t end = std::min(box.text.find('\n', start), box.text.size());
        box.lines.push_back(box.text.substr(start, end - start));
        start = end + 1;
    }
    if (box.lines.empty()) box.lines.emplace_back();
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    const fonts::ResolvedFont& font = UseFont(cr, BoxFont(TextHeight));
    double widest = 0;
    for (const std::string& line : box.lines) widest = std::max(widest, TextWidth(cr, line));
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);

    box.lineHeight = font.ascent + font.descent;
    box.textWidth = static_cast<int>(std::ceil(widest));
    const int iconSpace = IconKind(box.type) != 0 ? IconSize + Margin : 0;
    box.clientWidth = std::max(MinimumWidth, Margin + iconSpace + box.textWidth + Margin);
    const int textHeight = box.lineHeight * static_cast<int>(box.lines.size());
    box.clientHeight =
        Margin + std::max(iconSpace > 0 ? IconSize : 0, textHeight) + Margin + ButtonBand;
}

// The icon's badge, under the mark that DrawIconMark sets on it.
void DrawIconBadge(cairo_t* cr, UINT kind, double x, double y) {
    if (kind == MB_ICONEXCLAMATION) {
        cairo_move_to(cr, x + IconSize / 2.0, y + 1);
        cairo_line_to(cr, x + IconSize - 1, y + IconSize - 2);
        cairo_line_to(cr, x + 1, y + IconSize - 2);
        cairo_close_path(cr);
        gdi::SetSourceColor(cr, RGB(255, 185, 0));
    } else {
        cairo_arc(cr, x + IconSize / 2.0, y + IconSize / 2.0, IconSize / 2.0 - 1, 0,
                  2 * 3.14159265358979);
        gdi::SetSourceColor(cr, kind == MB_ICONHAND ? RGB(200, 30, 30) : RGB(0, 102, 204));
    }
    cairo_fill(cr);
}

void DrawIconMark(cairo_t* cr, UINT kind, double x, double y) {
    const double cx = x + IconSize / 2.0;
    const double cy = y + IconSize / 2.0;
    const char* glyph = "i";
    if (kind == MB_ICONEXCLAMATION) {
        glyph = "!";
        gdi::SetSourceColor(cr, RGB(0, 0, 0));
    } else {
        if (kind == MB_ICONHAND) {
            glyph = "x";
        } else if (kind == MB_ICONQUESTION) {
            glyph = "?";
        }
        gdi::SetSourceColor(cr, RGB(255, 255, 255));
    }
    cairo_save(cr);
    UseFont(cr, BoxFont(IconGlyphHeight, FW_BOLD));
    cairo_text_extents_t extents;
    cairo_text_extents(cr, glyph, &extents);
    cairo_move_to(
        cr, cx - extents.x_bearing - extents.width / 2,
        cy + (kind == MB_ICONEXCLAMATION ? 4 : 0) - extents.y_bearing - extents.height / 2);
    cairo_show_text(cr, glyph);
    cairo_restore(cr);
}

// Everything but the text: no text lies under a shape, so the texts can come after all of them.
void PaintShapes(const Box& box, cairo_t* cr) {
    gdi::SetSourceColor(cr, RGB(255, 255, 255));
    cairo_paint(cr);
    gdi::SetSourceColor(cr, RGB(240, 240, 240));
    cairo_rectangle(cr, 0, box.clientHeight - ButtonBand, box.clientWidth, ButtonBand);
    cairo_fill(cr);

    if (IconKind(box.type) != 0) DrawIconBadge(cr, IconKind(box.type), Margin, Margin);

    const RECT button = box.Button();
    cairo_rectangle(cr, button.left + 0.5, button.top + 0.5, ButtonWidth - 1, ButtonHeight - 1);
    if (box.pressed) {
        gdi::SetSourceColor(cr, RGB(204, 228, 247));
    } else {
        gdi::SetSourceColor(cr, RGB(225, 225, 225));
    }
    cairo_fill_preserve(cr);
    // The button has the focus: the default button's blue frame.
    gdi::SetSourceColor(cr, RGB(0, 120, 215));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void PaintTexts(const Box& box, cairo_t* cr) {
    if (IconKind(box.type) != 0) DrawIconMark(cr, IconKind(box.type), Margin, Margin);
    const fonts::ResolvedFont& font = UseFont(cr, BoxFont(TextHeight));
    const RECT text = box.Text();
    int top = text.top;
    gdi::SetSourceColor(cr, RGB(0, 0, 0));
    for (const std::string& line : box.lines) {
        cairo_move_to(cr, text.left, top + font.ascent);
        cairo_show_text(cr, line.c_str());
        top += box.lineHeight;
    }

    const RECT button = box.Button();
    const double width = TextWidth(cr, "OK");
    cairo_move_to(cr, button.left + (ButtonWidth - width) / 2,
                  button.top + (ButtonHeight - box.lineHeight) / 2 + font.ascent);
    cairo_show_text(cr, "OK");
}

// The shapes are drawn in memory and laid on the surface as an image, pixel on pixel: an X server
// rasterises the icon's and the button's smooth edges at other sample points than cairo does in
// memory, and the box keeps its pixels wherever they are drawn. The texts then go straight onto
// the surface, as the timer's own do: their glyphs are the same coverage either way, and text
// drawn in memory would make pixman keep a glyph cache for the rest of the run.
void Paint(const Box& box, cairo_t* cr) {
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &scaleX, &scaleY);
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, DevicePixels(box.clientWidth, scaleX),
                                   DevicePixels(box.clientHeight, scaleY));
    cairo_surface_set_device_scale(image, scaleX, scaleY);
    cairo_t* imageContext = cairo_create(image);
    PaintShapes(box, imageContext);
    cairo_destroy(imageContext);
    cairo_save(cr);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
    // cairo-xlib lays an image into its shared-memory copy of the pixmap and keeps drawing there,
    // text too, until a flush sends the copy to the server.
    cairo_surface_flush(cairo_get_target(cr));
    PaintTexts(box, cr);
}

bool InButton(const Box& box, LPARAM lParam) {
    const auto x = static_cast<short>(LOWORD(lParam));
    const auto y = static_cast<short>(HIWORD(lParam));
    const RECT button = box.Button();
    return x >= button.left && x < button.right && y >= button.top && y < button.bottom;
}

void Repaint(Box& box) {
    if (Window* window = FindWindow(box.window)) {
        Invalidate(*window, nullptr, false);
        PaintNow(*window);
    }
}

// The box's loop sees the end once control comes back to it, which a newer box's loop, running
// on top of it, holds up: as the platform does with an ended dialog, the box goes at once.
void End(Box& box) {
    if (box.done) return;
    box.done = true;
    Show(box.window, SW_HIDE);
}

LRESULT CALLBACK BoxProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Box* box = FindBox(handle);
    if (box == nullptr) return DefaultProcedure(handle, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            Window* window = FindWindow(handle);
            PAINTSTRUCT paint;
            StartPaint(*window, paint);
            if (gdi::DeviceContext* dc = gdi::FindDc(paint.hdc)) Paint(*box, dc->cr);
            FinishPaint(*window, paint);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_SPACE) End(*box);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (InButton(*box, lParam)) {
                box->pressed = true;
                Repaint(*box);
            }
            return 0;
        case WM_LBUTTONUP:
            if (box->pressed) {
                box->pressed = false;
                Repaint(*box);
                if (InButton(*box, lParam)) End(*box);
            }
            return 0;
        case WM_CLOSE:
            End(*box);
            return 0;
        default:
            return DefaultProcedure(handle, message, wParam, lParam);
    }
}

void EnsureClass() {
    if (ClassExists(BoxClassName)) return;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.lpfnWndProc = BoxProcedure;
    windowClass.lpszClassName = BoxClassName;
    RegisterClass(windowClass);
}

}  // namespace

int RunMessageBox(const char* text, const char* caption, UINT type) {
    EnsureClass();
    Box box;
    box.text = text;
    box.caption = caption;
    box.type = type;
    Layout(box);
    const DWORD style = WS_CAPTION | WS_SYSMENU;
    // Topmost like the timer window, which would otherwise cover a box that opens under it.
    const DWORD exStyle = WS_EX_TOPMOST;
    Boxes().push_back(&box);
    box.window =
        CreateWindow(exStyle, BoxClassName, box.caption, style, CentredOnScreen, CentredOnScreen,
                     box.clientWidth + NonClientWidth(style, exStyle),
                     box.clientHeight + NonClientHeight(style, exStyle), nullptr, nullptr, "box");
    int result = 0;
    if (box.window != nullptr) {
        Show(box.window, SW_SHOW);
        if (Window* window = FindWindow(box.window)) {
            CurrentHost().Raise(*window);
            PaintNow(*window);
        }
        result = IDOK;
        while (!box.done) {
            MSG message{};
            const BOOL got = NextMessage(message);
            if (got == 0) {
                // The quit message ends the box and stays for the loop outside.
                PostQuit(static_cast<int>(message.wParam));
                result = 0;
                break;
            }
            if (got < 0) {
                result = 0;
                break;
            }
            Dispatch(message);
        }
        Destroy(box.window);
    }
    std::erase(Boxes(), &box);
    return result;
}

std::vector<OpenBox> OpenMessageBoxes() {
    std::vector<OpenBox> open;
    for (const Box* box : Boxes()) {
        if (box->done) continue;
        open.push_back(
            OpenBox{box->window, box->text, box->caption, box->type, box->Text(), box->Button()});
    }
    return open;
}

}  // namespace standin
