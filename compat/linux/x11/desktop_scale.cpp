// The desktop's scale from Xft.dpi, the settings manager and the toolkits' scale variables,
// following GTK 3 and Qt 5/6 on X11:
// - Xft.dpi / 96 is Qt's base. Desktops that scale (GNOME, KDE, XWayland when applications scale
//   themselves) set Xft.dpi for the programs that do not; Qt 6 (and Qt 5 with its screen scaling
//   on) takes a screen's factor from it, fractional as it is.
// - GTK 3 takes its window scale from the settings manager's Gdk/WindowScalingFactor and sizes
//   its text by Gdk/UnscaledDPI, or by Xft/DPI where that is missing, within each scaled pixel.
//   Xfce scales only that way: at its 2x its Xft.dpi stays 96. Where both are set (GNOME sets
//   Xft.dpi to the scaled resolution) they agree; where they do not, the larger wins, so that
//   neither toolkit's windows dwarf ours.
// - GDK_SCALE, a whole number, replaces all of these: GTK 3 takes it as the window scale the user
//   chose and no longer asks the display; like GTK, only its leading digits count ("2.5" is 2).
// - QT_SCALE_FACTOR multiplies the base, as Qt multiplies it onto its screen's factor. It does
//   not multiply GDK_SCALE: users and desktops that set both mean one scale for either toolkit,
//   and the product would scale the window twice.
// The platform never shrinks an unaware program below its 96 dpi, nor enlarges one beyond five
// times; neither do we.
#include "x11/desktop_scale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

namespace standin::x11 {

namespace {

constexpr double BaseDpi = 96;
constexpr double SmallestScale = 1;
constexpr double LargestScale = 5;

// A positive number at the start of `text` (with `whole`, nothing may follow it).
std::optional<double> LeadingNumber(const char* text, bool whole) {
    if (text == nullptr) return std::nullopt;
    const char* end = text + std::strlen(text);
    while (text < end && *text == ' ') ++text;
    while (end > text && end[-1] == ' ') --end;
    double value = 0;
    const auto [next, error] = std::from_chars(text, end, value);
    if (error != std::errc() || (whole && next != end) || !(value > 0)) return std::nullopt;
    return value;
}

std::optional<double> XftDpi(const char* resources) {
    if (resources == nullptr) return std::nullopt;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return std::nullopt;
    char* type = nullptr;
    XrmValue value{};
    std::optional<double> dpi;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        dpi = LeadingNumber(value.addr, false);
    }
    XrmDestroyDatabase(database);
    return dpi;
}

// GDK_SCALE as GTK reads it, as an integer; none when that is not a positive one.
std::optional<double> GdkScale(const char* text) {
    if (text == nullptr) return std::nullopt;
    const char* end = text + std::strlen(text);
    long value = 0;
    const auto [next, error] = std::from_chars(text, end, value);
    if (error != std::errc() || value < 1) return std::nullopt;
    return static_cast<double>(value);
}

// A positive setting; none for a missing or meaningless one.
std::optional<double> Positive(std::optional<int> value) {
    if (!value || *value < 1) return std::nullopt;
    return static_cast<double>(*value);
}

// The scale GTK 3 would draw at from the settings manager's values; none without them.
std::optional<double> GtkScale(const ScaleSettings& settings) {
    const auto window = Positive(settings.windowScalingFactor);
    auto dpi = Positive(settings.unscaledDpi);
    if (!dpi) dpi = Positive(settings.xftDpi);
    if (!window && !dpi) return std::nullopt;
    return window.value_or(1) * (dpi ? *dpi / 1024 / BaseDpi : 1);
}

}  // namespace

double DesktopScale(const char* resources, const ScaleSettings& settings, const char* gdkScale,
                    const char* qtScaleFactor) {
    double scale = 1;
    if (const auto gdk = GdkScale(gdkScale)) {
        scale = *gdk;
    } else {
        if (const auto dpi = XftDpi(resources)) scale = *dpi / BaseDpi;
        if (const auto gtk = GtkScale(settings)) scale = std::max(scale, *gtk);
        if (const auto qt = LeadingNumber(qtScaleFactor, true)) scale *= *qt;
    }
    return std::clamp(scale, SmallestScale, LargestScale);
}

}  // namespace standin::x11
