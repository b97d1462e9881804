// Choosing the windows' visual (see visual.h).
#include "x11/visual.h"

namespace standin::x11 {

namespace {

// Depths whose true-colour pixels cairo's Xlib surface draws with the server's Render formats.
bool Drawable(const XVisualInfo& visual) {
    return visual.c_class == TrueColor &&
           (visual.depth == 15 || visual.depth == 16 || visual.depth == 24 || visual.depth == 30);
}

}  // namespace

bool ChooseVisual(Display* display, int screen, XVisualInfo& chosen) {
    // Where there is one, the pixels are cairo's own, 32 bits with red in 0xFF0000, and nothing
    // is converted on the way.
    if (XMatchVisualInfo(display, screen, 24, TrueColor, &chosen) != 0 &&
        chosen.red_mask == 0xFF0000 && chosen.green_mask == 0xFF00 && chosen.blue_mask == 0xFF) {
        return true;
    }
    // DirectColor is left out: its colormap would have to be filled with ramps first.
    XVisualInfo wanted{};
    wanted.screen = screen;
    wanted.c_class = TrueColor;
    int count = 0;
    XVisualInfo* visuals =
        XGetVisualInfo(display, VisualScreenMask | VisualClassMask, &wanted, &count);
    const VisualID preferred = XVisualIDFromVisual(DefaultVisual(display, screen));
    const XVisualInfo* best = nullptr;
    for (int i = 0; i < count; ++i) {
        const XVisualInfo& visual = visuals[i];
        if (!Drawable(visual)) continue;
        if (visual.visualid == preferred) {
            best = &visual;
            break;
        }
        if (best == nullptr || visual.depth > best->depth) best = &visual;
    }
    if (best != nullptr) chosen = *best;
    if (visuals != nullptr) XFree(visuals);
    return best != nullptr;
}

}  // namespace standin::x11
