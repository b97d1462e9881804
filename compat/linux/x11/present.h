// The presenting half of the X11 host: what a window's client area shows reaches its X window.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "x11/native.h"

namespace standin::x11 {

class Presenter {
  public:
    // `colormap` is the windows' colormap, of `visual`.
    Presenter(Display* display, const XVisualInfo& visual, Colormap colormap);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // The X window is made: the window gets its pixels on the server (server_surface.h), and
    // the first window gives the graphics context its screen.
    void WindowCreated(Window& window);
    // The window is going, or the display: its surface and pixmap go.
    void WindowDestroyed(Window& window);
    // The X window is gone: what is known of its size is forgotten.
    void Forget(::Window native);
    void SendPixels(Window& window, const RECT& area, bool whole);
    void DrawClientEdge(const Window& window);
    // The window manager made the X window this size; what lies beyond the face then shows the
    // face's background, never stale pixels.
    void Resized(const Window& window, int width, int height);
    void FillSurplus(const Window& window);

  private:
    std::optional<std::uint32_t> Background(const Window& window) const;
    // The visual's pixel for a grey of 0-255.
    unsigned long GreyPixel(unsigned grey);

    Display* display_;
    XVisualInfo visual_;
    Colormap colormap_;
    GC gc_ = nullptr;
    // The client edge's greys, asked of the server once each.
    std::map<unsigned, unsigned long> greys_;
    // Each window's pixels on the server, drawn by cairo.
    std::map<HWND, Pixmap> pixmaps_;
    struct Surplus {
        int width = 0;
        int height = 0;
        // The colour it was last filled with.
        std::optional<std::uint32_t> colour;
    };
    // X windows made larger than their face, with their size.
    std::map<::Window, Surplus> surplus_;
};

}  // namespace standin::x11
