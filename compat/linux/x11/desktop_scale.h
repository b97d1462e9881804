// The desktop's scale on X11, read where GTK and Qt read it: how many device pixels each of the
// program's 96-dpi pixels becomes.
#pragma once

#include <optional>

namespace standin::x11 {

// What the desktop's settings manager (XSETTINGS) tells GTK of its scale; each absent when there
// is no manager or it does not set it. The resolutions are in 1024ths of a dot per inch.
struct ScaleSettings {
    std::optional<int> windowScalingFactor{};  // Gdk/WindowScalingFactor
    std::optional<int> unscaledDpi{};          // Gdk/UnscaledDPI
    std::optional<int> xftDpi{};               // Xft/DPI
};

// From the RESOURCE_MANAGER text of the root window (`resources`, null when it has none), the
// settings manager's values and those of GDK_SCALE and QT_SCALE_FACTOR (null when unset). 1
// without any of them.
double DesktopScale(const char* resources, const ScaleSettings& settings, const char* gdkScale,
                    const char* qtScaleFactor);

}  // namespace standin::x11
