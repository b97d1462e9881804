// The running program under input that no one means: a flood of F1, and a drag whose button
// release never reaches the window.
#include <gtest/gtest.h>

#include "program_run.h"
#include "trace.h"

namespace {

using program_run::Count;

// The bound the README promises, spelled here, not taken from the program.
constexpr std::size_t AboutBoxesAtMost = 3;

// From `from` on, presses OK on each of `open` boxes a step apart, then Escape on the timer.
void CloseBoxesThenQuit(std::uint64_t from, std::uint64_t step, std::size_t open) {
    for (std::size_t i = 0; i < open; ++i)
        headless::At(from + step * (i + 1), [] { headless::PressOk(); });
    headless::At(from + step * (open + 1),
                 [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
}

TEST(ShellHostileInput, AFloodOfF1OpensOnlyAFewBoxesAndTheTimerLivesOn) {
    program_run::Reset();
    std::size_t openAfterFlood = 0;
    std::size_t openAfterSecondFlood = 0;
    headless::At(10, [] {
        for (int i = 0; i < 500; ++i) headless::Key(headless::MainWindow(), VK_F1);
    });
    headless::At(1000, [&] {
        openAfterFlood = headless::MessageBoxes().size();
        // One closed, and the next flood opens only the one box the bound has room for.
        headless::PressOk();
    });
    headless::At(1100, [] {
        for (int i = 0; i < 100; ++i) headless::Key(headless::MainWindow(), VK_F1);
    });
    headless::At(2000, [&] {
        openAfterSecondFlood = headless::MessageBoxes().size();
        CloseBoxesThenQuit(2000, 100, openAfterSecondFlood);
    });
    EXPECT_EQ(program_run::Run("600"), 0);
    EXPECT_EQ(openAfterFlood, AboutBoxesAtMost);
    EXPECT_EQ(openAfterSecondFlood, AboutBoxesAtMost);
    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_FALSE(headless::Exhausted()) << "Escape ended the program, not the end of the script";
}

// The boxes have no owner, so one can sit unseen behind the always-on-top timer: F1 beyond the
// bound opens no box and brings the newest one to the front instead.
TEST(ShellHostileInput, F1BeyondTheBoundBringsTheNewestBoxToTheFront) {
    program_run::Reset();
    std::vector<standin::OpenBox> opened;
    std::string newest;
    int raisedBefore = 0;
    int raisedAfter = 0;
    std::size_t openAfter = 0;
    program_run::Trace trace;
    headless::At(10, [] {
        for (std::size_t i = 0; i < AboutBoxesAtMost; ++i) {
            headless::Key(headless::MainWindow(), VK_F1);
        }
    });
    headless::At(20, [&] {
        opened = headless::MessageBoxes();
        // Its label in the trace, which is dropped when the box goes.
        if (!opened.empty()) newest = standin::trace::Label(opened.back().window);
        raisedBefore = headless::Desktop().raised;
        headless::TakeTrace();
        headless::Key(headless::MainWindow(), VK_F1);
    });
    headless::At(30, [&] {
        trace = headless::TakeTrace();
        raisedAfter = headless::Desktop().raised;
        openAfter = headless::MessageBoxes().size();
        CloseBoxesThenQuit(30, 10, openAfter);
    });
    EXPECT_EQ(program_run::Run("600"), 0);
    ASSERT_EQ(opened.size(), AboutBoxesAtMost);
    EXPECT_EQ(openAfter, AboutBoxesAtMost);
    EXPECT_EQ(Count(trace, "MessageBoxA("), 0);
    EXPECT_EQ(raisedAfter, raisedBefore + 1);
    EXPECT_EQ(Count(trace, "SetForegroundWindow(" + newest + ")"), 1)
        << "the newest box, " << newest << ", was not brought to the front";
    for (const standin::OpenBox& box : opened) {
        EXPECT_EQ(box.caption, "Ovenbell - About");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION | MB_OK));
    }
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

// Stopped at 5:00, a drag moves the setting up by 10 s; then its release is lost, and the pointer
// later passes over the window with the button up. Nothing after the lost release may change the
// setting: neither the moves nor a release that turns up at last.
TEST(ShellHostileInput, ADragWhoseReleaseIsLostEnds) {
    const struct {
        const char* name;
        void (*loseRelease)(HWND window);
    } cases[] = {
        {"the desktop takes the capture", [](HWND window) { headless::LoseCapture(window); }},
        {"the release goes elsewhere", [](HWND) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program_run::Reset();
        headless::At(10, [&] {
            const HWND window = headless::MainWindow();
            headless::Move(window, 50, 40, false);
            headless::Post(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 40));
            headless::Move(window, 50, 30, true);
        });
        headless::At(20, [&] { c.loseRelease(headless::MainWindow()); });
        headless::At(30, [] {
            const HWND window = headless::MainWindow();
            for (int row = 40; row >= 0; row -= 5) headless::Move(window, 60, row, false);
            headless::Post(window, WM_LBUTTONUP, 0, MAKELPARAM(60, 0));
            headless::Move(window, 60, 60, false);
        });
        headless::At(40, [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
        EXPECT_EQ(program_run::Run("300"), 0);
        EXPECT_EQ(countdownState.setSeconds, 310);
        EXPECT_FALSE(pointerDragState.dragging);
    }
}

}  // namespace
