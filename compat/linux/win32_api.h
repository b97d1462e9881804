// Our stand-in for the Win32 subset that Ovenbell calls, declared with the platform's names, types
// and values; compat/linux/*.cpp implement it over Xlib and cairo.
//
// Provided, with the platform's semantics as far as the program can tell:
// - USER32: window classes and windows (RegisterClassExA, CreateWindowExA, ShowWindow,
//   UpdateWindow, DestroyWindow, DefWindowProcA with its close, Alt+F4, erase and monitor-power
//   handling), the message queue (GetMessageA, TranslateMessage, DispatchMessageA, SendMessageA,
//   PostQuitMessage, RegisterWindowMessageA), painting (BeginPaint, EndPaint, InvalidateRect),
//   window timers that fire only when the queue is empty and keep their phase, pointer capture,
//   SetForegroundWindow, SetActiveWindow, FindWindowA (top-level windows, in stacking order),
//   SendInput (keyboard only), FlashWindowEx, MessageBeep, MessageBoxA (our own box of the
//   dialog class, with a nested loop), LoadIconA (the program's own icons) and LoadCursorA.
// - GDI32: pens, brushes and fonts with GDI's selection and deletion rules, Rectangle, MoveToEx,
//   LineTo, Arc, Pie, TextOutA, SetTextColor, SetBkMode, SetTextAlign.
// - KERNEL32 and WINMM: GetModuleHandleA, Beep, timeGetTime.
// - COM: CoInitializeEx, and CoCreateInstance of the taskbar object (ITaskbarList3), which only a
//   desktop that offers progress on a launcher makes.
//
// Left out on purpose, because the program does not use it: the wide-character (W) calls,
// character messages (TranslateMessage makes no WM_CHAR), timer procedures, message filters in
// GetMessageA, drawing outside WM_PAINT (GetDC), update regions other than their bounding
// rectangle, resources other than icons, any COM class but the taskbar list, other threads, and
// display scaling awareness (the program always sees 96 dpi).
#pragma once

#include "win32_com.h"
#include "win32_gdi.h"
#include "win32_system.h"
#include "win32_types.h"
#include "win32_user.h"
