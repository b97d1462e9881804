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

// Keeps the value an integer setting has now; true when that is another.
bool Keep(std::optional<int>& kept, const XSettingsSetting* setting) {
    std::optional<int> now;
    if (setting != nullptr && setting->type == XSETTINGS_TYPE_INT) now = setting->data.v_int;
    const bool changed = now != kept;
    kept = now;
    return changed;
}

}  // namespace

DesktopSettings::DesktopSettings(Display* display, int screen) {
    // In the body: the client tells the values it finds at once, into members made by now.
    client_ = xsettings_client_new(display, screen, Notify, Watch, this);
    // Those are the start's, not a change.
    changes_ = {};
}

DesktopSettings::~DesktopSettings() {
    if (client_ != nullptr) xsettings_client_destroy(client_);
}

DoubleClickRule DesktopSettings::DoubleClick() const {
    DoubleClickRule rule;
    if (doubleClickTime_ && *doubleClickTime_ > 0) rule.ms = static_cast<DWORD>(*doubleClickTime_);
    if (doubleClickDistance_ && *doubleClickDistance_ >= 0) rule.radius = *doubleClickDistance_;
    return rule;
}

DesktopSettings::Changes DesktopSettings::Read(XEvent& event) {
    if (client_ == nullptr) return {};
    xsettings_client_process_event(client_, &event);
    const Changes changes = changes_;
    changes_ = {};
    return changes;
}

void DesktopSettings::Heard(const char* name, const XSettingsSetting* setting) {
    const auto is = [name](const char* wanted) { return std::strcmp(name, wanted) == 0; };
    if (is("Gdk/WindowScalingFactor")) {
        changes_.scale |= Keep(scale_.windowScalingFactor, setting);
    } else if (is("Gdk/UnscaledDPI")) {
        changes_.scale |= Keep(scale_.unscaledDpi, setting);
    } else if (is("Xft/DPI")) {
        changes_.scale |= Keep(scale_.xftDpi, setting);
    } else if (is("Net/DoubleClickTime")) {
        changes_.doubleClick |= Keep(doubleClickTime_, setting);
    } else if (is("Net/DoubleClickDistance")) {
        changes_.doubleClick |= Keep(doubleClickDistance_, setting);
    }
}

}  // namespace standin::x11
