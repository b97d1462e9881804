// The stand-in's window manager: classes, windows, the message queue, window timers and update
// rectangles. One thread, as in the program: nothing here is locked.
#include "window_system.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <memory>

#include "gdi_objects.h"
#include "host.h"
#include "trace.h"

namespace standin {

namespace {

// dueMs is an absolute time on the host clock; periodMs is at least 10.
struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    std::uint64_t periodMs = 0;
    std::uint64_t dueMs = 0;
};

// All of the window manager's state in one object, so ResetWindowSystem can replace it whole.
struct WindowSystem {
    // Keyed by the case-folded name; the stored class keeps the spelling used when it was
    // registered.
    std::map<std::string, WindowClass> classes;
    // Atoms and registered messages both start at 0xC000 but are counted separately.
    ATOM nextAtom = 0xC000;
    // unique_ptr keeps each Window at one address while the vector grows, so pointers from
    // FindWindow stay valid until Destroy or a reset erases the window.
    std::vector<std::unique_ptr<Window>> windows;
    std::deque<MSG> queue;
    // Set by PostQuit and cleared when NextMessage hands out WM_QUIT; a second PostQuit before
    // that only replaces the code.
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    std::map<std::string, UINT> messages;
    UINT nextMessage = 0xC000;
    HWND capture = nullptr;
    // Increases with each BringToTop; the window with the highest stacked value is on top.
    std::uint64_t lastStacked = 0;
    // Handles start above 0xFFFF, so they never fall in the range read as atoms or resource ids.
    std::uintptr_t nextHandle = 0x10000;
    DispatchWatch beforeDispatch;
    DispatchWatch afterDispatch;
};

// Built on first use, so nothing depends on the order of static initialisation.
WindowSystem& System() {
    static WindowSystem system;
    return system;
}

// Class and message names compare without regard to case, as on the platform.
std::string Folded(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Client coordinates always start at 0,0.
RECT ClientRect(const Window& window) {
    return RECT{0, 0, window.clientWidth, window.clientHeight};
}

// Rectangles that don't overlap give an inverted result, which IsEmpty treats as empty.
RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Zero width or height counts as empty, and so does an inverted rectangle.
bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The bounding rectangle: two small areas in far corners make one update that covers everything
// between them.
RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

MSG MakeMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG made{};
    made.hwnd = handle;
    made.message = message;
    made.wParam = wParam;
    made.lParam = lParam;
    made.time = TickCount();
    return made;
}

// The caption frame applies only when both caption bits are set.
int FrameOf(DWORD style) {
    if ((style & WS_CAPTION) == WS_CAPTION) return FrameWidth;
    return (style & WS_BORDER) != 0 ? 1 : 0;
}

}  // namespace

// E.g. a captioned window with a client edge loses 2*FrameWidth + 2*ClientEdgeWidth of its width.
int NonClientWidth(DWORD style, DWORD exStyle) {
    return 2 * FrameOf(style) + ((exStyle & WS_EX_CLIENTEDGE) != 0 ? 2 * ClientEdgeWidth : 0);
}

// Height loses the same frames as width, plus CaptionHeight once at the top.
int NonClientHeight(DWORD style, DWORD exStyle) {
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? CaptionHeight : 0;
    return NonClientWidth(style, exStyle) + caption;
}

// The counter is raised before it is returned, so the first handle is 0x10004 and each later one
// is 4 higher. Windows, cursors and other handles all share it.
void* NewHandle() {
    System().nextHandle += 4;
    return reinterpret_cast<void*>(System().nextHandle);
}

// A linear search. Null and unknown handles give nullptr; a window being destroyed is still found
// until Destroy erases it.
Window* FindWindow(HWND handle) {
    for (auto& window : System().windows) {
        if (window->handle == handle) return window.get();
    }
    return nullptr;
}

// A copy of the current pointers, so a caller can post messages while looping over it.
std::vector<Window*> AllWindows() {
    std::vector<Window*> all;
    for (auto& window : System().windows) all.push_back(window.get());
    return all;
}

// Each call takes a new, higher number, so no two windows share one.
void BringToTop(Window& window) {
    window.stacked = ++System().lastStacked;
}

Window* TopWindowNamed(const char* className, const char* title) {
    Window* top = nullptr;
    for (auto& window : System().windows) {
        if (window->destroying) continue;
        // Class names compare case-folded; a title must match exactly.
        if (className != nullptr && Folded(window->windowClass.name) != Folded(className)) continue;
        if (title != nullptr && window->title != title) continue;
        if (top == nullptr || window->stacked > top->stacked) top = window.get();
    }
    return top;
}

