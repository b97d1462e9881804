// The taskbar object of a Linux desktop: progress on the program's launcher icon, sent as the
// LauncherEntry signal on the session bus, which many docks and task managers show.
#pragma once

#include <optional>

#include "host.h"

namespace standin {

// The application the signals speak for: the desktop entry the program is installed with.
inline constexpr const char* LauncherEntryAppUri = "application://ovenbell.desktop";

// Properties of one launcher signal; a dock changes only the ones a signal carries.
struct LauncherUpdate {
    std::optional<double> progress;
    std::optional<bool> progressVisible;

    void Merge(const LauncherUpdate& newer) {
        if (newer.progress) progress = newer.progress;
        if (newer.progressVisible) progressVisible = newer.progressVisible;
    }
    bool Empty() const { return !progress && !progressVisible; }
    bool operator==(const LauncherUpdate&) const = default;
};

// Where the taskbar objects' updates go. At most one signal waits for the bus at a time: while
// one waits, later updates wait here, merged into one, so that a bus that stops reading costs no
// more memory than that, and it gets the newest values once it reads again.
class LauncherSignals {
  public:
    // Sends the update, merged with any that could not go yet, unless a signal still waits.
    void Post(const LauncherUpdate& update) {
        pending_.Merge(update);
        Flush();
    }
    // Sends the merged update that waits, once no signal does.
    void Flush() {
        if (pending_.Empty() || Waiting()) return;
        Write(pending_);
        pending_ = LauncherUpdate{};
    }

  protected:
    ~LauncherSignals() = default;
    // Whether a signal written earlier still waits for the bus to take it.
    virtual bool Waiting() = 0;
    virtual void Write(const LauncherUpdate& update) = 0;

  private:
    LauncherUpdate pending_;
};

// A taskbar object whose progress goes to `signals`, which outlive it.
ITaskbarList3* MakeLauncherEntryTaskbar(LauncherSignals& signals);

// Starts connecting to the session bus, without waiting for it to answer. With a bus to connect
// to, returns what makes taskbar objects that speak on it; without one, null.
TaskbarFactory ConnectLauncherEntry();
// What the message loop waits on for the session bus.
class LoopWatch;
LoopWatch& LauncherEntryWatch();

}  // namespace standin
