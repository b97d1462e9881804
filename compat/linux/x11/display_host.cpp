// The real display on plain Xlib: one X window per window, with the window's properties, its
// raising and flashing, and window-manager requests posted as the platform's messages; the
// pixels go through the presenter (present.cpp), input through input.cpp. Time comes from a clock
// that keeps counting through suspend, as the platform's tick count does.
// Xlib rather than a toolkit keeps the process small: cairo already brings Xlib in.
#include "x11/display_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "icons.h"
#include "real_time.h"
#include "trace.h"
#include "window_input.h"
#include "window_system.h"
#include "x11/desktop_scale.h"
#include "x11/display_power.h"
#include "x11/input.h"
#include "x11/keys.h"
#include "x11/present.h"
#include "x11/window_manager.h"
#include "x11/window_progress.h"

// After the stand-in's headers: Xlib's macros (None, Bool, Status, ...) must not reach them.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "x11/connect.h"
#include "x11/desktop_settings.h"
#include "x11/visual.h"

namespace standin {

namespace {

using x11::EdgeWidth;
using x11::NativeOf;

// A refused request (DPMS switched off, a window already gone) must not end the program the way
// Xlib's default handler would.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

// A lost connection (the session ended, the server died) ends the program at once, with the exit
// code Xlib's own handler gives. That one calls exit(), whose destructors (the host's among them)
// would use the dead connection; and a handler must not return to Xlib. So nothing else runs: the
// tone player ends by itself as its socket closes.
[[noreturn]] int EndOnLostConnection(Display* display) {
    // The traced call that was waiting for its result is the one the display was lost in.
    trace::WriteWaiting();
    std::fprintf(stderr, "ovenbell: the connection to display %s was lost.\n",
                 DisplayString(display));
    _exit(1);
}

// How long a display that accepted the connection may take to answer it.
constexpr std::chrono::seconds DisplayPatience{5};

// The scale from the display's X resources (`resources`, null when it has none), its settings
// manager and the toolkits' scale variables.
double ScaleFrom(const char* resources, const x11::ScaleSettings& settings) {
    return x11::DesktopScale(resources, settings, std::getenv("GDK_SCALE"),
                             std::getenv("QT_SCALE_FACTOR"));
}

// The root window's X resources as they are now; Xlib keeps only those of the moment the display
// was opened.
std::string CurrentResources(Display* display, ::Window root) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string resources;
    if (XGetWindowProperty(display, root, XA_RESOURCE_MANAGER, 0, 1L << 24, False, XA_STRING, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_STRING && format == 8) {
            resources.assign(reinterpret_cast<const char*>(data), count);
        }
        XFree(data);
    }
    return resources;
}

struct Atoms {
    Atom protocols, deleteWindow, ping, netWmName, utf8String, netWmIcon, netWmPid, netWmState,
        stateAbove, stateDemandsAttention, netActiveWindow, motifHints, windowProgress;
};

ITaskbarList3* MakeDisplayTaskbar();

class X11Host final : public Host, public x11::WindowProgress {
  public:
    X11Host(Display* display, const XVisualInfo& visual)
        : display_(display),
          visual_(visual),
          root_(RootWindow(display, visual.screen)),
          // The visual need not be the screen's default, whose colormap would then not fit it.
          colormap_(XCreateColormap(display, root_, visual.visual, AllocNone)),
          presenter_(std::make_unique<x11::Presenter>(display, visual, colormap_)),
          windowManager_(display, root_) {
        Atom* const atoms = reinterpret_cast<Atom*>(&atoms_);
        const char* names[] = {"WM_PROTOCOLS",         "WM_DELETE_WINDOW",
                               "_NET_WM_PING",         "_NET_WM_NAME",
                               "UTF8_STRING",          "_NET_WM_ICON",
                               "_NET_WM_PID",          "_NET_WM_STATE",
                               "_NET_WM_STATE_ABOVE",  "_NET_WM_STATE_DEMANDS_ATTENTION",
                               "_NET_ACTIVE_WINDOW",   "_MOTIF_WM_HINTS",
                               "_NET_WM_XAPP_PROGRESS"};
        static_assert(sizeof(Atoms) == sizeof(names) / sizeof(names[0]) * sizeof(Atom));
        XInternAtoms(display, const_cast<char**>(names), sizeof(names) / sizeof(names[0]), False,
                     atoms);
        // A desktop that changes its scale says so in the root's X resources, or through its
        // settings manager, whose client adds the root's events it needs to these.
        XSelectInput(display, root_, PropertyChangeMask);
        settings_ = std::make_unique<x11::DesktopSettings>(display, visual.screen);
        // The X resources as Xlib read them on opening the display.
        scale_ = ScaleFrom(XResourceManagerString(display), settings_->Scale());
        SetDoubleClickRule(settings_->DoubleClick());
    }