ATOM RegisterClass(const WNDCLASSEXA& windowClass) {
    // A wrong cbSize, a null or empty name or a null procedure fails with 0 and stores nothing.
    if (windowClass.cbSize != sizeof(WNDCLASSEXA) || windowClass.lpszClassName == nullptr ||
        windowClass.lpszClassName[0] == '\0' || windowClass.lpfnWndProc == nullptr) {
        return 0;
    }
    const std::string key = Folded(windowClass.lpszClassName);
    // A name already present in any letter case fails with 0 and leaves the first class as it was.
    if (System().classes.count(key) != 0) return 0;
    WindowClass& stored = System().classes[key];
    stored.name = windowClass.lpszClassName;
    stored.style = windowClass.style;
    stored.procedure = windowClass.lpfnWndProc;
    stored.background = windowClass.hbrBackground;
    stored.instance = windowClass.hInstance;
    stored.icon = windowClass.hIcon;
    stored.cursor = windowClass.hCursor;
    // The atom counts up and is not stored with the class; nothing here looks a class up by atom.
    return System().nextAtom++;
}

bool ClassExists(const std::string& name) {
    return System().classes.count(Folded(name)) != 0;
}

// labelKind names the trace label; "hwnd" marks a window made through the program's own
// CreateWindowExA.
HWND CreateWindow(DWORD exStyle, const std::string& className, const std::string& title,
                  DWORD style, int x, int y, int width, int height, HINSTANCE instance,
                  LPVOID param, const std::string& labelKind) {
    const auto found = System().classes.find(Folded(className));
    // An unknown class returns null before any handle is taken.
    if (found == System().classes.end()) return nullptr;

    auto window = std::make_unique<Window>();
    window->handle = static_cast<HWND>(NewHandle());
    // The window gets a copy of the class, not a reference to the table entry.
    window->windowClass = found->second;
    window->title = title;
    window->style = style;
    window->exStyle = exStyle;
    window->outerWidth = width == CW_USEDEFAULT ? 300 : width;
    window->outerHeight = width == CW_USEDEFAULT ? 200 : height;
    // E.g. a 300-wide captioned window gets a client width of 300 - 2*FrameWidth. The max with 0
    // keeps very small windows from negative client sizes.
    window->clientWidth = std::max(0, window->outerWidth - NonClientWidth(style, exStyle));
    window->clientHeight = std::max(0, window->outerHeight - NonClientHeight(style, exStyle));
    window->scale = CurrentHost().Scale();
    window->x = x;
    window->y = y;
    window->byProgram = labelKind == "hwnd";
    // The host sees the window before any message is sent. On refusal the window was never listed
    // and is freed with its unique_ptr.
    if (!CurrentHost().WindowCreated(*window)) return nullptr;
    // The host may keep the pixels where it shows them; otherwise they are an image in memory.
    if (window->surface == nullptr) {
        // Sized in device pixels: the client size converted by the window's scale.
        window->surface = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, DevicePixels(window->clientWidth, window->scale),
            DevicePixels(window->clientHeight, window->scale));
    }
    // Everything drawn on it, shapes and glyphs alike, is drawn at the device's resolution.
    if (window->scale != 1) {
        // With the device scale set, cairo drawing keeps using client coordinates while the pixels
        // are finer.
        cairo_surface_set_device_scale(window->surface, window->scale, window->scale);
    }
    BringToTop(*window);
    Window& created = *window;
    const HWND handle = created.handle;
    // The program's first live window reads "hwnd" in every trace.
    if (created.byProgram && std::none_of(System().windows.begin(), System().windows.end(),
                                          [](const auto& w) { return w->byProgram; })) {
        trace::AssignFixedLabel(handle, "hwnd");
    } else {
        trace::AssignLabel(handle, labelKind);
    }
    // Listed before WM_NCCREATE, so Send and FindWindow reach the window during its creation
    // messages.
    System().windows.push_back(std::move(window));

    CREATESTRUCTA create{};
    create.lpCreateParams = param;
    create.hInstance = instance;
    // cx and cy carry the outer size, not the client size.
    create.cx = created.outerWidth;
    create.cy = created.outerHeight;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = created.title.c_str();
    create.lpszClass = created.windowClass.name.c_str();
    create.dwExStyle = exStyle;
    const auto createParam = reinterpret_cast<LPARAM>(&create);
    // With ||, WM_CREATE is not sent when WM_NCCREATE returned 0. Either failure goes through
    // Destroy, so WM_DESTROY and WM_NCDESTROY still arrive.
    if (Send(handle, WM_NCCREATE, 0, createParam) == 0 ||
        Send(handle, WM_CREATE, 0, createParam) == -1) {
        Destroy(handle);
        return nullptr;
    }
    // Showing here invalidates the client, so the first GetMessageA after creation can yield
    // WM_PAINT.
    if ((style & WS_VISIBLE) != 0) Show(handle, SW_SHOW);
    return handle;
}

