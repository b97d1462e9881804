// The desktop's scale from Xft.dpi and the toolkits' scale variables, following GTK 3 and Qt 5/6
// on X11:
// - Xft.dpi / 96 is the base. Desktops that scale (GNOME, KDE, XWayland when applications scale
//   themselves) set Xft.dpi for the programs that do not; Qt 6 (and Qt 5 with its screen scaling
//   on) takes a screen's factor from it, fractional as it is, and GTK 3 sizes its text by it.
// - GDK_SCALE, a whole number, replaces the base: GTK 3 takes it as the window scale the user
//   chose and no longer asks the display; like GTK, only its leading digits count ("2.5" is 2).
// - QT_SCALE_FACTOR multiplies the base from Xft.dpi, as Qt multiplies it onto its screen's
//   factor. It does not multiply GDK_SCALE: users and desktops that set both mean one scale
//   for either toolkit, and the product would scale the window twice.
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

}  // namespace

double DesktopScale(const char* resources, const char* gdkScale, const char* qtScaleFactor) {
    double scale = 1;
    if (const auto gdk = GdkScale(gdkScale)) {
        scale = *gdk;
    } else {
        if (const auto dpi = XftDpi(resources)) scale = *dpi / BaseDpi;
        if (const auto qt = LeadingNumber(qtScaleFactor, true)) scale *= *qt;
    }
    return std::clamp(scale, SmallestScale, LargestScale);
}

}  // namespace standin::x11
