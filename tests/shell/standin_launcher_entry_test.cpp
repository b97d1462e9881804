// The launcher entry's own logic, without a bus: the progress and visibility that the taskbar
// calls become, the steps the progress goes in, and the merging of updates while a signal still
// waits for the bus.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "launcher_entry.h"
#include "win32_api.h"

namespace {

using standin::LauncherUpdate;

// Post and Flush come from the base class, which consults Waiting and calls Write. Here, waiting
// stands in for a signal the bus has not yet taken, and written records each update sent.
class RecordedSignals final : public standin::LauncherSignals {
  public:
    bool waiting = false;
    std::vector<LauncherUpdate> written;

  protected:
    bool Waiting() override { return waiting; }
    void Write(const LauncherUpdate& update) override { written.push_back(update); }
};

using Call = std::function<void(ITaskbarList3&)>;

// The window argument is nullptr because the cases check only the values that reach the signals.
Call Value(ULONGLONG completed, ULONGLONG total) {
    return [=](ITaskbarList3& taskbar) { taskbar.SetProgressValue(nullptr, completed, total); };
}

Call State(TBPFLAG state) {
    return [=](ITaskbarList3& taskbar) { taskbar.SetProgressState(nullptr, state); };
}

TEST(StandInLauncherEntry, TaskbarCallsBecomeProgressAndVisibility) {
    struct Case {
        const char* what;
        std::vector<Call> calls;
        std::vector<LauncherUpdate> sent;
    };
    // Progress is completed/total, so 200/600 gives 1/3. A total of 0, or overtime, counts as
    // full. An update is sent only when the value moves a full step from the last one sent:
    // 3600/200 = 18, so 1 and 17 are dropped after 0, 18 goes, 35 is dropped and 36 goes. A full
    // bar goes once, so 3601 and 3700 add nothing after 3600. After a pause and NORMAL, 0/599
    // sends nothing, because the bar already counts from empty.
    const Case cases[] = {
        {"a run: shown, counted, stopped",
         {State(TBPF_NORMAL), Value(0, 600), Value(200, 600), State(TBPF_PAUSED)},
         {{std::nullopt, true}, {0.0, true}, {1.0 / 3, true}, {std::nullopt, false}}},
        {"overtime and a total of 0 are full",
         {State(TBPF_NORMAL), Value(0, 0), Value(1, 4), Value(601, 600)},
         {{std::nullopt, true}, {1.0, true}, {0.25, true}, {1.0, true}}},
        {"a value without a state shows as normal progress", {Value(1, 4)}, {{0.25, true}}},
        {"a value while paused stays hidden; shown again without a value that moves",
         {State(TBPF_PAUSED), Value(1, 2), State(TBPF_NOPROGRESS), Value(1, 2)},
         {{std::nullopt, false}, {0.5, false}, {std::nullopt, false}, {std::nullopt, true}}},
        {"an hour's values go in steps of 1/200, the full bar once",
         {State(TBPF_NORMAL), Value(0, 3600), Value(1, 3600), Value(17, 3600), Value(18, 3600),
          Value(35, 3600), Value(36, 3600), Value(3599, 3600), Value(3600, 3600), Value(3601, 3600),
          Value(3700, 3600)},
         {{std::nullopt, true},
          {0.0, true},
          {18.0 / 3600, true},
          {36.0 / 3600, true},
          {3599.0 / 3600, true},
          {1.0, true}}},
        {"a countdown started again, or resumed, starts from an empty bar",
         {State(TBPF_NORMAL), Value(0, 600), Value(1, 600), State(TBPF_PAUSED), State(TBPF_NORMAL),
          Value(0, 599), Value(601, 600), Value(0, 600)},
         {{std::nullopt, true},
          {0.0, true},
          {std::nullopt, false},
          {std::nullopt, true},
          {1.0, true},
          {0.0, true}}},
        {"error and indeterminate show",
         {State(TBPF_ERROR), State(TBPF_INDETERMINATE)},
         {{std::nullopt, true}, {std::nullopt, true}}},
    };
    for (const Case& c : cases) {
        RecordedSignals signals;
        ITaskbarList3* taskbar = standin::MakeLauncherEntryTaskbar(signals);
        for (const Call& call : c.calls) call(*taskbar);
        EXPECT_EQ(signals.written, c.sent) << c.what;
        // A count of 0 after one Release shows that the returned pointer held the object's only
        // reference.
        EXPECT_EQ(taskbar->Release(), 0u) << c.what;
    }
}

TEST(StandInLauncherEntry, UpdatesWaitMergedWhileASignalWaitsAndGoOnceItIsTaken) {
    RecordedSignals signals;
    // With no signal waiting, Post writes at once.
    signals.Post({0.25, true});
    ASSERT_EQ(signals.written, (std::vector<LauncherUpdate>{{0.25, true}}));

    signals.waiting = true;
    // None of these 1001 posts is written while waiting. They merge, so the last update's hidden
    // state is kept with the newest progress value, 1.0, from the posts before it.
    for (int i = 1; i <= 1000; ++i) signals.Post({i / 1000.0, true});
    signals.Post({std::nullopt, false});
    signals.Flush();
    EXPECT_EQ(signals.written.size(), 1u) << "written while a signal still waited";

    signals.waiting = false;
    // The first Flush after the wait ends writes the merged {1.0, false}. The second Flush finds
    // nothing pending and writes nothing.
    signals.Flush();
    signals.Flush();
    const std::vector<LauncherUpdate> sent = {{0.25, true}, {1.0, false}};
    EXPECT_EQ(signals.written, sent) << "the newest values go once, in one signal";
}

}  // namespace
