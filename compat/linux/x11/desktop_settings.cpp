#include "x11/desktop_settings.h"

#include <xsettings-client.h>

#include <cstring>

namespace standin::x11 {

namespace {

void Notify(const char* name, XSettingsAction action, XSettingsSetting* setting, void* data) {
    static_cast<DesktopSettings*>(data)->Heard(
        name, action == XSETTINGS_ACTION_DELETED ? nullptr : setting);
}

// The client selects the events it needs itself, and the host hands it every event.
void Watch(::Window, Bool, long, void*) {}

}  // namespace

DesktopSettings::DesktopSettings(Display* display, int screen) {
    // In the body: the client tells the values it finds at once, into members made by now.
    client_ = xsettings_client_new(display, screen, Notify, Watch, this);
    // Those are the start's, not a change.
    changed_ = false;
}

DesktopSettings::~DesktopSettings() {
    if (client_ != nullptr) xsettings_client_destroy(client_);
}

bool DesktopSettings::ScaleChangedBy(XEvent& event) {
    if (client_ == nullptr) return false;
    xsettings_client_process_event(client_, &event);
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

void DesktopSettings::Heard(const char* name, const XSettingsSetting* setting) {
    std::optional<int>* value = nullptr;
    if (std::strcmp(name, "Gdk/WindowScalingFactor") == 0) {
        value = &scale_.windowScalingFactor;
    } else if (std::strcmp(name, "Gdk/UnscaledDPI") == 0) {
        value = &scale_.unscaledDpi;
    } else if (std::strcmp(name, "Xft/DPI") == 0) {
        value = &scale_.xftDpi;
    } else {
        return;
    }
    std::optional<int> now;
    if (setting != nullptr && setting->type == XSETTINGS_TYPE_INT) now = setting->data.v_int;
    if (now != *value) changed_ = true;
    *value = now;
}

}  // namespace standin::x11