bool Destroy(HWND handle) {
    Window* window = FindWindow(handle);
    // The destroying flag blocks re-entry: a Destroy called from the destroy handlers returns
    // false.
    if (window == nullptr || window->destroying) return false;
    window->destroying = true;
    // Both messages are sent while the window is still listed, so their handlers can still reach
    // it.
    Send(handle, WM_DESTROY, 0, 0);
    Send(handle, WM_NCDESTROY, 0, 0);

    auto& system = System();
    // Its timers and any capture go with the window, before the host and the trace forget it.
    std::erase_if(system.timers, [&](const Timer& timer) { return timer.window == handle; });
    if (system.capture == handle) {
        system.capture = nullptr;
        CurrentHost().GrabPointer(nullptr);
    }
    CurrentHost().WindowDestroyed(*window);
    trace::DropLabel(handle);
    // Erasing frees the Window, so pointers to it are invalid from here on.
    std::erase_if(system.windows, [&](const auto& w) { return w->handle == handle; });
    return true;
}

bool Show(HWND handle, int showCommand) {
    Window* window = FindWindow(handle);
    if (window == nullptr) return false;
    const bool wasVisible = window->visible;
    const bool show = showCommand != SW_HIDE;
    // Without a change, no message is sent and the old state is returned; e.g. showing a visible
    // window returns true and does nothing else.
    if (show == wasVisible) return wasVisible;
    window->visible = show;
    // WM_SHOWWINDOW goes out before the update changes and before the host is told, with TRUE or
    // FALSE in wParam.
    Send(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (show) {
        // Showing invalidates the whole client with erase; hiding drops any pending update, so a
        // hidden window gets no WM_PAINT.
        Invalidate(*window, nullptr, true);
    } else {
        window->update.reset();
    }
    CurrentHost().WindowShown(*window, show);
    // The shell makes a button for each window it shows and tells the window so, after the fact.
    if (show && CurrentHost().AnnouncesTaskbarButtons()) {
        // Posted, so the procedure sees it only after the current message has been handled.
        Post(handle, RegisterMessage("TaskbarButtonCreated"), 0, 0);
    }
    return wasVisible;
}

void AnnounceTaskbarButtons() {
    for (Window* window : AllWindows()) {
        if (window->visible && !window->destroying) {
            // Each visible window not being destroyed gets the message again.
            Post(window->handle, RegisterMessage("TaskbarButtonCreated"), 0, 0);
        }
    }
}

UINT RegisterMessage(const std::string& name) {
    if (name.empty()) return 0;
    auto& messages = System().messages;
    const auto found = messages.find(Folded(name));
    if (found != messages.end()) return found->second;
    // The platform hands out 0xC000 to 0xFFFF; once they are gone, registration fails.
    if (System().nextMessage > 0xFFFF) return 0;
    const UINT number = System().nextMessage++;
    // Stored under the folded name, so "Foo" and "FOO" share one number.
    messages[Folded(name)] = number;
    return number;
}

LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindow(handle);
    // A direct call, with no queue and no watches; an unknown handle gives 0.
    if (window == nullptr) return 0;
    return window->windowClass.procedure(handle, message, wParam, lParam);
}

void Post(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // Queued even for an unknown or null handle; Deliver returns 0 for it later.
    System().queue.push_back(MakeMessage(handle, message, wParam, lParam));
}

void PostQuit(int exitCode) {
    System().quitPosted = true;
    System().quitCode = exitCode;
}

