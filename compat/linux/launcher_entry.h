// The taskbar object of a Linux desktop: progress on the program's launcher icon, sent as the
// LauncherEntry signal on the session bus, which many docks and task managers show.
#pragma once

namespace standin {

// The application the signals speak for: the desktop entry the program is installed with.
inline constexpr const char* LauncherEntryAppUri = "application://ovenbell.desktop";

// Connects to the session bus, waiting a bounded time. With a bus, taskbar objects are created
// and taskbar buttons announced from then on; without one, nothing changes and true is not
// returned.
bool OfferLauncherEntryTaskbar();

}  // namespace standin
