// The input rules the platform applies in the system: system keys, the key lParam's layout and
// the double-click.
#include "window_input.h"

#include <cstdlib>

#include "window_system.h"

namespace standin {

namespace {

struct Click {
    HWND window = nullptr;
    MouseButton button = MouseButton::Left;
    int x = 0;
    int y = 0;
    DWORD timeMs = 0;
    bool wasDouble = false;
};

// No click yet: no window matches.
Click lastClick;
DoubleClickRule doubleClickRule;

bool WantsDoubleClicks(HWND window) {
    const Window* found = FindWindow(window);
    return found != nullptr && (found->windowClass.style & CS_DBLCLKS) != 0;
}

UINT ButtonMessage(MouseButton button, bool down, bool doubleClick) {
    switch (button) {
        case MouseButton::Left:
            return down ? (doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
        case MouseButton::Right:
            return down ? (doubleClick ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
        case MouseButton::Middle:
            return down ? (doubleClick ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
    }
    return 0;
}

}  // namespace

LPARAM PointParam(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                      static_cast<WORD>(static_cast<short>(y)));
}

void PostKey(HWND window, WPARAM key, bool down, bool wasDown, bool altHeld, unsigned scanCode) {
    const bool alt = altHeld || key == VK_MENU;
    // Bits: repeat count 1, scan code, Alt held (29), key was down before (30), released (31).
    LPARAM lParam = 1 | (static_cast<LPARAM>(scanCode & 0xFF) << 16);
    if (alt) lParam |= LPARAM{1} << 29;
    if (!down || wasDown) lParam |= LPARAM{1} << 30;
    if (!down) lParam |= LPARAM{1} << 31;
    const bool system = alt || key == VK_F10;
    const UINT message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Post(window, message, key, lParam);
}

void PostButton(HWND window, MouseButton button, bool down, int x, int y, WPARAM keys,
                DWORD timeMs) {
    bool doubleClick = false;
    if (down) {
        // The second click of a pair is the double-click; a third starts a new pair.
        doubleClick = WantsDoubleClicks(window) && !lastClick.wasDouble &&
                      window == lastClick.window && button == lastClick.button &&
                      static_cast<DWORD>(timeMs - lastClick.timeMs) <= doubleClickRule.ms &&
                      std::abs(x - lastClick.x) <= doubleClickRule.radius &&
                      std::abs(y - lastClick.y) <= doubleClickRule.radius;
        lastClick = Click{window, button, x, y, timeMs, doubleClick};
    }
    Post(window, ButtonMessage(button, down, doubleClick), keys, PointParam(x, y));
}

void SetDoubleClickRule(const DoubleClickRule& rule) {
    doubleClickRule = rule;
}

void ForgetClicks() {
    lastClick = Click{};
}

}  // namespace standin
