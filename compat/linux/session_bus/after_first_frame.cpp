// Loading the session bus module in the message loop's first wait (see after_first_frame.h).
#include "session_bus/after_first_frame.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "program_modules.h"

namespace standin::session_bus {

namespace {

// Only where sd-bus would look for the user's bus: an address in the environment, or the socket
// in the user's runtime folder. Anything else is left to sd-bus to refuse.
bool SessionBusMayBeThere() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && *runtime &&
           access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

// Due in the first wait, which comes once the first frame is shown; a watch may only join the
// loop from Process, so the loading waits for that.
class Loader final : public LoopWatch {
  public:
    explicit Loader(AccessibilityAnswer* accessibility) : accessibility_(accessibility) {}

    int Descriptor() override { return -1; }
    short Events() override { return 0; }
    std::optional<std::uint64_t> DueMs() override {
        if (done_) return std::nullopt;
        return CurrentHost().NowMs();
    }
    void Process() override {
        if (done_) return;
        done_ = true;
        const auto open = ProgramModuleEntry<OpenModule>(ModuleFileName, OpenModuleSymbol);
        Module* module = open != nullptr ? open() : nullptr;
        if (module == nullptr) return;
        if (const TaskbarFactory taskbar = module->ConnectLauncherEntry()) {
            WatchInLoop(&module->LauncherEntryWatch());
            OfferTaskbar(taskbar);
        }
        if (accessibility_ != nullptr) WatchInLoop(&module->AskAccessibility(*accessibility_));
    }

  private:
    AccessibilityAnswer* accessibility_;
    bool done_ = false;
};

}  // namespace

void ConnectAfterFirstFrame(AccessibilityAnswer* accessibility) {
    if (!SessionBusMayBeThere()) return;
    static Loader loader(accessibility);
    WatchInLoop(&loader);
}

}  // namespace standin::session_bus
