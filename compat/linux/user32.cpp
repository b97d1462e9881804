// USER32 of the stand-in: each call is recorded in the trace and carried out by the window
// system, the message box or the host.
#include <algorithm>
#include <cstdint>

#include "host.h"
#include "icons.h"
#include "message_box.h"
#include "sound.h"
#include "trace.h"
#include "win32_api.h"
#include "window_system.h"

using namespace standin;

namespace {

// Gives the trace's name for a message number. Every traced message call in this file uses it for
// its message argument.
std::string MessageArg(UINT message) {
    return trace::MessageName(message);
}

// The background-erase message carries a device context in wParam.
std::string WParamArg(UINT message, WPARAM wParam) {
    // When tracing is off, no text is built and trace::Call gets an empty string, so message calls
    // pay nothing for the formatting.
    if (!trace::Enabled()) return {};
    // Here wParam is a device context, so it is printed as a handle label instead of a raw number.
    if (message == WM_ERASEBKGND) return trace::Label(reinterpret_cast<void*>(wParam));
    // Every other wParam is printed as an unsigned decimal.
    return std::to_string(wParam);
}

}  // namespace

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    // The class name is traced before any check, so rejected calls appear in the trace too; a
    // missing structure or name reads "null".
    trace::Call("RegisterClassExA", windowClass != nullptr && windowClass->lpszClassName
                                        ? trace::Quoted(windowClass->lpszClassName)
                                        : std::string("null"));
    // A null structure gives 0. Otherwise RegisterClass rejects a wrong cbSize, a null or empty
    // name, a null procedure or a name already registered in any letter case, and hands out atoms
    // counting up from 0xC000.
    if (windowClass == nullptr) return 0;
    return RegisterClass(*windowClass);
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    // The slot lets the handle be written into this same trace record once CreateWindow has
    // returned.
    const std::size_t slot =
        trace::Call("CreateWindowExA", trace::Named(trace::Names::ExtendedStyle, exStyle),
                    className, windowName, trace::Named(trace::Names::WindowStyle, style), x, y,
                    width, height, parent, menu, instance, param);
    // A null class name returns null before the window system is reached; parent and menu are
    // traced but never passed on.
    if (className == nullptr) return nullptr;
    // A null title becomes "". The "hwnd" kind marks the window as made by the program, so the
    // first such window gets the fixed trace label "hwnd". The result is null for an unknown
    // class, a host refusal, a WM_NCCREATE returning 0 or a WM_CREATE returning -1.
    return trace::Result(slot, CreateWindow(exStyle, className, windowName ? windowName : "", style,
                                            x, y, width, height, instance, param, "hwnd"));
}

UINT WINAPI RegisterWindowMessageA(LPCSTR name) {
    trace::Call("RegisterWindowMessageA", name);
    // A null or empty name gives 0. Names match without regard to case, so "Foo" and "FOO" give
    // the same number; once 0xC000 to 0xFFFF are used up the result is 0.
    if (name == nullptr) return 0;
    return RegisterMessage(name);
}

