// The stand-in without a display: a host whose clock moves only on request or while the program
// waits, a script of timed actions, recording taskbar objects, and the helpers tests use.
#include "headless.h"

#include <algorithm>
#include <map>

#include "gdi_objects.h"
#include "host.h"
#include "sound.h"
#include "trace.h"
#include "window_input.h"
#include "window_system.h"
#include "x11/server_surface.h"

namespace {

using standin::Window;

// The host that headless tests run against. Time is a virtual millisecond count. Pending actions
// are kept in a multimap keyed by tick, so actions that share a tick run in the order they were
// added. Once exhausted has been set, it stays set until At adds a new action or Reset runs.
class HeadlessHost final : public standin::Host {
  public:
    // Moves only through Sleep, Advance, Wait and Reset.
    std::uint64_t clock = 0;
    std::multimap<std::uint64_t, std::function<void()>> script;
    bool exhausted = false;
    // Handles in the order they were last shown. SynthesizeKeys treats the last one as the window
    // with the keyboard focus.
    std::vector<HWND> shown;
    headless::DesktopCounts counts;
    // One entry per Wait: the deadline it was given, or none when no deadline was given.
    std::vector<std::optional<std::uint64_t>> waits;
    Display* server = nullptr;
    // Filled only when a server is set; WindowDestroyed uses it to detach the surface.
    std::map<HWND, Pixmap> pixmaps;

    std::uint64_t NowMs() override { return clock; }
    double Scale() override { return scale; }
    void Sleep(std::uint32_t ms) override { clock += ms; }

    // The first refusedWindows creations fail, one counted off each time. With a server, creation
    // also fails when no 24-bit TrueColor visual is found.
    bool WindowCreated(Window& window) override {
        if (refusedWindows > 0) {
            --refusedWindows;
            return false;
        }
        if (server != nullptr) {
            XVisualInfo visual{};
            if (XMatchVisualInfo(server, DefaultScreen(server), 24, TrueColor, &visual) == 0) {
                return false;
            }
            pixmaps[window.handle] = standin::x11::AttachServerSurface(
                server, DefaultRootWindow(server), visual, window);
        }
        return true;
    }
    void WindowDestroyed(Window& window) override {
        std::erase(shown, window.handle);
        if (const auto found = pixmaps.find(window.handle); found != pixmaps.end()) {
            standin::x11::DetachServerSurface(server, window, found->second);
            pixmaps.erase(found);
        }
    }
    // The handle is removed first and then added back, so a window shown again moves to the end
    // without being listed twice.
    void WindowShown(Window& window, bool visible) override {
        std::erase(shown, window.handle);
        if (visible) shown.push_back(window.handle);
    }
    void Present(Window&, const RECT&) override {}
    void Poll() override {}

    // With nothing scripted, Wait sets the latch and returns false, and the loop gives up.
    // Otherwise the clock jumps to whichever comes first, the deadline or the next action, and
    // never moves backwards. For example, with the clock at 100, a deadline of 250 and the next
    // action at 400, the clock goes to 250 and the action waits. With no deadline, the clock goes
    // to 400 and the action runs.
    bool Wait(std::optional<std::uint64_t> deadlineMs) override {
        waits.push_back(deadlineMs);
        if (exhausted || script.empty()) {
            exhausted = true;
            return false;
        }
        const std::uint64_t next = script.begin()->first;
        const std::uint64_t target = deadlineMs ? std::min(*deadlineMs, next) : next;
        clock = std::max(clock, target);
        RunDueActions();
        return true;
    }

    // Each action is moved out and erased before it is called, so an action that calls At cannot
    // invalidate the iteration. A new action due at or before the current clock runs in the same
    // pass.
    void RunDueActions() {
        while (!script.empty() && script.begin()->first <= clock) {
            auto action = std::move(script.begin()->second);
            script.erase(script.begin());
            action();
        }
    }

    void GrabPointer(Window*) override {}
    // Only raises that succeed are counted.
    bool Raise(Window&) override {
        if (refuseForeground) return false;
        ++counts.raised;
        return true;
    }
    void Flash(Window&, UINT count, DWORD intervalMs) override {
        ++counts.flashes;
        counts.lastFlashCount = count;
        counts.lastFlashInterval = intervalMs;
    }
    void StopFlashing(Window&) override {}