BOOL NextMessage(MSG& message) {
    auto& system = System();
    for (;;) {
        // The host is polled on every pass before the queue is checked.
        CurrentHost().Poll();
        if (!system.queue.empty()) {
            message = system.queue.front();
            system.queue.pop_front();
            return TRUE;
        }
        if (system.quitPosted) {
            system.quitPosted = false;
            // Quit comes after all queued messages but before paints and timers. Clearing the flag
            // means one PostQuit yields one WM_QUIT.
            message = MakeMessage(nullptr, WM_QUIT,
                                  static_cast<WPARAM>(static_cast<INT_PTR>(system.quitCode)), 0);
            return FALSE;
        }
        // WM_PAINT is made here, never queued. It recurs while the update stays set, the first
        // such window in creation order wins, and StartPaint clearing the update stops the repeat.
        for (auto& window : system.windows) {
            if (window->visible && !window->destroying && window->update) {
                message = MakeMessage(window->handle, WM_PAINT, 0, 0);
                return TRUE;
            }
        }
        // Timers come last, only when nothing else waits, and keep their phase: a late message
        // does not push the next one back, and missed periods are skipped, not bunched up.
        const std::uint64_t now = NowMs();
        Timer* earliest = nullptr;
        for (Timer& timer : system.timers) {
            // The strict < keeps the earliest-added timer when due times tie.
            if (earliest == nullptr || timer.dueMs < earliest->dueMs) earliest = &timer;
        }
        if (earliest != nullptr && earliest->dueMs <= now) {
            message = MakeMessage(earliest->window, WM_TIMER, earliest->id, 0);
            // E.g. period 100, due 1000, now 1350: due becomes 1100, then 1200, 1300 and 1400. One
            // WM_TIMER stands for the missed periods, and the next one is due at 1400.
            earliest->dueMs += earliest->periodMs;
            while (earliest->dueMs <= now) earliest->dueMs += earliest->periodMs;
            return TRUE;
        }
        std::optional<std::uint64_t> deadline;
        // Without timers the wait has no deadline and lasts until the host has something.
        if (earliest != nullptr) deadline = earliest->dueMs;
        // A failed wait makes GetMessageA return -1.
        if (!CurrentHost().Wait(deadline)) return -1;
    }
}

namespace {

// Dispatch without the watches.
LRESULT Deliver(const MSG& message) {
    Window* window = FindWindow(message.hwnd);
    // A message for a window destroyed after it was queued yields 0.
    if (window == nullptr) return 0;
    return window->windowClass.procedure(message.hwnd, message.message, message.wParam,
                                         message.lParam);
}

}  // namespace

LRESULT Dispatch(const MSG& message) {
    // Copies: a watch may replace the watches.
    if (DispatchWatch before = System().beforeDispatch) before(message);
    const LRESULT result = Deliver(message);
    if (DispatchWatch after = System().afterDispatch) after(message);
    return result;
}

void WatchDispatch(DispatchWatch before, DispatchWatch after) {
    // One call replaces both watches; either may be empty.
    System().beforeDispatch = std::move(before);
    System().afterDispatch = std::move(after);
}

LRESULT DefaultProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindow(handle);
    if (window == nullptr) return 0;
    switch (message) {
        case WM_NCCREATE:
            // TRUE lets creation go on; a procedure that returns 0 for it cancels the window.
            return TRUE;
        case WM_CLOSE:
            // Closing destroys the window at once.
            Destroy(handle);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 (bit 29: Alt held) becomes the system menu's Close.
            if (wParam == VK_F4 && (lParam & (1 << 29)) != 0) {
                // Posted rather than sent, so the close runs after this key message has been
                // handled.
                Post(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                Send(handle, WM_CLOSE, 0, 0);
            } else if ((wParam & 0xFFF0) == SC_MONITORPOWER && lParam == -1) {
                // Only lParam -1 acts; other power values are ignored.
                CurrentHost().WakeDisplay();
            }
            return 0;
        case WM_ERASEBKGND: {
            const HBRUSH background = window->windowClass.background;
            // Without a class brush the result is 0, which StartPaint turns into fErase TRUE.
            if (background == nullptr) return 0;
            const auto dc = reinterpret_cast<HDC>(wParam);
            // The context's clip area is filled with the class brush; the result reports whether
            // that worked.
            return gdi::FillClipWithBrush(dc, background) ? 1 : 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // A paint with no drawing: it clears the pending update and still presents the area.
            StartPaint(*window, paint);
            FinishPaint(*window, paint);
            return 0;
        }
        default:
            return 0;
    }
}

void Invalidate(Window& window, const RECT* rect, bool erase) {
    // E.g. a 100 by 50 client and the rect {80,40,200,90} leave {80,40,100,50}.
    const RECT area = rect != nullptr ? Intersect(*rect, ClientRect(window)) : ClientRect(window);
    if (IsEmpty(area)) return;
    // E.g. a pending {0,0,10,10} and a new {90,40,100,50} give {0,0,100,50}.
    window.update = window.update ? Union(*window.update, area) : area;
    // Once requested, erasing stays due until StartPaint clears it.
    window.eraseDue = window.eraseDue || erase;
}