    ~X11Host() override {
        // The windows' pixmaps and the graphics context go before the connection does.
        for (Window* window : AllWindows()) presenter_->WindowDestroyed(*window);
        presenter_.reset();
        settings_.reset();
        XFreeColormap(display_, colormap_);
        XCloseDisplay(display_);
    }

    X11Host(const X11Host&) = delete;
    X11Host& operator=(const X11Host&) = delete;

    std::uint64_t NowMs() override { return BootTimeMs(); }
    double Scale() override { return scale_; }

    void Sleep(std::uint32_t ms) override { SleepMs(ms); }

    bool WindowCreated(Window& window) override {
        // Device pixels: the client area at the window's scale, and the edge we draw around it.
        const int edge = EdgeWidth(window);
        const auto width = static_cast<unsigned>(x11::DeviceWidth(window) + 2 * edge);
        const auto height = static_cast<unsigned>(x11::DeviceHeight(window) + 2 * edge);
        const bool centred = window.x == CentredOnScreen || window.y == CentredOnScreen;
        const bool placed = centred || window.x != CW_USEDEFAULT;
        int x = 0;
        int y = 0;
        if (centred) {
            x = (DisplayWidth(display_, visual_.screen) - static_cast<int>(width)) / 2;
            y = (DisplayHeight(display_, visual_.screen) - static_cast<int>(height)) / 2;
        } else if (placed) {
            x = DevicePixels(window.x, window.scale);
            y = DevicePixels(window.y, window.scale);
        }
        XSetWindowAttributes attributes{};
        attributes.colormap = colormap_;
        attributes.border_pixel = 0;
        attributes.background_pixmap = None;
        // Structure: the window's unmapping, its size and its destruction by another client;
        // crossings: the end of a pointer grab that we did not ask for; properties: the states
        // the window manager gives it.
        attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                ButtonReleaseMask | PointerMotionMask | FocusChangeMask |
                                StructureNotifyMask | EnterWindowMask | LeaveWindowMask |
                                PropertyChangeMask;
        const ::Window native = XCreateWindow(
            display_, root_, x, y, width, height, 0, visual_.depth, InputOutput, visual_.visual,
            CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
        if (native == 0) return false;
        window.native = reinterpret_cast<void*>(native);
        byNative_[native] = window.handle;
        presenter_->WindowCreated(window);
        // The stand-in's own windows are its message boxes.
        windowManager_.Created(native, static_cast<int>(width), static_cast<int>(height),
                               !window.byProgram, (window.exStyle & WS_EX_TOPMOST) != 0);

        // A fixed size, and a place only where one was asked for.
        XSizeHints* size = XAllocSizeHints();
        size->flags = PMinSize | PMaxSize | (placed ? USPosition | PPosition : 0);
        size->x = x;
        size->y = y;
        size->min_width = size->max_width = static_cast<int>(width);
        size->min_height = size->max_height = static_cast<int>(height);
        XWMHints* hints = XAllocWMHints();
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XClassHint* klass = XAllocClassHint();
        klass->res_name = const_cast<char*>("ovenbell");
        klass->res_class = const_cast<char*>("Ovenbell");
        XTextProperty title{};
        char* titleText = window.title.data();
        XStringListToTextProperty(&titleText, 1, &title);
        XSetWMProperties(display_, native, &title, &title, nullptr, 0, size, hints, klass);
        XFree(title.value);
        XFree(size);
        XFree(hints);
        XFree(klass);
        SetProperty(native, atoms_.netWmName, atoms_.utf8String, 8, window.title.data(),
                    static_cast<int>(window.title.size()));
        Atom protocols[] = {atoms_.deleteWindow, atoms_.ping};
        XSetWMProtocols(display_, native, protocols, 2);
        long pid = static_cast<long>(getpid());
        SetProperty(native, atoms_.netWmPid, XA_CARDINAL, 32, &pid, 1);
        if ((window.exStyle & WS_EX_TOPMOST) != 0) {
            // Read by the window manager when the window is first mapped.
            SetProperty(native, atoms_.netWmState, XA_ATOM, 32, &atoms_.stateAbove, 1);
        }
        if ((window.style & WS_CAPTION) == WS_CAPTION) {
            AskForPlainCaption(native, (window.style & WS_SYSMENU) != 0);
        }
        if (const IconImage* icon = ShownIcon(window.windowClass.icon)) {
            SetIcon(native, *icon, window.scale);
        }
        return true;
    }

    void WindowDestroyed(Window& window) override {
        presenter_->WindowDestroyed(window);
        if (const ::Window native = NativeOf(window)) {
            byNative_.erase(native);
            flashEnds_.erase(window.handle);
            presenter_->Forget(native);
            windowManager_.Forget(native);
            XDestroyWindow(display_, native);
            XFlush(display_);
        }
        window.native = nullptr;
    }

    void WindowShown(Window& window, bool shown) override {
        const ::Window native = NativeOf(window);
        if (native == 0) return;
        if (shown) {
            if (!window.byProgram) windowManager_.BoxShowing(native, input_.LastEventTime());
            XMapRaised(display_, native);
            if (!autoRepeatDetectable_) {
                // Auto-repeat then comes as presses alone, not as release-press pairs. Asked
                // once the first window is on its way: its reply is awaited while the window
                // manager maps the window, and no key reaches a window before that.
                Bool detectable = False;
                XkbSetDetectableAutoRepeat(display_, True, &detectable);
                autoRepeatDetectable_ = true;
            }
        } else {
            XWithdrawWindow(display_, native, visual_.screen);
            presenter_->Forget(native);
        }
        XFlush(display_);
    }

    void Present(Window& window, const RECT& area) override {
        presenter_->SendPixels(window, area, false);
    }

    void Poll() override {
        // Only what was already read: the connection is read in Wait, once poll says there is
        // something, since every read attempt with nothing to read is a failed system call.
        TranslateReadEvents();
    }

    bool Wait(std::optional<std::uint64_t> deadlineMs) override {
        if (XEventsQueued(display_, QueuedAlready) == 0) {
            SendQueued(display_);
            const std::uint64_t now = NowMs();
            std::optional<std::uint64_t> wake = deadlineMs;
            auto earlier = [&wake](std::uint64_t at) { wake = wake ? std::min(*wake, at) : at; };
            for (const auto& [window, end] : flashEnds_) earlier(end);
            std::vector<pollfd> polled{{ConnectionNumber(display_), POLLIN, 0}};
            std::vector<std::optional<std::uint64_t>> watchDue;
            for (LoopWatch* watch : watches_) {
                watch->Prepare();
                polled.push_back({watch->Descriptor(), watch->Events(), 0});
                watchDue.push_back(watch->DueMs());
                if (watchDue.back()) earlier(*watchDue.back());
            }
            int timeout = -1;
            if (wake) {
                timeout = static_cast<int>(
                    std::min<std::uint64_t>(*wake > now ? *wake - now : 0, 1u << 30));
            }
            // A timeout is a timer's wake-up: the connection is not read. A lost connection is,
            // so that Xlib learns of it.
            const bool ready = poll(polled.data(), polled.size(), timeout) > 0;
            if (ready && polled[0].revents != 0) XEventsQueued(display_, QueuedAfterReading);
            // A watch may add another as it runs; that one joins the next turn.
            for (std::size_t i = 0; i < watchDue.size(); ++i) {
                const std::optional<std::uint64_t>& due = watchDue[i];
                if ((ready && polled[i + 1].revents != 0) || (due && NowMs() >= *due)) {
                    watches_[i]->Process();
                }
            }
        }
        TranslateReadEvents();
        return true;
    }

    void GrabPointer(Window* window) override {
        const ::Window native = window != nullptr ? NativeOf(*window) : 0;
        if (native != 0) {
            // Crossings from before this request tell of earlier grabs.
            input_.GrabAsked(NextRequest(display_));
            // Every pointer event comes to the capturing window, wherever the pointer is.
            XGrabPointer(display_, native, False,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime);
        } else {
            XUngrabPointer(display_, CurrentTime);
        }
        XFlush(display_);
    }

    bool Raise(Window& window) override {
        const ::Window native = NativeOf(window);
        if (native == 0) return false;
        XRaiseWindow(display_, native);
        // Source 1: an application asks; the window manager decides whether to give focus.
        SendToWindowManager(native, atoms_.netActiveWindow, 1,
                            static_cast<long>(input_.LastEventTime()), 0);
        XFlush(display_);
        return true;
    }

    void Flash(Window& window, UINT count, DWORD intervalMs) override {
        const ::Window native = NativeOf(window);
        if (native == 0) return;
        // The desktop flashes an urgent window its own way; we keep it urgent for as long as the
        // platform would flash it, or until it is focused when no count is given.
        SetUrgent(native, true);
        if (count > 0) {
            flashEnds_[window.handle] =
                NowMs() + std::uint64_t{count} * std::max<DWORD>(intervalMs, 1);
        }
    }

    void StopFlashing(Window& window) override {
        if (const ::Window native = NativeOf(window)) SetUrgent(native, false);
        flashEnds_.erase(window.handle);
    }

    UINT SynthesizeKeys(const INPUT* inputs, UINT count) override {
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) return 0;
        UINT sent = 0;
        for (UINT i = 0; i < count; ++i) {
            if (inputs[i].type != INPUT_KEYBOARD) continue;
            const KeySym symbol = x11::KeySymOf(inputs[i].ki.wVk);
            const KeyCode code = symbol == 0 ? 0 : XKeysymToKeycode(display_, symbol);
            if (code == 0) continue;
            const bool press = (inputs[i].ki.dwFlags & KEYEVENTF_KEYUP) == 0;
            if (XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime)) ++sent;
        }
        XFlush(display_);
        return sent;
    }