    // Like real keys, they go to the window with the keyboard focus: the newest one shown.
    UINT SynthesizeKeys(const INPUT* inputs, UINT count) override {
        // Every keyboard input counts as sent, even when no window is shown to receive it. Inputs
        // of any other type are skipped and are not counted.
        UINT sent = 0;
        for (UINT i = 0; i < count; ++i) {
            if (inputs[i].type != INPUT_KEYBOARD) continue;
            ++sent;
            if (shown.empty()) continue;
            // Left and right variants arrive as the generic key.
            WPARAM key = inputs[i].ki.wVk;
            if (key == VK_LSHIFT || key == VK_RSHIFT) key = VK_SHIFT;
            if ((inputs[i].ki.dwFlags & KEYEVENTF_KEYUP) != 0) {
                headless::KeyUp(shown.back(), key);
            } else {
                headless::KeyDown(shown.back(), key);
            }
        }
        return sent;
    }

    void WakeDisplay() override { ++counts.displayWakes; }

    // Null unless the options asked for a taskbar, or after WithdrawTaskbar.
    standin::TaskbarFactory TaskbarOffer() override { return taskbar; }
    bool AnnouncesTaskbarButtons() override { return taskbarButtons; }

    standin::TaskbarFactory taskbar = nullptr;
    bool taskbarButtons = false;
    int refusedWindows = 0;
    bool refuseForeground = false;
    double scale = 1;
};

// One host lives for the whole process; Reset sets it up again rather than replacing it.
HeadlessHost& Host() {
    static HeadlessHost host;
    return host;
}

// A taskbar object that records its calls, for tests of the taskbar path the desktop lacks.
class RecordingTaskbar final : public ITaskbarList3 {
  public:
    // The label makes recorded calls read "taskbar.HrInit" and similar in the trace.
    RecordingTaskbar() { standin::trace::AssignLabel(this, "taskbar"); }

    HRESULT QueryInterface(REFIID, void** object) override {
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    // The call is recorded before the count drops. The label is dropped before deletion, so the
    // trace does not keep a label for a deleted object.
    ULONG Release() override {
        Record("Release");
        const ULONG left = --references_;
        if (left == 0) {
            standin::trace::DropLabel(this);
            delete this;
        }
        return left;
    }
    HRESULT HrInit() override {
        Record("HrInit");
        return S_OK;
    }
    HRESULT AddTab(HWND) override { return S_OK; }
    HRESULT DeleteTab(HWND) override { return S_OK; }
    HRESULT ActivateTab(HWND) override { return S_OK; }
    HRESULT SetActiveAlt(HWND) override { return S_OK; }
    HRESULT MarkFullscreenWindow(HWND, BOOL) override { return S_OK; }
    HRESULT SetProgressValue(HWND window, ULONGLONG completed, ULONGLONG total) override {
        Record("SetProgressValue", window, completed, total);
        return S_OK;
    }
    HRESULT SetProgressState(HWND window, TBPFLAG flags) override {
        Record("SetProgressState", window, flags);
        return S_OK;
    }

  private:
    template <typename... Args>
    void Record(const char* method, const Args&... args) {
        const std::string name = standin::trace::Label(this) + "." + method;
        standin::trace::Call(name.c_str(), args...);
    }

    // Starts at 1, which is the reference its creator receives.
    ULONG references_ = 1;
};

// Has the factory's shape so that Reset can install it as the host's taskbar offer.
ITaskbarList3* MakeRecordingTaskbar() {
    return new RecordingTaskbar();
}

}  // namespace

namespace headless {

void Reset(const Options& options) {
    HeadlessHost& host = Host();
    standin::SetHost(&host);
    standin::ResetWindowSystem();
    standin::ForgetClicks();
    standin::gdi::ResetObjects();
    // Every Reset starts the clock again at the configured tick.
    host.clock = options.startTick;
    host.script.clear();
    host.exhausted = false;
    host.shown.clear();
    host.counts = DesktopCounts{};
    host.waits.clear();
    host.refusedWindows = options.refusedWindows;
    host.refuseForeground = options.refuseForeground;
    host.scale = options.scale;
    host.server = options.server;
    // Each taskbar creation makes a new recording object.
    host.taskbar = options.taskbar ? MakeRecordingTaskbar : nullptr;
    host.taskbarButtons = options.taskbarButtons;
    standin::trace::Enable(true);
    standin::trace::Clear();
}

std::uint64_t Now() {
    return Host().clock;
}
void Advance(std::uint32_t ms) {
    Host().clock += ms;
}

void At(std::uint64_t tick, std::function<void()> action) {
    Host().script.emplace(tick, std::move(action));
    // Clears the latch so that a loop which gave up can run again over the new action.
    Host().exhausted = false;
}

bool Exhausted() {
    return Host().exhausted;
}

void WithdrawTaskbar() {
    Host().taskbar = nullptr;
}

HWND MainWindow() {
    for (standin::Window* window : standin::AllWindows()) {
        // The first window in AllWindows order that the program itself made.
        if (window->byProgram) return window->handle;
    }
    return nullptr;
}

UINT RegisteredMessage(const std::string& name) {
    return standin::RegisterMessage(name);
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    standin::Post(window, message, wParam, lParam);
}

// Keys carry the key code as their scan code: nothing reads it but the trace.
void KeyDown(HWND window, WPARAM key, bool repeat) {
    standin::PostKey(window, key, true, repeat, false, static_cast<unsigned>(key));
}

void KeyUp(HWND window, WPARAM key) {
    standin::PostKey(window, key, false, true, false, static_cast<unsigned>(key));
}

void Key(HWND window, WPARAM key) {
    KeyDown(window, key);
    KeyUp(window, key);
}

void AltKey(HWND window, WPARAM key) {
    standin::PostKey(window, key, true, false, true, static_cast<unsigned>(key));
    standin::PostKey(window, key, false, true, true, static_cast<unsigned>(key));
}

void Move(HWND window, int x, int y, bool leftHeld) {
    Post(window, WM_MOUSEMOVE, leftHeld ? MK_LBUTTON : 0, standin::PointParam(x, y));
}

void Click(HWND window, int x, int y) {
    // The press and the release get the same timestamp, with no time passing between them.
    const auto now = static_cast<DWORD>(Host().clock);
    standin::PostButton(window, standin::MouseButton::Left, true, x, y, MK_LBUTTON, now);
    standin::PostButton(window, standin::MouseButton::Left, false, x, y, 0, now);
}

void DoubleClick(HWND window, int x, int y) {
    // Two clicks at the same tick, at the same point.
    Click(window, x, y);
    Click(window, x, y);
}

void Wheel(HWND window, int delta) {
    // The delta is cast to short and then to WORD so that a negative value keeps its 16-bit form
    // in the high word: -120 becomes 0xFF88.
    Post(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))), 0);
}

