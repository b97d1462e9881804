// The fixed size held against the window manager, the boxes above the timer, and the focus: the
// requests of the desktop's conventions (EWMH) that these take.
#include "x11/window_manager.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <vector>

namespace standin::x11 {

namespace {

// _NET_WM_STATE's actions, and _NET_RESTACK_WINDOW's source for a pager, which window managers
// obey rather than weigh as an application's wish.
constexpr long StateRemove = 0;
constexpr long StateAdd = 1;
constexpr long SourcePager = 2;

// The 32-bit values of a window's property of `type`, at most `most` of them; none where it has
// no such property.
std::vector<unsigned long> PropertyValues(Display* display, ::Window native, Atom property,
                                          Atom type, long most) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, native, property, 0, most, False, type, &actualType, &format,
                           &count, &after, &data) != Success) {
        return values;
    }
    if (data != nullptr && actualType == type && format == 32) {
        // Xlib hands 32-bit values over as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    return values;
}

}  // namespace

void SendToWindowManager(Display* display, ::Window root, ::Window native, Atom message, long a,
                         long b, long c, long d) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = native;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

WindowManager::WindowManager(Display* display, ::Window root) : display_(display), root_(root) {
    const char* names[] = {"_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_RESTACK_WINDOW",
                           "_NET_WM_USER_TIME",
                           "_NET_FRAME_EXTENTS"};
    Atom atoms[10];
    XInternAtoms(display, const_cast<char**>(names), 10, False, atoms);
    state_ = atoms[0];
    above_ = atoms[1];
    fullscreen_ = atoms[2];
    maximizedVert_ = atoms[3];
    maximizedHorz_ = atoms[4];
    windowType_ = atoms[5];
    dialogType_ = atoms[6];
    restack_ = atoms[7];
    userTime_ = atoms[8];
    frameExtents_ = atoms[9];
}

void WindowManager::Created(::Window native, int width, int height, bool box, bool above) {
    fixed_[native] = Fixed{width, height, above, std::nullopt};
    if (box) {
        XChangeProperty(display_, native, windowType_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dialogType_), 1);
    }
}

void WindowManager::Forget(::Window native) {
    fixed_.erase(native);
    std::erase(boxes_, native);
}

void WindowManager::Configured(::Window native, int width, int height) {
    const auto found = fixed_.find(native);
    if (found == fixed_.end()) return;
    Fixed& fixed = found->second;
    if (width == fixed.width && height == fixed.height) {
        fixed.refused.reset();
        return;
    }
    if (fixed.refused == std::pair{width, height}) return;
    fixed.refused = std::pair{width, height};
    DropImposedStates(native);
    XResizeWindow(display_, native, static_cast<unsigned>(fixed.width),
                  static_cast<unsigned>(fixed.height));
    XFlush(display_);
}

void WindowManager::FixedSizeChanged(::Window native, int width, int height) {
    const auto found = fixed_.find(native);
    if (found == fixed_.end()) return;
    found->second.width = width;
    found->second.height = height;
    found->second.refused.reset();
}

WindowManager::Extents WindowManager::FrameExtents(::Window native) {
    const auto sides = PropertyValues(display_, native, frameExtents_, XA_CARDINAL, 4);
    if (sides.size() != 4) return {};
    return {static_cast<int>(sides[0]), static_cast<int>(sides[1]), static_cast<int>(sides[2]),
            static_cast<int>(sides[3])};
}

void WindowManager::PropertyChanged(::Window native, Atom property) {
    if (property == state_ && fixed_.contains(native)) {
        DropImposedStates(native);
        XFlush(display_);
    }
}

void WindowManager::BoxShowing(::Window native, ::Time userTime) {
    if (userTime == CurrentTime) return;
    const long time = static_cast<long>(userTime);
    XChangeProperty(display_, native, userTime_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
}

void WindowManager::BoxMapped(::Window native) {
    std::erase(boxes_, native);
    boxes_.push_back(native);
    RaiseBoxes();
}

// Only the states it holds: asking to remove one it lacks would be a request for nothing.
void WindowManager::DropImposedStates(::Window native) {
    bool above = false, fullscreen = false, maximized = false;
    for (const unsigned long state : PropertyValues(display_, native, state_, XA_ATOM, 64)) {
        above = above || state == above_;
        fullscreen = fullscreen || state == fullscreen_;
        maximized = maximized || state == maximizedVert_ || state == maximizedHorz_;
    }
    if (fullscreen) SendState(native, StateRemove, fullscreen_, 0);
    if (maximized) SendState(native, StateRemove, maximizedVert_, maximizedHorz_);
    // Some managers keep a window in one layer only, so fullscreen or maximised took it out of
    // the one above the others. Only then: a user who turned it off meant it.
    const auto found = fixed_.find(native);
    if ((fullscreen || maximized) && !above && found != fixed_.end() && found->second.above) {
        SendState(native, StateAdd, above_, 0);
    }
}

// Oldest first, so that the newest ends on top. Both ways: some managers obey only the
// restacking message, others only the raise.
void WindowManager::RaiseBoxes() {
    for (const ::Window box : boxes_) {
        SendToWindowManager(display_, root_, box, restack_, SourcePager, 0, Above);
        XRaiseWindow(display_, box);
    }
    XFlush(display_);
}

void WindowManager::SendState(::Window native, long action, Atom first, Atom second) {
    SendToWindowManager(display_, root_, native, state_, action, static_cast<long>(first),
                        static_cast<long>(second), SourcePager);
}

}  // namespace standin::x11