    void WakeDisplay() override { x11::WakeDisplay(display_); }

    // The display always has the window's own progress to show; the launcher's joins it once
    // the session bus offers it.
    TaskbarFactory TaskbarOffer() override { return MakeDisplayTaskbar; }
    bool AnnouncesTaskbarButtons() override { return true; }

    ITaskbarList3* MakeTaskbar() {
        return x11::MakeWindowProgressTaskbar(*this, launcher_ != nullptr ? launcher_() : nullptr);
    }
    // The buttons are announced again, so that the program's taskbar object, made anew, carries
    // the launcher's progress too.
    void OfferTaskbar(TaskbarFactory launcher) {
        if (launcher == launcher_) return;
        launcher_ = launcher;
        AnnounceTaskbarButtons();
    }

    // The whole percentage, as Cinnamon's window manager reads it; none is no property.
    void Show(HWND handle, std::optional<unsigned> percent) override {
        const Window* window = FindWindow(handle);
        const ::Window native = window != nullptr ? NativeOf(*window) : 0;
        if (native == 0) return;
        if (percent) {
            const long value = *percent;
            SetProperty(native, atoms_.windowProgress, XA_CARDINAL, 32, &value, 1);
        } else {
            XDeleteProperty(display_, native, atoms_.windowProgress);
        }
        XFlush(display_);
    }
    void Watch(LoopWatch* watch) { watches_.push_back(watch); }
    HWND Focused() const { return focused_; }

