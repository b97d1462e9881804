// The session bus module: the launcher entry and the accessibility question over sd-bus, for the
// program that loads it once its first frame is shown.
#include "session_bus/module.h"

#include <type_traits>

#include "accessibility/status_query.h"
#include "launcher_entry.h"

namespace standin::session_bus {

namespace {

class SessionBusModule final : public Module {
  public:
    TaskbarFactory ConnectLauncherEntry() override { return standin::ConnectLauncherEntry(); }
    LoopWatch& LauncherEntryWatch() override { return standin::LauncherEntryWatch(); }
    LoopWatch& AskAccessibility(AccessibilityAnswer& answer) override {
        return accessibility::AskStatus(answer);
    }
};

}  // namespace

}  // namespace standin::session_bus

extern "C" __attribute__((visibility("default"))) standin::session_bus::Module*
ovenbell_open_session_bus() {
    static_assert(
        std::is_same_v<decltype(&ovenbell_open_session_bus), standin::session_bus::OpenModule>);
    static standin::session_bus::SessionBusModule module;
    return &module;
}