BOOL WINAPI ShowWindow(HWND window, int showCommand) {
    trace::Call("ShowWindow", window, trace::Named(trace::Names::ShowCommand, showCommand));
    // Returns whether the window was visible before, not whether the call worked. Any command
    // other than SW_HIDE shows, and an unchanged state sends no message.
    return Show(window, showCommand) ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND window) {
    trace::Call("UpdateWindow", window);
    // Sends WM_PAINT straight to the procedure, outside the queue, but only while the window is
    // visible and has a pending update; otherwise TRUE comes back without painting.
    Window* found = FindWindow(window);
    if (found == nullptr) return FALSE;
    PaintNow(*found);
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND window) {
    trace::Call("DestroyWindow", window);
    // FALSE for an unknown window or one already being destroyed, so a destroy handler that calls
    // DestroyWindow again does not recurse.
    return Destroy(window) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
    trace::Call("GetMessageA", window, filterMin, filterMax);
    // Only the unfiltered form is supported: that is the form a message loop uses.
    if (message == nullptr) return -1;
    MSG next{};
    const BOOL result = NextMessage(next);
    // The caller's MSG is written only for TRUE and FALSE; on -1 (the host's wait failed) it is
    // left as it was. FALSE comes with WM_QUIT carrying the PostQuitMessage code in wParam.
    if (result >= 0) *message = next;
    return result;
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    trace::Call("TranslateMessage", message ? MessageArg(message->message) : "null");
    // No character messages: nothing in the program reads WM_CHAR.
    if (message == nullptr) return FALSE;
    // TRUE for plain and system key-down messages and FALSE for all others, yet nothing is posted
    // either way.
    return message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    // A null message returns 0 before tracing, unlike the other calls here, which trace first.
    if (message == nullptr) return 0;
    trace::Call("DispatchMessageA", message->hwnd, MessageArg(message->message),
                WParamArg(message->message, message->wParam), message->lParam);
    // The dispatch watches run around the procedure. A message queued for a window destroyed since
    // then returns 0.
    return Dispatch(*message);
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    trace::Call("SendMessageA", window, MessageArg(message), WParamArg(message, wParam), lParam);
    // Calls the procedure at once, with no queue and no dispatch watches; an unknown window gives
    // 0.
    return Send(window, message, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    trace::Call("DefWindowProcA", window, MessageArg(message), WParamArg(message, wParam), lParam);
    // Messages that DefaultProcedure does not handle return 0, and so does an unknown window.
    return DefaultProcedure(window, message, wParam, lParam);
}

VOID WINAPI PostQuitMessage(int exitCode) {
    trace::Call("PostQuitMessage", exitCode);
    // Only sets a flag. GetMessageA hands out WM_QUIT after every queued message has been
    // delivered, but before any paint or timer.
    PostQuit(exitCode);
}

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    trace::Call("InvalidateRect", window, trace::Rect(rect), erase);
    // A null rect invalidates the whole client area, and a given rect is clipped to it. An area
    // that ends up empty is ignored, yet TRUE is still returned. Repeated calls merge into one
    // bounding rectangle, and an erase request stays set until the next paint.
    Window* found = FindWindow(window);
    if (found == nullptr) return FALSE;
    Invalidate(*found, rect, erase != FALSE);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    const std::size_t slot = trace::Call("BeginPaint", window);
    Window* found = FindWindow(window);
    // An unknown window or a null paint returns null and leaves the pending update untouched.
    if (found == nullptr || paint == nullptr) return nullptr;
    // StartPaint takes the pending update and erase flag, clears them and fills the PAINTSTRUCT;
    // when an erase was due it sends WM_ERASEBKGND before returning.
    return trace::Result(slot, StartPaint(*found, *paint));
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    trace::Call("EndPaint", window);
    Window* found = FindWindow(window);
    if (found == nullptr || paint == nullptr) return FALSE;
    // Releases the context and asks the host to show the painted rectangle; an empty rcPaint is
    // flushed but not presented.
    FinishPaint(*found, *paint);
    return TRUE;
}

// Timers always reach the window procedure: the program never hands over a timer procedure.
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR timerId, UINT elapse, TIMERPROC) {
    // The timer procedure argument is ignored. A period below 10 ms becomes 10 ms, and reusing a
    // window and id pair restarts that timer instead of adding a second one.
    trace::Call("SetTimer", window, timerId, elapse);
    // An unknown window gives 0 and starts nothing.
    if (FindWindow(window) == nullptr) return 0;
    return StartTimer(window, timerId, elapse);
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR timerId) {
    trace::Call("KillTimer", window, timerId);
    // FALSE when no timer with this window and id exists.
    return StopTimer(window, timerId) ? TRUE : FALSE;
}

HWND WINAPI SetCapture(HWND window) {
    trace::Call("SetCapture", window);
    // For an unknown or null window the capture is left as it is and its current holder is
    // returned.
    if (FindWindow(window) == nullptr) return CaptureWindow();
    // Returns the previous holder. If that holder is a different window, it receives
    // WM_CAPTURECHANGED with the new handle in lParam.
    return SetCaptureWindow(window);
}

BOOL WINAPI ReleaseCapture() {
    trace::Call("ReleaseCapture");
    // Always TRUE, even when nothing held capture; a former holder receives WM_CAPTURECHANGED with
    // lParam 0.
    SetCaptureWindow(nullptr);
    return TRUE;
}

BOOL WINAPI SetForegroundWindow(HWND window) {
    trace::Call("SetForegroundWindow", window);
    Window* found = FindWindow(window);
    if (found == nullptr) return FALSE;
    // The host must raise the window first. Only then does it go to the top of the stacking order
    // that FindWindowA reads, so a refusal leaves the order alone.
    if (!CurrentHost().Raise(*found)) return FALSE;
    BringToTop(*found);
    return TRUE;
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    const std::size_t slot = trace::Call("FindWindowA", className, windowName);
    // An atom in place of the class name would be a number below 0x10000.
    if (reinterpret_cast<std::uintptr_t>(className) > 0 &&
        reinterpret_cast<std::uintptr_t>(className) <= 0xFFFF) {
        // Atoms are not looked up, so such a call simply finds nothing.
        return nullptr;
    }
    // A null class name or title matches anything. Class names compare without regard to case and
    // titles exactly. Among several matches the most recently raised or created wins, and windows
    // being destroyed are skipped.
    Window* found = TopWindowNamed(className, windowName);
    return trace::Result(slot, found != nullptr ? found->handle : nullptr);
}

