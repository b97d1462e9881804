// The desktop's scale on X11, read where GTK and Qt read it: how many device pixels each of the
// program's 96-dpi pixels becomes.
#pragma once

namespace standin::x11 {

// From the RESOURCE_MANAGER text of the root window (`resources`, null when it has none) and the
// values of GDK_SCALE and QT_SCALE_FACTOR (null when unset). 1 without any of them.
double DesktopScale(const char* resources, const char* gdkScale, const char* qtScaleFactor);

}  // namespace standin::x11
