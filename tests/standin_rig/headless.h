// The stand-in without a display, for tests: a tick source that moves only when told or when the
// program waits, input injected as messages, a trace of the Win32 calls made, the painted client
// area as pixels, and counters of what the desktop would have shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "message_box.h"
#include "win32_api.h"

struct _XDisplay;

namespace headless {

struct Options {
    // Initial value of the 64-bit clock that timeGetTime reports the low 32 bits of.
    std::uint64_t startTick = 0;
    // Hand out recording taskbar objects instead of failing their creation.
    bool taskbar = false;
    // Announce a taskbar button with the registered "TaskbarButtonCreated" message each time a
    // window is shown, as a desktop with a taskbar does.
    bool taskbarButtons = false;
    // The display cannot make this many windows, the first ones asked for; their creation fails.
    int refusedWindows = 0;
    // The desktop keeps the focus where it is: raising a window to the foreground fails.
    bool refuseForeground = false;
    // The desktop's scale, device pixels per program pixel, as the display host reads it.
    double scale = 1;
    // Keeps each window's pixels on this X display, as the display host does (cairo's Xlib
    // surface on a pixmap); ClientPixels reads them back from there. It must stay open until the
    // next Reset.
    _XDisplay* server = nullptr;
};

// Switches to the headless host and forgets every window, class, message, timer, GDI object,
// scripted action and trace entry.
void Reset(const Options& options = {});

// Time. When the program waits for a message and nothing is due, the clock jumps to the next
// timer or scripted action; with no scripted action left the waiting loop gives up (GetMessageA
// returns -1), so a run ends when its script does.
std::uint64_t Now();
void Advance(std::uint32_t ms);
void At(std::uint64_t tick, std::function<void()> action);
bool Exhausted();
// Every time the message loop found nothing to do and went to sleep: the tick it asked to be woken
// at, or none when only input could wake it.
std::vector<std::optional<std::uint64_t>> Waits();
// Drops that record, which otherwise grows with every wait, for a long run.
void ForgetWaits();

// The desktop's taskbar goes away: from now on taskbar objects cannot be created.
void WithdrawTaskbar();

// The oldest live window the program created (labelled "hwnd" in the trace), or null.
HWND MainWindow();
UINT RegisteredMessage(const std::string& name);

// Input, posted to the window as the desktop would.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void KeyDown(HWND window, WPARAM key, bool repeat = false);
void KeyUp(HWND window, WPARAM key);
void Key(HWND window, WPARAM key);
// Alt held with the key: WM_SYSKEYDOWN, then WM_SYSKEYUP.
void AltKey(HWND window, WPARAM key);
void Move(HWND window, int x, int y, bool leftHeld);
void Click(HWND window, int x, int y);
void DoubleClick(HWND window, int x, int y);
void Wheel(HWND window, int delta);
// The caption's close box.
void CloseBox(HWND window);
// The desktop takes the pointer capture from the window (it was minimised, say), as the display
// host reports a lost pointer grab.
void LoseCapture(HWND window);

// Straight to the window procedure, without a trace entry.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

std::vector<standin::OpenBox> MessageBoxes();
// Presses OK on the newest open box.
void PressOk();
// Whether the window exists and is shown.
bool Shown(HWND window);

std::vector<std::string> TakeTrace();
// Tracing is on after Reset; a benchmark turns it off to see what the program itself costs.
void SetTracing(bool on);

struct Frame {
    int width = 0;
    int height = 0;
    // 0xAARRGGBB, row by row; pixels kept on an X display, which has no alpha, read as opaque.
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
// The client area's pixels as last painted: its device pixels, so at a scale other than 1 the
// frame is that many times wider and taller than the client area the program knows.
Frame ClientPixels(HWND window);

int LiveGdiObjects();
int RefusedDeletes();

struct DesktopCounts {
    int raised = 0;
    int flashes = 0;
    UINT lastFlashCount = 0;
    DWORD lastFlashInterval = 0;
    int displayWakes = 0;
};
DesktopCounts Desktop();

// Calls `before` as each message that a loop dispatches is handed to its window, and `after` when
// its handling has ended (nested loops included), until the next Reset.
void WatchDispatch(std::function<void(const MSG&)> before, std::function<void(const MSG&)> after);

// Waits until the player has played every queued tone and ended, so that a disk-audio file is
// complete; false when it had not ended after ten seconds.
bool FinishSound();

}  // namespace headless