HWND WINAPI SetActiveWindow(HWND window) {
    trace::Call("SetActiveWindow", window);
    // One thread, one top-level window that matters: it is already the active one.
    if (FindWindow(window) == nullptr) return nullptr;
    // Returns the window itself as the previously active one; an unknown window gives null.
    return window;
}

UINT WINAPI SendInput(UINT count, LPINPUT inputs, int inputSize) {
    // The trace text is built before any check, e.g. a key press of VK_RETURN reads
    // {1,vk=13,flags=...}; non-keyboard entries show only their type.
    std::string records;
    // Null inputs leave the list empty, so the trace shows "[]" whatever count says.
    for (UINT i = 0; inputs != nullptr && i < count; ++i) {
        if (i > 0) records += ',';
        records += '{';
        records += std::to_string(inputs[i].type);
        if (inputs[i].type == INPUT_KEYBOARD) {
            records += std::string(",vk=") + std::to_string(inputs[i].ki.wVk) +
                       ",flags=" + trace::Named(trace::Names::KeyEvent, inputs[i].ki.dwFlags);
        }
        records += "}";
    }
    trace::Call("SendInput", count, std::string("[") + records + "]", inputSize);
    // Null inputs, or a size other than this build's sizeof(INPUT), return 0 without injecting
    // anything; otherwise the host's count is the result.
    if (inputs == nullptr || inputSize != static_cast<int>(sizeof(INPUT))) return 0;
    return CurrentHost().SynthesizeKeys(inputs, count);
}

BOOL WINAPI FlashWindowEx(PFLASHWINFO flashInfo) {
    // A null structure returns FALSE before anything is traced.
    if (flashInfo == nullptr) return FALSE;
    trace::Call("FlashWindowEx", std::string("{") + std::to_string(flashInfo->cbSize) + "," +
                                     trace::Label(flashInfo->hwnd) + "," +
                                     trace::Named(trace::Names::Flash, flashInfo->dwFlags) + "," +
                                     std::to_string(flashInfo->uCount) + "," +
                                     std::to_string(flashInfo->dwTimeout) + "}");
    Window* found = FindWindow(flashInfo->hwnd);
    // An unknown window or a wrong cbSize returns FALSE and changes nothing.
    if (found == nullptr || flashInfo->cbSize != sizeof(FLASHWINFO)) return FALSE;
    // There is no caption to flash apart from the taskbar entry, so either flag flashes that.
    if ((flashInfo->dwFlags & FLASHW_ALL) == 0) {
        CurrentHost().StopFlashing(*found);
    } else {
        CurrentHost().Flash(*found, flashInfo->uCount, flashInfo->dwTimeout);
    }
    // The result is FALSE on every path, whether flashing started or stopped.
    return FALSE;
}

BOOL WINAPI MessageBeep(UINT type) {
    trace::Call("MessageBeep", type);
    // The type is only traced: every kind plays the same simple beep.
    sound::PlaySimpleBeep();
    return TRUE;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    trace::Call("MessageBoxA", owner, text, caption,
                trace::Named(trace::Names::MessageBoxType, type));
    // A null caption becomes "Error" and null text becomes ""; the owner is only traced.
    // RunMessageBox's result is returned as is.
    return RunMessageBox(text ? text : "", caption ? caption : "Error", type);
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    trace::Call("LoadIconA", instance, iconName);
    // Only the program's own icons, by number: the stand-in has none of the platform's stock
    // icons (a null instance) and the program names none of its resources by string.
    const auto id = reinterpret_cast<std::uintptr_t>(iconName);
    // An id of 0 or above 0xFFFF is a real string pointer, which MAKEINTRESOURCEA never produces.
    // E.g. MAKEINTRESOURCEA(101) is the pointer value 101 and loads icon 101; a null instance
    // gives null.
    if (instance == nullptr || id == 0 || id > 0xFFFF) return nullptr;
    return ProgramIcon(static_cast<unsigned>(id));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    trace::Call("LoadCursorA", instance, cursorName);
    // Each call returns a fresh handle from the counter that windows use too, whatever name is
    // given; no cursor is looked up.
    return reinterpret_cast<HCURSOR>(NewHandle());
}
