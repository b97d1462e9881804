// The desktop's settings manager (XSETTINGS), which GTK programs follow: the values of it that
// scale them and that make a double-click, kept as it changes them, through libxsettings-client.
#pragma once

#include <optional>

#include "window_input.h"
#include "x11/desktop_scale.h"

// After the stand-in's headers: Xlib's macros (None, Bool, Status, ...) must not reach them.
#include <X11/Xlib.h>

struct _XSettingsClient;
struct _XSettingsSetting;

namespace standin::x11 {

class DesktopSettings {
  public:
    // Listens to the manager of `screen`, now and whenever one starts, ends or changes its values.
    // The root window keeps the events it selected before.
    DesktopSettings(Display* display, int screen);
    ~DesktopSettings();

    DesktopSettings(const DesktopSettings&) = delete;
    DesktopSettings& operator=(const DesktopSettings&) = delete;

    const ScaleSettings& Scale() const { return scale_; }
    // The double-click's time and distance as the user set them, the system's where not.
    DoubleClickRule DoubleClick() const;

    // What an event of the manager's changed.
    struct Changes {
        bool scale = false;
        bool doubleClick = false;
    };
    // Reads the event if it is the manager's news.
    Changes Read(XEvent& event);

    // One setting told anew, changed or gone (null).
    void Heard(const char* name, const _XSettingsSetting* setting);

  private:
    _XSettingsClient* client_ = nullptr;
    ScaleSettings scale_;
    std::optional<int> doubleClickTime_;      // Net/DoubleClickTime, in milliseconds
    std::optional<int> doubleClickDistance_;  // Net/DoubleClickDistance, in pixels
    Changes changes_;
};

}  // namespace standin::x11
