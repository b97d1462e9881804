/*
 * Forces the monitor on through DPMS only when the server reports the extension, the capability
 * and DPMS enabled, then resets the screen saver.
 */
#include "x11/display_power.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace standin::x11 {

void WakeDisplay(Display* display) {
    int event = 0, error = 0;
    CARD16 level = 0;
    BOOL enabled = False;
    if (DPMSQueryExtension(display, &event, &error) && DPMSCapable(display) &&
        DPMSInfo(display, &level, &enabled) && enabled) {
        DPMSForceLevel(display, DPMSModeOn);
    }
    // As the platform's wake-up does.
    XResetScreenSaver(display);
    // Sends the queued requests now, since no reply is awaited to flush them.
    XFlush(display);
}

}  // namespace standin::x11
