// The display's taskbar object: the percentage it shows on the window, only when it changes, and
// the progress passed on to the launcher's object it wraps.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32_api.h"
#include "x11/window_progress.h"

namespace {

using Percent = std::optional<unsigned>;

// Stands in for the window's own display of progress: each percent handed to Show is recorded in
// order, and an empty value is recorded when the cases expect the percentage to be hidden.
class RecordedProgress final : public standin::x11::WindowProgress {
  public:
    std::vector<Percent> shown;
    void Show(HWND, Percent percent) override { shown.push_back(percent); }
};

// The launcher's object, recording what reaches it.
class RecordedTaskbar final : public ITaskbarList3 {
  public:
    std::vector<std::string> calls;
    bool released = false;

    // Refuses every other interface and counts no references; the object lives on the test's
    // stack, so Release only notes that it was called, for the second test to check.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override {
        released = true;
        return 0;
    }
    // S_FALSE rather than S_OK, so that the second test can tell the launcher's answer apart from
    // one the wrapper makes up.
    HRESULT HrInit() override { return Called("HrInit", S_FALSE); }
    HRESULT AddTab(HWND) override { return Called("AddTab"); }
    HRESULT DeleteTab(HWND) override { return Called("DeleteTab"); }
    HRESULT ActivateTab(HWND) override { return Called("ActivateTab"); }
    HRESULT SetActiveAlt(HWND) override { return Called("SetActiveAlt"); }
    HRESULT MarkFullscreenWindow(HWND, BOOL) override { return Called("MarkFullscreenWindow"); }
    // Records the arguments as text, so "value 1/600" can be compared against an expected list of
    // strings.
    HRESULT SetProgressValue(HWND, ULONGLONG completed, ULONGLONG total) override {
        return Called("value " + std::to_string(completed) + "/" + std::to_string(total));
    }
    // The flag is printed as its number: TBPF_NORMAL shows up as "state 2" in the second test.
    HRESULT SetProgressState(HWND, TBPFLAG state) override {
        return Called("state " + std::to_string(state));
    }

  private:
    HRESULT Called(std::string what, HRESULT result = S_OK) {
        calls.push_back(std::move(what));
        return result;
    }
};

using Call = std::function<void(ITaskbarList3&)>;

// Value and State turn a call into data, so that each case can list its calls and replay them on
// whichever object it is testing.
Call Value(ULONGLONG completed, ULONGLONG total) {
    return [=](ITaskbarList3& taskbar) { taskbar.SetProgressValue(nullptr, completed, total); };
}

Call State(TBPFLAG state) {
    return [=](ITaskbarList3& taskbar) { taskbar.SetProgressState(nullptr, state); };
}

TEST(StandInWindowProgress, ShowsWholePercentsOnlyWhenTheyChange) {
    struct Case {
        const char* what;
        std::vector<Call> calls;
        std::vector<Percent> shown;
    };
    // Tracing the first case: 5/600 rounds down to 0, the same as before, so nothing new is shown;
    // 6/600 gives 1; 600/600 gives 100; 601/600 adds nothing, so it also gives 100. In the last
    // case, (2^64-2)/(2^64-1) has to stay at 99 even though the operands fill 64 bits.
    const Case cases[] = {
        {"a run: shown, counted in whole percents rounded down, stopped",
         {State(TBPF_NORMAL), Value(0, 600), Value(5, 600), Value(6, 600), Value(599, 600),
          Value(600, 600), Value(601, 600), State(TBPF_PAUSED)},
         {0u, 1u, 99u, 100u, std::nullopt}},
        {"a value without a state shows; a total of 0 is full",
         {Value(1, 4), Value(0, 0)},
         {25u, 100u}},
        {"a value while paused stays hidden until shown again",
         {State(TBPF_PAUSED), Value(1, 2), State(TBPF_NORMAL), State(TBPF_NOPROGRESS)},
         {std::nullopt, 50u, std::nullopt}},
        {"the largest totals neither overflow nor fill the bar before the end",
         {Value(~0ULL - 1, ~0ULL), Value(1ULL << 62, 1ULL << 63), Value(~0ULL, ~0ULL)},
         {99u, 50u, 100u}},
    };
    for (const Case& c : cases) {
        RecordedProgress progress;
        // With no launcher object, the wrapper works on its own.
        ITaskbarList3* taskbar = standin::x11::MakeWindowProgressTaskbar(progress, nullptr);
        for (const Call& call : c.calls) call(*taskbar);
        EXPECT_EQ(progress.shown, c.shown) << c.what;
        // A result of 0 shows that the single reference the wrapper was made with has gone.
        EXPECT_EQ(taskbar->Release(), 0u) << c.what;
    }
}

TEST(StandInWindowProgress, PassesTheProgressOnToTheLaunchersObjectAndReleasesIt) {
    RecordedProgress progress;
    RecordedTaskbar launcher;
    ITaskbarList3* taskbar = standin::x11::MakeWindowProgressTaskbar(progress, &launcher);
    EXPECT_EQ(taskbar->HrInit(), S_FALSE) << "the launcher's answer is the answer";
    taskbar->SetProgressState(nullptr, TBPF_NORMAL);
    // Both 1/600 and 2/600 round down to 0, so the window is shown only the first of them, while
    // the launcher still receives both calls.
    taskbar->SetProgressValue(nullptr, 1, 600);
    taskbar->SetProgressValue(nullptr, 2, 600);
    const std::vector<std::string> calls = {"HrInit", "state 2", "value 1/600", "value 2/600"};
    EXPECT_EQ(launcher.calls, calls) << "calls that change no percent still reach the launcher";
    EXPECT_EQ(progress.shown, (std::vector<Percent>{0u}));
    // The wrapper keeps the launcher's object alive until its own Release.
    EXPECT_FALSE(launcher.released);
    taskbar->Release();
    EXPECT_TRUE(launcher.released);
}

}  // namespace