void PaintNow(Window& window) {
    // Painting is skipped for hidden windows and for windows with nothing to update.
    if (window.visible && window.update) Send(window.handle, WM_PAINT, 0, 0);
}

HDC StartPaint(Window& window, PAINTSTRUCT& paint) {
    paint = PAINTSTRUCT{};
    // With nothing pending, rcPaint is all zero and FinishPaint presents nothing.
    const RECT area = window.update ? Intersect(*window.update, ClientRect(window)) : RECT{};
    const bool erase = window.eraseDue;
    // Cleared before erasing and drawing, so an InvalidateRect made during the paint sets up a
    // fresh WM_PAINT.
    window.update.reset();
    window.eraseDue = false;
    // A context that has failed stays failed: the next paint has a new one.
    if (window.context != nullptr && cairo_status(window.context) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(window.context);
        window.context = nullptr;
    }
    // One cairo context per window, kept from one paint to the next.
    if (window.context == nullptr) window.context = cairo_create(window.surface);
    paint.hdc = gdi::CreateDc(window.context, area);
    paint.rcPaint = area;
    if (erase) {
        const LRESULT erased =
            Send(window.handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint.hdc), 0);
        // fErase tells the procedure that it must still erase: TRUE when the erase handler
        // returned 0.
        paint.fErase = erased != 0 ? FALSE : TRUE;
    }
    return paint.hdc;
}

void FinishPaint(Window& window, const PAINTSTRUCT& paint) {
    gdi::ReleaseDc(paint.hdc);
    // Cairo's pending drawing reaches the surface before the host reads it.
    cairo_surface_flush(window.surface);
    if (!IsEmpty(paint.rcPaint)) CurrentHost().Present(window, paint.rcPaint);
}

UINT_PTR StartTimer(HWND handle, UINT_PTR id, UINT periodMs) {
    // The platform raises periods below 10 ms to 10 ms.
    const std::uint64_t period = std::max<UINT>(periodMs, 10);
    auto& timers = System().timers;
    const auto existing = std::find_if(timers.begin(), timers.end(), [&](const Timer& timer) {
        return timer.window == handle && timer.id == id;
    });
    // An existing window and id pair is reused, so restarting replaces its period and its phase.
    Timer& timer = existing != timers.end() ? *existing : timers.emplace_back();
    timer.window = handle;
    timer.id = id;
    timer.periodMs = period;
    // The first firing is one period from now: a 10 ms timer set at 1000 is due at 1010.
    timer.dueMs = NowMs() + period;
    return id;
}

bool StopTimer(HWND handle, UINT_PTR id) {
    return std::erase_if(System().timers, [&](const Timer& timer) {
               // true only when a matching timer was removed.
               return timer.window == handle && timer.id == id;
           }) != 0;
}

std::uint64_t NowMs() {
    return CurrentHost().NowMs();
}

DWORD TickCount() {
    // Truncated to 32 bits, so it wraps about every 49.7 days.
    return static_cast<DWORD>(NowMs());
}

HWND SetCaptureWindow(HWND handle) {
    const HWND previous = System().capture;
    // The handle is stored even if unknown; for an unknown or null handle the host grab is
    // dropped.
    System().capture = handle;
    if (Window* window = FindWindow(handle)) {
        CurrentHost().GrabPointer(window);
    } else {
        CurrentHost().GrabPointer(nullptr);
    }
    // The old holder is told only when it differs; lParam carries the new holder, or 0 on release.
    if (previous != nullptr && previous != handle) {
        Send(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    }
    return previous;
}

void CaptureLost(HWND handle) {
    // Ignored unless the handle holds capture now; the holder then gets WM_CAPTURECHANGED with
    // lParam 0.
    if (handle == nullptr || System().capture != handle) return;
    System().capture = nullptr;
    CurrentHost().GrabPointer(nullptr);
    Send(handle, WM_CAPTURECHANGED, 0, 0);
}
HWND CaptureWindow() {
    return System().capture;
}

void ResetWindowSystem() {
    auto& system = System();
    // The host and the trace forget every window, but no WM_DESTROY is sent; classes, timers,
    // messages, atoms and the queue then start over.
    for (auto& window : system.windows) {
        CurrentHost().WindowDestroyed(*window);
        trace::DropLabel(window->handle);
    }
    const std::uintptr_t nextHandle = system.nextHandle;
    system = WindowSystem{};
    // Handles stay unique for the process: stock objects outlive a reset.
    system.nextHandle = nextHandle;
}

}  // namespace standin