    std::optional<OnScreen> Where(HWND handle) {
        const Window* window = FindWindow(handle);
        const ::Window native = window != nullptr ? NativeOf(*window) : 0;
        if (native == 0) return std::nullopt;
        ::Window root = 0;
        ::Window child = 0;
        int x = 0;
        int y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        // A window another client just destroyed answers neither.
        if (XGetGeometry(display_, native, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
            XTranslateCoordinates(display_, native, root_, 0, 0, &x, &y, &child) == 0) {
            return std::nullopt;
        }
        const int edge = EdgeWidth(*window);
        const RECT own{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
        const auto [left, right, top, bottom] = windowManager_.FrameExtents(native);
        return OnScreen{
            RECT{own.left - left, own.top - top, own.right + right, own.bottom + bottom}, own,
            RECT{x + edge, y + edge, x + edge + x11::DeviceWidth(*window),
                 y + edge + x11::DeviceHeight(*window)}};
    }

  private:
    template <typename T>
    void SetProperty(::Window native, Atom property, Atom type, int format, const T* data,
                     int count) {
        XChangeProperty(display_, native, property, type, format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data), count);
    }

    void SendToWindowManager(::Window native, Atom message, long a, long b, long c) {
        x11::SendToWindowManager(display_, root_, native, message, a, b, c);
    }

    // Asks the window manager for a caption that moves the window and, with `closeBox`, closes it:
    // no minimise or maximise box and no sizing border, as a fixed-size captioned window has on
    // the platform. The Motif hints most window managers read: flags, functions, decorations,
    // input mode, status.
    void AskForPlainCaption(::Window native, bool closeBox) {
        constexpr long functions = 1, decorations = 2;
        constexpr long functionMove = 4, functionClose = 32;
        constexpr long border = 2, title = 8, menu = 16;
        const long hints[5] = {functions | decorations,
                               functionMove | (closeBox ? functionClose : 0),
                               border | title | (closeBox ? menu : 0), 0, 0};
        SetProperty(native, atoms_.motifHints, atoms_.motifHints, 32, hints, 5);
    }

    // The icon as it is and, on a scaled desktop, at the size it takes there, so that the window
    // manager need not stretch it.
    void SetIcon(::Window native, const IconImage& icon, double scale) {
        std::vector<long> data;
        AppendIcon(data, icon);
        const int width = DevicePixels(icon.width, scale);
        const int height = DevicePixels(icon.height, scale);
        if (width != icon.width) AppendIcon(data, ScaledIcon(icon, width, height));
        SetProperty(native, atoms_.netWmIcon, XA_CARDINAL, 32, data.data(),
                    static_cast<int>(data.size()));
    }

    // Width, height, then ARGB pixels, each in a long whatever its size.
    static void AppendIcon(std::vector<long>& data, const IconImage& icon) {
        data.push_back(icon.width);
        data.push_back(icon.height);
        for (const std::uint32_t pixel : icon.pixels) data.push_back(static_cast<long>(pixel));
    }

    void SetUrgent(::Window native, bool urgent) {
        if (XWMHints* hints = XGetWMHints(display_, native)) {
            hints->flags = urgent ? hints->flags | XUrgencyHint : hints->flags & ~XUrgencyHint;
            XSetWMHints(display_, native, hints);
            XFree(hints);
        }
        // Window managers that go by the newer state instead; 1 adds it, 0 removes it.
        SendToWindowManager(native, atoms_.netWmState, urgent ? 1 : 0,
                            static_cast<long>(atoms_.stateDemandsAttention), 0);
        XFlush(display_);
    }

    // The desktop's X resources or its settings changed: at another scale every window takes it,
    // as if it had been made at it, and paints itself again.
    void FollowScale() {
        const std::string resources = CurrentResources(display_, root_);
        const double scale =
            ScaleFrom(resources.empty() ? nullptr : resources.c_str(), settings_->Scale());
        if (scale == scale_) return;
        scale_ = scale;
        for (Window* window : AllWindows()) {
            if (NativeOf(*window) != 0) Rescale(*window);
        }
        XFlush(display_);
    }

    void Rescale(Window& window) {
        const ::Window native = NativeOf(window);
        const std::optional<OnScreen> before = Where(window.handle);
        window.scale = scale_;
        presenter_->WindowDestroyed(window);
        presenter_->WindowCreated(window);
        if (window.surface != nullptr) {
            cairo_surface_set_device_scale(window.surface, window.scale, window.scale);
        }
        const int edge = EdgeWidth(window);
        const int width = x11::DeviceWidth(window) + 2 * edge;
        const int height = x11::DeviceHeight(window) + 2 * edge;
        if (XSizeHints* size = XAllocSizeHints()) {
            long supplied = 0;
            XGetWMNormalHints(display_, native, size, &supplied);
            // The place asked for below is the window's own, not its frame's.
            size->flags |= PMinSize | PMaxSize | PWinGravity;
            size->min_width = size->max_width = width;
            size->min_height = size->max_height = height;
            size->win_gravity = StaticGravity;
            XSetWMNormalHints(display_, native, size);
            XFree(size);
        }
        windowManager_.FixedSizeChanged(native, width, height);
        if (before) {
            // Its middle stays where it was, as far as the screen has room for it and its frame:
            // a box stays in the middle, a timer in a corner stays whole in it.
            const RECT& was = before->window;
            const auto [left, right, top, bottom] = windowManager_.FrameExtents(native);
            const int x =
                std::max(left, std::min((was.left + was.right - width) / 2,
                                        DisplayWidth(display_, visual_.screen) - width - right));
            const int y =
                std::max(top, std::min((was.top + was.bottom - height) / 2,
                                       DisplayHeight(display_, visual_.screen) - height - bottom));
            XMoveResizeWindow(display_, native, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height));
        } else {
            XResizeWindow(display_, native, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
        }
        if (const IconImage* icon = ShownIcon(window.windowClass.icon)) {
            SetIcon(native, *icon, window.scale);
        }
        // Painted before the server asks for the larger window's pixels, which a new pixmap
        // does not have yet.
        Invalidate(window, nullptr, true);
        PaintNow(window);
    }

    // Translates the events already read from the connection and ends finished flashes.
    void TranslateReadEvents() {
        EndFinishedFlashes();
        while (XEventsQueued(display_, QueuedAlready) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            Translate(event);
        }
    }

    HWND Find(::Window native) const {
        const auto found = byNative_.find(native);
        return found == byNative_.end() ? nullptr : found->second;
    }

    void EndFinishedFlashes() {
        const std::uint64_t now = NowMs();
        for (auto it = flashEnds_.begin(); it != flashEnds_.end();) {
            if (it->second <= now) {
                // Unseen, it keeps asking, as the platform's taskbar button stays lit after its
                // flashes until the window is activated; its focus ends the request.
                if (Window* window = FindWindow(it->first);
                    window && NativeOf(*window) && focused_ == it->first) {
                    SetUrgent(NativeOf(*window), false);
                }
                it = flashEnds_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Translate(XEvent& event) {
        // The manager's news come on the root and on its own window, which is none of ours.
        const x11::DesktopSettings::Changes changes = settings_->Read(event);
        if (changes.doubleClick) SetDoubleClickRule(settings_->DoubleClick());
        if (changes.scale) FollowScale();
        if (event.xany.window == root_) {
            if (event.type == PropertyNotify && event.xproperty.atom == XA_RESOURCE_MANAGER) {
                FollowScale();
            }
            return;
        }
        const HWND handle = Find(event.xany.window);
        Window* window = FindWindow(handle);
        if (window == nullptr) return;
        switch (event.type) {
            case Expose:
                // The client area's pixels are kept, so an uncovered part is shown again as is.
                if (event.xexpose.count == 0) {
                    presenter_->DrawClientEdge(*window);
                    presenter_->SendPixels(
                        *window, RECT{0, 0, window->clientWidth, window->clientHeight}, true);
                    presenter_->FillSurplus(*window);
                }
                break;
            case ConfigureNotify:
                // Real from the server, or sent by a window manager that moved its frame.
                ++window->placeChanges;
                presenter_->Resized(*window, event.xconfigure.width, event.xconfigure.height);
                windowManager_.Configured(NativeOf(*window), event.xconfigure.width,
                                          event.xconfigure.height);
                break;
            case PropertyNotify:
                windowManager_.PropertyChanged(NativeOf(*window), event.xproperty.atom);
                break;
            case MapNotify:
                if (!window->byProgram) windowManager_.BoxMapped(NativeOf(*window));
                break;
            case ClientMessage:
                TranslateClientMessage(handle, event.xclient);
                break;
            case DestroyNotify:
                DestroyedByOtherClient(*window);
                return;
            case FocusIn:
                if (NativeOf(*window)) SetUrgent(NativeOf(*window), false);
                flashEnds_.erase(handle);
                focused_ = handle;
                break;
            case FocusOut:
                if (focused_ == handle) focused_ = nullptr;
                input_.Translate(*window, event);
                break;
            default:
                input_.Translate(*window, event);
                break;
        }
    }

    // Another client destroyed the X window (ours are forgotten before they go): the window is
    // gone, so the program hears of it as of any destruction, and a main window's WM_DESTROY
    // ends the program as a close would.
    void DestroyedByOtherClient(Window& window) {
        const ::Window native = NativeOf(window);
        byNative_.erase(native);
        flashEnds_.erase(window.handle);
        presenter_->Forget(native);
        windowManager_.Forget(native);
        window.native = nullptr;
        Destroy(window.handle);
    }

    void TranslateClientMessage(HWND handle, XClientMessageEvent& event) {
        if (event.message_type != atoms_.protocols) return;
        const auto protocol = static_cast<Atom>(event.data.l[0]);
        if (protocol == atoms_.deleteWindow) {
            // The close box: the system menu's Close, as the platform reports it.
            Post(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (protocol == atoms_.ping) {
            // The window manager asks whether we still answer.
            event.window = root_;
            XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                       reinterpret_cast<XEvent*>(&event));
            XFlush(display_);
        }
    }

    Display* display_;
    XVisualInfo visual_;
    double scale_ = 1;
    ::Window root_ = 0;
    Colormap colormap_ = 0;
    std::unique_ptr<x11::Presenter> presenter_;
    x11::Input input_;
    x11::WindowManager windowManager_;
    std::unique_ptr<x11::DesktopSettings> settings_;
    Atoms atoms_{};
    std::map<::Window, HWND> byNative_;
    std::map<HWND, std::uint64_t> flashEnds_;
    TaskbarFactory launcher_ = nullptr;
    std::vector<LoopWatch*> watches_;
    HWND focused_ = nullptr;
    bool autoRepeatDetectable_ = false;
};

std::unique_ptr<X11Host> host;

ITaskbarList3* MakeDisplayTaskbar() {
    return host ? host->MakeTaskbar() : nullptr;
}

}  // namespace

Host* OpenDisplayHost(std::string& error) {
    if (host) return host.get();
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        error = std::getenv("WAYLAND_DISPLAY") != nullptr
                    ? "DISPLAY is not set; the timer needs X11 or XWayland"
                    : "DISPLAY is not set";
        return nullptr;
    }
    bool timedOut = false;
    Display* display = OpenDisplayWithin(DisplayPatience, timedOut);
    if (display == nullptr) {
        error = timedOut ? std::string("display ") + name + " did not answer within " +
                               std::to_string(DisplayPatience.count()) + " s"
                         : std::string("cannot open display ") + name;
        return nullptr;
    }
    XSetIOErrorHandler(EndOnLostConnection);
    XVisualInfo visual{};
    if (!x11::ChooseVisual(display, DefaultScreen(display), visual)) {
        XCloseDisplay(display);
        error =
            std::string("display ") + name + " has no true-colour visual of 15, 16, 24 or 30 bits";
        return nullptr;
    }
    XSetErrorHandler(IgnoreError);
    host = std::make_unique<X11Host>(display, visual);
    return host.get();
}

void OfferTaskbar(TaskbarFactory factory) {
    if (host) host->OfferTaskbar(factory);
}

void WatchInLoop(LoopWatch* watch) {
    if (host) host->Watch(watch);
}

HWND FocusedWindow() {
    return host ? host->Focused() : nullptr;
}

std::optional<OnScreen> WindowOnScreen(HWND window) {
    return host ? host->Where(window) : std::nullopt;
}

void CloseDisplayHost() {
    host.reset();
}

}  // namespace standin