void CloseBox(HWND window) {
    Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void LoseCapture(HWND window) {
    standin::CaptureLost(window);
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return standin::Send(window, message, wParam, lParam);
}

std::vector<standin::OpenBox> MessageBoxes() {
    return standin::OpenMessageBoxes();
}

void WatchDispatch(std::function<void(const MSG&)> before, std::function<void(const MSG&)> after) {
    standin::WatchDispatch(std::move(before), std::move(after));
}

void PressOk() {
    const auto boxes = standin::OpenMessageBoxes();
    // Does nothing when no box is open; otherwise only the newest box is answered.
    if (!boxes.empty()) Key(boxes.back().window, VK_RETURN);
}

bool Shown(HWND window) {
    const standin::Window* found = standin::FindWindow(window);
    return found != nullptr && found->visible;
}

void SetTracing(bool on) {
    standin::trace::Enable(on);
}

std::vector<std::string> TakeTrace() {
    return standin::trace::Take();
}

Frame ClientPixels(HWND window) {
    Frame frame;
    standin::Window* found = standin::FindWindow(window);
    // An unknown window gives an empty 0x0 frame.
    if (found == nullptr) return frame;
    // Pending drawing is flushed before mapping, so the image includes it.
    cairo_surface_flush(found->surface);
    // Pixels on the server come back as an image (and in memory stay where they are).
    cairo_surface_t* image = cairo_surface_map_to_image(found->surface, nullptr);
    frame.width = cairo_image_surface_get_width(image);
    frame.height = cairo_image_surface_get_height(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // An RGB24 image's top byte is not alpha, so it is forced to opaque. For other formats the
    // pixel is left as it is.
    const std::uint32_t opaque =
        cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24 ? 0xFF000000 : 0;
    for (int y = 0; y < frame.height; ++y) {
        // Rows are stepped by stride, which can be wider than width times four bytes.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < frame.width; ++x) frame.pixels.push_back(row[x] | opaque);
    }
    cairo_surface_unmap_image(found->surface, image);
    return frame;
}

int LiveGdiObjects() {
    return standin::gdi::LiveObjects();
}
int RefusedDeletes() {
    return standin::gdi::RefusedDeletes();
}

DesktopCounts Desktop() {
    return Host().counts;
}

std::vector<std::optional<std::uint64_t>> Waits() {
    return Host().waits;
}
void ForgetWaits() {
    Host().waits = {};
}

bool FinishSound() {
    // Waits at most 10000 ms.
    return standin::sound::Finish(10000);
}

}  // namespace headless
