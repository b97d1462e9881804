// Between the program and its session bus module (ovenbell-session-bus.so, which carries sd-bus and
// is loaded only once the first frame is shown): the launcher entry and the accessibility question,
// each a part of the message loop's wait. No sd-bus header here: both sides include it.
#pragma once

#include <string>

#include "host.h"
#include "x11/display_host.h"

namespace standin::session_bus {

// Hears that the desktop's accessibility is on, once its bus, at `address`, has greeted us.
class AccessibilityAnswer {
  public:
    virtual void AccessibilityBusReady(const std::string& address) = 0;

  protected:
    ~AccessibilityAnswer() = default;
};

class Module {
  public:
    virtual ~Module() = default;
    // Starts connecting to the session bus; with a bus, what makes taskbar objects that speak on
    // it, whose connection `LauncherEntryWatch` runs in the loop; without one, null.
    virtual TaskbarFactory ConnectLauncherEntry() = 0;
    virtual LoopWatch& LauncherEntryWatch() = 0;
    // Asks the session bus whether accessibility is on, and while it is off listens for it turning
    // on; the watch runs the question and the listening in the loop.
    virtual LoopWatch& AskAccessibility(AccessibilityAnswer& answer) = 0;
};

// The module's one exported function.
using OpenModule = Module* (*)();
inline constexpr const char* OpenModuleSymbol = "ovenbell_open_session_bus";
inline constexpr const char* ModuleFileName = "ovenbell-session-bus.so";

}  // namespace standin::session_bus
