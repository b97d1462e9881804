// The stand-in's window manager: classes, windows, the message queue, window timers and update
// rectangles, with the untraced operations that the public USER32 calls and the message box share.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "handles.h"
#include "win32_api.h"

namespace standin {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HBRUSH background = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
};

struct Window {
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() {
        if (context != nullptr) cairo_destroy(context);
        if (surface != nullptr) cairo_surface_destroy(surface);
    }

    HWND handle = nullptr;
    WindowClass windowClass;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    // Screen position asked for at creation (CW_USEDEFAULT: the host chooses).
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int outerWidth = 0;
    int outerHeight = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    bool visible = false;
    bool destroying = false;
    // Made by the program (CreateWindowExA), not by the stand-in itself (a message box).
    bool byProgram = false;
    // Its place in the stacking order as the program changed it: the highest, created or brought
    // to the front last, is on top.
    std::uint64_t stacked = 0;
    // Bounding rectangle of what needs painting; the platform keeps a region, we keep its bounds.
    std::optional<RECT> update;
    bool eraseDue = false;
    // Device pixels per program pixel, the host's scale when the window was made.
    double scale = 1;
    // The client area's pixels, kept between paints: `scale` times larger each way than the
    // client area, drawn on through cairo's device scale. An image in memory (what the headless
    // tests read), or on the X server, where the display host keeps them.
    cairo_surface_t* surface = nullptr;
    // The drawing context on `surface` that each paint's DC is handed, kept from paint to paint:
    // making one a frame costs more than the frame's drawing.
    cairo_t* context = nullptr;
    // Owned by the host.
    void* native = nullptr;
    // Counts the host's news of the window's place on the screen (a move or a new size), so
    // that whoever follows it can tell it has changed since it last looked.
    std::uint32_t placeChanges = 0;
};

// The device pixels that `logical` program pixels reach to at `scale`: those whose centres lie
// before logical * scale, as cairo picks the pixels of an aliased fill or clip (halves round down).
inline int DevicePixels(int logical, double scale) {
    return static_cast<int>(std::ceil(logical * scale - 0.5));
}

// A creation position that asks the host to centre the window on the screen.
inline constexpr int CentredOnScreen = 0x2FFF0000;

// Frame sizes of a captioned window with a client edge, as the reference desktop draws them.
inline constexpr int FrameWidth = 3;
inline constexpr int CaptionHeight = 19;
inline constexpr int ClientEdgeWidth = 2;
int NonClientWidth(DWORD style, DWORD exStyle);
int NonClientHeight(DWORD style, DWORD exStyle);

Window* FindWindow(HWND handle);
// Every live window, oldest first.
std::vector<Window*> AllWindows();

// Puts the window on top of the stacking order (it has been brought to the front).
void BringToTop(Window& window);
// The topmost live window in the stacking order whose class name (in any case) and title match,
// each where given; null if none.
Window* TopWindowNamed(const char* className, const char* title);

ATOM RegisterClass(const WNDCLASSEXA& windowClass);
bool ClassExists(const std::string& name);
HWND CreateWindow(DWORD exStyle, const std::string& className, const std::string& title,
                  DWORD style, int x, int y, int width, int height, HINSTANCE instance,
                  LPVOID param, const std::string& labelKind);
bool Destroy(HWND handle);
bool Show(HWND handle, int showCommand);
// A taskbar offered late: the windows already shown are told of their buttons, as Show tells those
// shown later.
void AnnounceTaskbarButtons();
UINT RegisterMessage(const std::string& name);

LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
void Post(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuit(int exitCode);
// The heart of GetMessageA: 1 for a message, 0 for the quit message, -1 when no message can come.
BOOL NextMessage(MSG& message);
LRESULT Dispatch(const MSG& message);
// For tests: `before` sees every dispatched message as it is handed to its window, `after` once
// its handling has ended. ResetWindowSystem forgets them.
using DispatchWatch = std::function<void(const MSG&)>;
void WatchDispatch(DispatchWatch before, DispatchWatch after);
LRESULT DefaultProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

void Invalidate(Window& window, const RECT* rect, bool erase);
// Sends WM_PAINT at once when something is due.
void PaintNow(Window& window);
HDC StartPaint(Window& window, PAINTSTRUCT& paint);
void FinishPaint(Window& window, const PAINTSTRUCT& paint);

UINT_PTR StartTimer(HWND handle, UINT_PTR id, UINT periodMs);
bool StopTimer(HWND handle, UINT_PTR id);

HWND CaptureWindow();
// Gives the capture to `handle` (null: to no window) and tells the window that loses it with
// WM_CAPTURECHANGED, as the platform does; returns the window that held it.
HWND SetCaptureWindow(HWND handle);
// The host took the capture away from `handle` (its window was unmapped, its pointer grab ended):
// the window is told as if it had been released.
void CaptureLost(HWND handle);

std::uint64_t NowMs();
DWORD TickCount();

// Forgets every class, window, message, timer and registered message (tests start afresh).
void ResetWindowSystem();

}  // namespace standin
