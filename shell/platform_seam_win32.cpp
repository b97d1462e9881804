// The countdown core's platform calls, defined over Win32.
#include "countdown.h"
#include "expiry_alert.h"
#include "input_rules.h"
#include "taskbar_progress.h"
#include "timer_window.h"
#include "win32.h"

// The core is kept free of platform headers, so it spells these numbers itself; here, where the
// headers are in reach, each build checks them against the platform's own.
static_assert(key::Return == VK_RETURN);
static_assert(key::Escape == VK_ESCAPE);
static_assert(key::Space == VK_SPACE);
static_assert(key::PageUp == VK_PRIOR);
static_assert(key::PageDown == VK_NEXT);
static_assert(key::Up == VK_UP);
static_assert(key::Down == VK_DOWN);
static_assert(key::F1 == VK_F1);
static_assert(LeftButtonFlag == MK_LBUTTON);
static_assert(platform::CloseMessage == WM_CLOSE);
static_assert(platform::ProgressNormal == TBPF_NORMAL);
static_assert(platform::ProgressPaused == TBPF_PAUSED);

namespace {

// Every call below reaches Win32 through this one static_cast, so the core's handle type and HWND
// meet only here.
HWND AsWindow(WindowHandle window) {
    return static_cast<HWND>(window);
}

}  // namespace

namespace platform {

std::uint32_t timeGetTime() {
    return ::timeGetTime();
}

// The null callback makes Windows post WM_TIMER to `window`, where TimerWindowProc calls
// RefreshCountdown. Under Win32, a second call with the same window and id replaces the running
// timer rather than adding one.
void SetTimer(WindowHandle window, std::uintptr_t timerId, std::uint32_t periodMs) {
    ::SetTimer(AsWindow(window), timerId, periodMs, nullptr);
}

void KillTimer(WindowHandle window, std::uintptr_t timerId) {
    ::KillTimer(AsWindow(window), timerId);
}

// The core passes the rectangle untyped. Null invalidates the whole client area, and `erase`
// decides whether the background is erased before the paint.
void InvalidateRect(WindowHandle window, const void* rect, bool erase) {
    ::InvalidateRect(AsWindow(window), static_cast<const RECT*>(rect), erase ? TRUE : FALSE);
}

void UpdateWindow(WindowHandle window) {
    ::UpdateWindow(AsWindow(window));
}

void SetCapture(WindowHandle window) {
    ::SetCapture(AsWindow(window));
}

void ReleaseCapture() {
    ::ReleaseCapture();
}

// Synchronous: the target's procedure has handled the message when this returns. For the timer
// window, platform::CloseMessage sent here has already destroyed it.
void SendMessageA(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                  std::intptr_t lParam) {
    ::SendMessageA(AsWindow(window), message, static_cast<WPARAM>(wParam),
                   static_cast<LPARAM>(lParam));
}

// Qualified with :: because an unqualified call here would find platform::ShowAboutBox itself and
// recurse.
void ShowAboutBox() {
    ::ShowAboutBox();
}

bool HoldsTaskbarProgress() {
    return taskbarProgress.Holds();
}

// taskbarList is used without a check, so callers must first see HoldsTaskbarProgress return true.
void SetProgressValue(WindowHandle window, std::uint64_t completed, std::uint64_t total) {
    taskbarProgress.taskbarList->SetProgressValue(AsWindow(window), completed, total);
}

void SetProgressState(WindowHandle window, int state) {
    taskbarProgress.taskbarList->SetProgressState(AsWindow(window), static_cast<TBPFLAG>(state));
}

void RaiseExpiryAlert(WindowHandle window) {
    ::RaiseExpiryAlert(AsWindow(window));
}

}  // namespace platform
