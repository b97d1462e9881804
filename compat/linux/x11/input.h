// The input half of the X11 host: native input events become the platform's messages.
#pragma once

#include <set>

#include "x11/native.h"

namespace standin::x11 {

class Input {
  public:
    // Posts what an input event means for `window`; false when the event is not input.
    bool Translate(Window& window, XEvent& event);
    // A pointer grab is asked for with the request of this serial: crossings from before it
    // tell of earlier grabs.
    void GrabAsked(unsigned long serial) { grabSerial_ = serial; }
    // The time of the latest key or button event, which requests made for the user carry.
    ::Time LastEventTime() const { return lastEventTime_; }

  private:
    void TranslateKey(HWND handle, XKeyEvent& event);
    void TranslateButton(const Window& window, const XButtonEvent& event);

    ::Time lastEventTime_ = CurrentTime;
    unsigned long grabSerial_ = 0;
    // Key codes held down, so that a press can tell a repeat.
    std::set<unsigned> held_;
};

}  // namespace standin::x11
