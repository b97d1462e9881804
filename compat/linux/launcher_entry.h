// The taskbar object of a Linux desktop: progress on the program's launcher icon, sent as the
// LauncherEntry signal on the session bus, which many docks and task managers show.
#pragma once

#include "host.h"

namespace standin {

// The application the signals speak for: the desktop entry the program is installed with.
inline constexpr const char* LauncherEntryAppUri = "application://ovenbell.desktop";

// Connects to the session bus, waiting a bounded time. With a bus, returns what makes taskbar
// objects that speak on it; without one, null.
TaskbarFactory ConnectLauncherEntry();

}  // namespace standin
