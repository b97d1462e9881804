// The presenting half of the X11 host: what a window's client area shows reaches its X window.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "x11/native.h"

namespace standin::x11 {

class Presenter {
  public:
    Presenter(Display* display, const XVisualInfo& visual);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // The first window gives the graphics context its screen.
    void WindowCreated(::Window native);
    // The X window is gone: what it showed is forgotten.
    void Forget(::Window native);
    void SendPixels(Window& window, const RECT& area, bool whole);
    void DrawClientEdge(const Window& window);

  private:
    Display* display_;
    XVisualInfo visual_;
    GC gc_ = nullptr;
    // What each X window shows, as the client area's rows were when last sent.
    std::map<::Window, std::vector<std::uint32_t>> shown_;
};

}  // namespace standin::x11
