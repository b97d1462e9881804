// What the window system needs from whatever shows its windows: the X11 display, or the headless
// host of the tests. Every offer of the desktop (a taskbar object, display power) reaches the
// Win32 layer through it. Time is in milliseconds on the host's own clock.
#pragma once

#include <cstdint>
#include <optional>

#include "win32_api.h"

namespace standin {

struct Window;

using TaskbarFactory = ITaskbarList3* (*)();

class Host {
  public:
    virtual ~Host() = default;

    virtual std::uint64_t NowMs() = 0;
    // Device pixels per program pixel, fixed for the run. The program keeps its 96-dpi pixels,
    // as the platform keeps them for a program that declares no DPI awareness; each window's
    // pixels are this many times larger on the desktop.
    virtual double Scale() = 0;
    // Holds the thread for a while (a tone); the headless host lets its clock jump instead.
    virtual void Sleep(std::uint32_t ms) = 0;

    // False when the display could not make the window; its creation then fails. The host may
    // give the window its surface (the client area in device pixels, drawn on with the window's
    // device scale), which it then takes back by WindowDestroyed; without one the window's
    // pixels are an image in memory.
    virtual bool WindowCreated(Window& window) = 0;
    virtual void WindowDestroyed(Window& window) = 0;
    virtual void WindowShown(Window& window, bool shown) = 0;
    // The window's pixels inside `area` have changed.
    virtual void Present(Window& window, const RECT& area) = 0;

    // Turns native events that are already waiting into posted messages.
    virtual void Poll() = 0;
    // Waits for native events until the deadline (none: for ever) and posts them. False when no
    // event can ever come again, which ends every message loop.
    virtual bool Wait(std::optional<std::uint64_t> deadlineMs) = 0;

    // Every pointer event goes to `window` (null: the grab ends), wherever the pointer is.
    virtual void GrabPointer(Window* window) = 0;
    // Brings the window to the front and asks for the focus; false when the desktop refuses.
    virtual bool Raise(Window& window) = 0;
    virtual void Flash(Window& window, UINT count, DWORD intervalMs) = 0;
    virtual void StopFlashing(Window& window) = 0;
    // Synthesised key presses and releases; returns how many were inserted.
    virtual UINT SynthesizeKeys(const INPUT* inputs, UINT count) = 0;
    virtual void WakeDisplay() = 0;

    // What makes the desktop's taskbar objects, or null where it offers none (their creation
    // then fails).
    virtual TaskbarFactory TaskbarOffer() = 0;
    // Whether showing a window makes a taskbar button for it, announced with the registered
    // "TaskbarButtonCreated" message as the platform's shell does.
    virtual bool AnnouncesTaskbarButtons() = 0;
};

Host& CurrentHost();
void SetHost(Host* host);

}  // namespace standin
