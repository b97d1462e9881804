// The input rules that the platform applies in the system rather than in a window's procedure:
// which key messages are system keys, the key message's lParam, and when a second click is a
// double-click. Every host posts its input through these, so headless tests reach the rules too.
#pragma once

#include <cstdint>

#include "win32_api.h"

namespace standin {

// The platform's double-click: the same button again within the time and distance the user set
// (the system's 500 ms and 2 pixels unless the desktop says otherwise), on a window whose class
// asks for double-clicks.
struct DoubleClickRule {
    DWORD ms = 500;
    int radius = 2;
};

// The user's setting, for the clicks that follow.
void SetDoubleClickRule(const DoubleClickRule& rule);

// A client or screen point as mouse messages carry it: signed 16-bit x and y.
LPARAM PointParam(int x, int y);

// A key pressed or released. `altHeld`: the Alt modifier was down. With Alt (or the key is Alt
// itself, or F10) the message is WM_SYSKEYDOWN / WM_SYSKEYUP.
void PostKey(HWND window, WPARAM key, bool down, bool wasDown, bool altHeld, unsigned scanCode);

enum class MouseButton { Left, Right, Middle };
// A button pressed or released at a client point, `keys` being the MK_ state after the event and
// `timeMs` the event's time on the host's input clock (wrapping at 32 bits).
void PostButton(HWND window, MouseButton button, bool down, int x, int y, WPARAM keys,
                DWORD timeMs);

// Forgets the last click (tests start afresh).
void ForgetClicks();

}  // namespace standin
