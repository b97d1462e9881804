// The real display: X11 windows showing the client areas' pixels, and native input turned into
// messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host.h"

namespace standin {

// Null, with the reason in `error`, when there is no display to open windows on.
Host* OpenDisplayHost(std::string& error);
// What the desktop beyond the display offers as the taskbar (launcher progress on the session
// bus), joined to the display's own taskbar objects, which show the progress on the window: shown
// windows are announced as taskbar buttons again, so that the program makes its object anew.
void OfferTaskbar(TaskbarFactory launcher);

// A connection besides the display's that the message loop waits on (the session bus's). Talking
// to it must never hold the timer up, so it is never waited on by itself: its descriptor (below
// 0: none) is polled with the display's for the events it names, the wait ends by its due time
// (on the host's clock) if it has one, and Process, which must not block, runs when it is ready
// or due.
class LoopWatch {
  public:
    // Runs first in each turn of the loop's wait, before the descriptor is asked for.
    virtual void Prepare() {}
    virtual int Descriptor() = 0;
    virtual short Events() = 0;
    virtual std::optional<std::uint64_t> DueMs() = 0;
    virtual void Process() = 0;

  protected:
    ~LoopWatch() = default;
};
// Adds a watch to those the loop waits on; it must outlive the display host.
void WatchInLoop(LoopWatch* watch);
// The window that has the keyboard focus, or null.
HWND FocusedWindow();
// Where a window is on the screen now, in device pixels, as the X server has it (asked each
// time: the window manager moves it without a word to us): its frame (with the window manager's
// decorations, as far as the manager tells them), its X window, and the client area inside the
// edge we draw. None for a window without an X window.
struct OnScreen {
    RECT frame;
    RECT window;
    RECT client;
};
std::optional<OnScreen> WindowOnScreen(HWND window);
void CloseDisplayHost();

}  // namespace standin
