// Keys, buttons, the wheel, pointer motion and the end of pointer grabs, posted as the platform's
// messages through the window system's input rules, at points in the program's pixels.
#include "x11/input.h"

#include <X11/keysym.h>

#include "window_input.h"
#include "x11/keys.h"

namespace standin::x11 {

namespace {

constexpr int WheelUpButton = 4;
constexpr int WheelDownButton = 5;

unsigned ButtonMask(unsigned button) {
    switch (button) {
        case Button1:
            return Button1Mask;
        case Button2:
            return Button2Mask;
        case Button3:
            return Button3Mask;
        default:
            return 0;
    }
}

WPARAM MouseKeys(unsigned state) {
    WPARAM keys = 0;
    if ((state & Button1Mask) != 0) keys |= MK_LBUTTON;
    if ((state & Button3Mask) != 0) keys |= MK_RBUTTON;
    if ((state & Button2Mask) != 0) keys |= MK_MBUTTON;
    if ((state & ShiftMask) != 0) keys |= MK_SHIFT;
    if ((state & ControlMask) != 0) keys |= MK_CONTROL;
    return keys;
}

// A point of the X window, whose client area lies inside the edge we draw, as a client point in
// the program's pixels: the platform hands an unaware program its own pixels, so a drag of two
// device pixels at scale 2 moves one, and the double-click distance counts the program's pixels.
POINT ClientPoint(const Window& window, int x, int y) {
    const int edge = EdgeWidth(window);
    return POINT{ProgramPixel(x - edge, window.scale), ProgramPixel(y - edge, window.scale)};
}

}  // namespace

bool Input::Translate(Window& window, XEvent& event) {
    const HWND handle = window.handle;
    switch (event.type) {
        case UnmapNotify:
            // Minimised or hidden by the desktop: the pointer grab has ended with it.
            CaptureLost(handle);
            return true;
        case EnterNotify:
        case LeaveNotify:
            // The server ended the grab (the window became unviewable, say), not we.
            if (event.xcrossing.mode == NotifyUngrab && event.xcrossing.serial >= grabSerial_) {
                CaptureLost(handle);
            }
            return true;
        case FocusOut:
            // Keys released elsewhere never tell us so.
            held_.clear();
            return true;
        case KeyPress:
        case KeyRelease:
            lastEventTime_ = event.xkey.time;
            TranslateKey(handle, event.xkey);
            return true;
        case MotionNotify: {
            const POINT at = ClientPoint(window, event.xmotion.x, event.xmotion.y);
            Post(handle, WM_MOUSEMOVE, MouseKeys(event.xmotion.state), PointParam(at.x, at.y));
            return true;
        }
        case ButtonPress:
        case ButtonRelease:
            lastEventTime_ = event.xbutton.time;
            TranslateButton(window, event.xbutton);
            return true;
        default:
            return false;
    }
}

void Input::TranslateKey(HWND handle, XKeyEvent& event) {
    KeySym symbol = XLookupKeysym(&event, 0);
    // With Num Lock on, the keypad's digits are digits.
    if ((event.state & Mod2Mask) != 0 && symbol >= XK_KP_Home && symbol <= XK_KP_Delete) {
        const KeySym shifted = XLookupKeysym(&event, 1);
        if (shifted != NoSymbol) symbol = shifted;
    }
    const WPARAM key = VirtualKeyOf(symbol);
    if (key == 0) return;
    const bool down = event.type == KeyPress;
    const bool wasDown = held_.count(event.keycode) != 0;
    if (down) {
        held_.insert(event.keycode);
    } else {
        held_.erase(event.keycode);
    }
    // X key codes are the kernel's codes plus 8, which are the platform's scan codes.
    const unsigned scanCode = event.keycode >= 8 ? event.keycode - 8 : 0;
    PostKey(handle, key, down, wasDown, (event.state & Mod1Mask) != 0, scanCode);
}

void Input::TranslateButton(const Window& window, const XButtonEvent& event) {
    const bool down = event.type == ButtonPress;
    if (event.button == WheelUpButton || event.button == WheelDownButton) {
        if (!down) return;
        const auto delta =
            static_cast<short>(event.button == WheelUpButton ? WHEEL_DELTA : -WHEEL_DELTA);
        // The wheel message carries screen coordinates, in the program's pixels too.
        Post(window.handle, WM_MOUSEWHEEL,
             MAKEWPARAM(static_cast<WORD>(MouseKeys(event.state)), static_cast<WORD>(delta)),
             PointParam(ProgramPixel(event.x_root, window.scale),
                        ProgramPixel(event.y_root, window.scale)));
        return;
    }
    // The state is from before the event; the platform's is from after it.
    const unsigned mask = ButtonMask(event.button);
    const unsigned state = down ? event.state | mask : event.state & ~mask;
    MouseButton which = MouseButton::Left;
    switch (event.button) {
        case Button1:
            break;
        case Button3:
            which = MouseButton::Right;
            break;
        case Button2:
            which = MouseButton::Middle;
            break;
        default:
            return;
    }
    const POINT at = ClientPoint(window, event.x, event.y);
    PostButton(window.handle, which, down, at.x, at.y, MouseKeys(state),
               static_cast<DWORD>(event.time));
}

}  // namespace standin::x11
