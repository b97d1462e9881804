// The desktop's settings manager (XSETTINGS), which GTK programs follow: the values of it that
// scale them, kept as it changes them, through libxsettings-client.
#pragma once

#include <X11/Xlib.h>

#include "x11/desktop_scale.h"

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

    // Reads the event if it is the manager's news; true when that changed a value of the scale.
    bool ScaleChangedBy(XEvent& event);

    // One setting told anew, changed or gone (null).
    void Heard(const char* name, const _XSettingsSetting* setting);

  private:
    _XSettingsClient* client_ = nullptr;
    ScaleSettings scale_;
    bool changed_ = false;
};

}  // namespace standin::x11
