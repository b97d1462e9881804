// The main window's dispatch table, row by row, on the running program: each message's result,
// its visible effect, and whether it reaches the default procedure.
#include <gtest/gtest.h>

#include "program_run.h"

namespace {

using program_run::Count;
using program_run::Trace;

// The trace entry of each request for a taskbar object; the tests below count it, whether or not
// the desktop then hands an object back.
constexpr const char* taskbarCreation =
    "CoCreateInstance(CLSID_TaskbarList,null,CLSCTX_INPROC_SERVER,IID_ITaskbarList3)";

// One message sent straight into the main window's procedure, with what its handler is expected to
// show in the trace.
struct Row {
    const char* name;
    // The message as the trace prints it.
    const char* traced;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Checked as exactly one DefWindowProcA entry whose message text is `traced`, or none.
    bool reachesDefault;
    // A call the row's handler makes, or "" for none.
    std::string effect;
};

// The rows run in order against one window, so their effects stack up.
TEST(ShellDispatch, EachRowHasItsHandlerAndOnlyTheRestReachTheDefaultProcedure) {
    // Order matters: the button down takes the capture that the button up releases, and the first
    // double-click starts the countdown (SetTimer with 1000 ms) that the second one stops. The
    // timer row uses id 1234 to show that any id repaints. "0x0405" is WM_USER + 5, that is 0x400
    // + 5.
    const Row rows[] = {
        {"timer, any id", "WM_TIMER", WM_TIMER, 1234, 0, false, "UpdateWindow(hwnd)"},
        {"paint", "WM_PAINT", WM_PAINT, 0, 0, false, "BeginPaint(hwnd)"},
        {"unknown key", "WM_KEYDOWN", WM_KEYDOWN, VK_LEFT, 1, false, ""},
        {"pointer move", "WM_MOUSEMOVE", WM_MOUSEMOVE, 0, MAKELPARAM(5, 20), false, ""},
        {"left button down", "WM_LBUTTONDOWN", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 20), false,
         "SetCapture(hwnd)"},
        {"left button up", "WM_LBUTTONUP", WM_LBUTTONUP, 0, MAKELPARAM(5, 20), false,
         "ReleaseCapture()"},
        {"wheel", "WM_MOUSEWHEEL", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, false,
         "UpdateWindow(hwnd)"},
        {"double-click", "WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK, MK_LBUTTON, 0, false,
         "SetTimer(hwnd,8000,1000)"},
        {"double-click again", "WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK, MK_LBUTTON, 0, false,
         "KillTimer(hwnd,8000)"},
        {"create", "WM_CREATE", WM_CREATE, 0, 0, true, ""},
        {"right button", "WM_RBUTTONDOWN", WM_RBUTTONDOWN, MK_RBUTTON, 0, true, ""},
        {"system key", "WM_SYSKEYDOWN", WM_SYSKEYDOWN, 'A', 1 << 29, true, ""},
        {"activation", "WM_ACTIVATE", WM_ACTIVATE, 1, 0, true, ""},
        {"user message", "0x0405", WM_USER + 5, 1, 2, true, ""},
    };
    program_run::Reset();
    // All rows are sent at one scripted tick, once the window exists. The Escape at the end is
    // what ends Run's loop; without it Run would not return.
    headless::At(10, [&] {
        HWND window = headless::MainWindow();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // Emptying the trace first leaves only this row's calls to be counted.
            headless::TakeTrace();
            const LRESULT result = headless::Send(window, row.message, row.wParam, row.lParam);
            const Trace trace = headless::TakeTrace();
            // Every row answers 0, whether its own handler took it or the default procedure did.
            EXPECT_EQ(result, 0);
            // Count matches a prefix, so the trailing comma keeps, for example, WM_KEYDOWN from
            // also matching a longer message name.
            EXPECT_EQ(Count(trace, std::string("DefWindowProcA(hwnd,") + row.traced + ","),
                      row.reachesDefault ? 1 : 0);
            if (!row.effect.empty()) {
                EXPECT_EQ(Count(trace, row.effect), 1);
            }
        }
        headless::Key(window, VK_ESCAPE);
    });
    EXPECT_EQ(program_run::Run(""), 0);
}

TEST(ShellDispatch, NoKeyReachesTheDefaultProcedureAndUnknownKeysDoNothing) {
    program_run::Reset();
    const std::vector<WPARAM> tableKeys = {VK_RETURN, VK_SPACE, VK_PRIOR,  VK_NEXT,
                                           VK_UP,     VK_DOWN,  VK_ESCAPE, VK_F1};
    headless::At(10, [&] {
        HWND window = headless::MainWindow();
        // Every virtual-key code from 1 to 255 goes through WM_KEYDOWN.
        for (WPARAM key = 1; key < 256; ++key) {
            // Escape would close the window in the middle of the loop, and F1 would open the About
            // box.
            if (key == VK_ESCAPE || key == VK_F1) continue;
            const bool inTable =
                std::find(tableKeys.begin(), tableKeys.end(), key) != tableKeys.end();
            headless::TakeTrace();
            EXPECT_EQ(headless::Send(window, WM_KEYDOWN, key, 1), 0);
            const Trace trace = headless::TakeTrace();
            EXPECT_EQ(Count(trace, "DefWindowProcA(hwnd,WM_KEYDOWN,"), 0) << "key " << key;
            // Keys in the table may act (Space starts the countdown) and are only checked not to
            // reach the default procedure. Any other key must leave no call at all. The streamed
            // message, with trace.front(), is evaluated only when the check fails, so the trace is
            // never empty there.
            if (!inTable) {
                EXPECT_TRUE(trace.empty()) << "key " << key << " did " << trace.front();
            }
        }
        headless::Key(window, VK_ESCAPE);
    });
    EXPECT_EQ(program_run::Run(""), 0);
}

TEST(ShellDispatch, RegisteredMessageCreatesTheTaskbarObjectEveryTimeAndStillReachesDefault) {
    for (const bool desktopHasTaskbar : {false, true}) {
        SCOPED_TRACE(desktopHasTaskbar ? "with taskbar" : "without taskbar");
        program_run::Reset({.taskbar = desktopHasTaskbar});
        Trace trace;
        headless::At(10, [&] {
            HWND window = headless::MainWindow();
            const UINT registered = headless::RegisteredMessage("TaskbarButtonCreated");
            headless::TakeTrace();
            // Sent twice, the message asks for a new object each time, and each send still reaches
            // the default procedure; hence the counts of 2 below.
            for (int i = 0; i < 2; ++i) headless::Send(window, registered, 0, 0);
            // Space at tick 10 starts the 90 s countdown. The second Space at 2100 stops it, after
            // refreshes at 0, 1 and 2 seconds.
            headless::Key(window, VK_SPACE);
            headless::At(2100, [window] {
                headless::Key(window, VK_SPACE);
                headless::Key(window, VK_ESCAPE);
            });
        });
        EXPECT_EQ(program_run::Run("90"), 0);
        trace = headless::TakeTrace();
        EXPECT_EQ(Count(trace, taskbarCreation), 2);
        EXPECT_EQ(Count(trace, "DefWindowProcA(hwnd,0xC000,0,0)"), 2);
        if (desktopHasTaskbar) {
            EXPECT_EQ(Count(trace, "taskbar1.HrInit()"), 1);
            EXPECT_EQ(Count(trace, "taskbar2.HrInit()"), 1);
            // The second object replaced the first; the progress goes to the one now held.
            const Trace expected = {
                "taskbar2.SetProgressState(hwnd,2)", "taskbar2.SetProgressValue(hwnd,0,90)",
                "taskbar2.SetProgressValue(hwnd,1,90)", "taskbar2.SetProgressValue(hwnd,2,90)",
                "taskbar2.SetProgressState(hwnd,8)"};
            Trace progress;
            for (const auto& entry : trace) {
                if (entry.find(".SetProgress") != std::string::npos) progress.push_back(entry);
            }
            EXPECT_EQ(progress, expected);
        } else {
            // The prefix "taskbar" matches only calls on an object. The CoCreateInstance entries
            // start otherwise, so the count of 2 above still holds without a taskbar.
            EXPECT_EQ(Count(trace, "taskbar"), 0);
            EXPECT_EQ(Count(trace, "SetTimer(hwnd,8000,1000)"), 1) << "the countdown runs without";
        }
    }
}

TEST(ShellDispatch, ADesktopThatAnnouncesButtonsGetsTheProgramItsTaskbarObjectOnceShown) {
    for (const bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "buttons announced" : "no buttons announced");
        program_run::Reset({.taskbar = true, .taskbarButtons = announced});
        headless::At(10, [] { headless::Key(headless::MainWindow(), VK_SPACE); });
        headless::At(20, [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
        EXPECT_EQ(program_run::Run("90"), 0);
        const Trace trace = headless::TakeTrace();
        // With buttons announced, the object is asked for only after the window is shown. Without
        // an announcement it is never asked for.
        const auto shown = program_run::IndexOf(trace, "ShowWindow(hwnd,");
        const auto created = program_run::IndexOf(trace, "CoCreateInstance(CLSID_TaskbarList");
        ASSERT_GE(shown, 0);
        if (announced) {
            EXPECT_GT(created, shown);
            EXPECT_EQ(Count(trace, "CoCreateInstance("), 1);
            EXPECT_EQ(Count(trace, "taskbar1.HrInit()"), 1);
            EXPECT_EQ(Count(trace, "taskbar1.SetProgressState(hwnd,2)"), 1);
        } else {
            EXPECT_EQ(created, -1);
            EXPECT_EQ(Count(trace, "taskbar"), 0);
        }
    }
}

TEST(ShellDispatch, FailedRecreationLeavesNoTaskbarObjectAndTheProgressCallsStop) {
    program_run::Reset({.taskbar = true});
    headless::At(10, [] {
        HWND window = headless::MainWindow();
        // The first announcement at tick 10 gets taskbar1, and the countdown starts reporting to
        // it.
        headless::Send(window, headless::RegisteredMessage("TaskbarButtonCreated"), 0, 0);
        headless::Key(window, VK_SPACE);
    });
    headless::At(1500, [] {
        // The taskbar is withdrawn at 1.5 s, so the second creation fails. After it the program
        // holds no object, and neither the refresh at 2 s nor the stop reaches one.
        headless::WithdrawTaskbar();
        headless::Send(headless::MainWindow(), headless::RegisteredMessage("TaskbarButtonCreated"),
                       0, 0);
    });
    headless::At(3500, [] {
        headless::Key(headless::MainWindow(), VK_SPACE);
        headless::Key(headless::MainWindow(), VK_ESCAPE);
    });
    EXPECT_EQ(program_run::Run("90"), 0);
    const Trace trace = headless::TakeTrace();
    EXPECT_EQ(Count(trace, taskbarCreation), 2);
    EXPECT_EQ(Count(trace, "taskbar1.HrInit()"), 1);
    Trace progress;
    for (const auto& entry : trace) {
        if (entry.find(".SetProgress") != std::string::npos) progress.push_back(entry);
    }
    // Only the refreshes before the failed creation reach an object; the stop at 3.5 s does not.
    const Trace expected = {"taskbar1.SetProgressState(hwnd,2)",
                            "taskbar1.SetProgressValue(hwnd,0,90)",
                            "taskbar1.SetProgressValue(hwnd,1,90)"};
    EXPECT_EQ(progress, expected);
    // The label for 1:28, two whole seconds into 90, is still drawn after the object is gone.
    EXPECT_EQ(Count(trace, "TextOutA(dc,210,-5,\" 1:28\",5)"), 1) << "the countdown goes on";
}

TEST(ShellDispatch, DoubleClickLeavesTheDragStateAndTheCaptureAlone) {
    program_run::Reset();
    Trace clicks;
    Trace afterMove;
    bool draggingAfterDoubleClick = true;
    std::int32_t settingBeforeMove = 0;
    headless::At(10, [] { headless::Key(headless::MainWindow(), VK_SPACE); });
    // Press, release, double-click (which stops the countdown), and its release a little later.
    headless::At(2500, [] {
        headless::TakeTrace();
        // Click gives a press and a release, each with its capture call. The posted double-click
        // follows them through the loop.
        headless::Click(headless::MainWindow(), 50, 20);
        headless::Post(headless::MainWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 20));
    });
    headless::At(2550, [&] {
        // Read between the double-click and its release: the double-click must not have started a
        // drag.
        draggingAfterDoubleClick = pointerDragState.dragging;
        headless::Post(headless::MainWindow(), WM_LBUTTONUP, 0, MAKELPARAM(50, 20));
    });
    // A move with no button held, 15 rows up, while stopped.
    headless::At(2600, [&] {
        clicks = program_run::WithoutLoop(headless::TakeTrace());
        settingBeforeMove = countdownState.setSeconds;
        headless::Move(headless::MainWindow(), 50, 5, false);
    });
    headless::At(2700, [&] {
        afterMove = program_run::WithoutLoop(headless::TakeTrace());
        headless::Key(headless::MainWindow(), VK_ESCAPE);
    });
    EXPECT_EQ(program_run::Run("90"), 0);
    EXPECT_EQ(Count(clicks, "KillTimer(hwnd,8000)"), 1) << "the double-click stopped the countdown";
    EXPECT_FALSE(draggingAfterDoubleClick);
    EXPECT_EQ(Count(clicks, "SetCapture("), 1) << "only the press captures";
    // One release comes from the click, the other from the WM_LBUTTONUP posted at 2550.
    EXPECT_EQ(Count(clicks, "ReleaseCapture("), 2);
    EXPECT_FALSE(pointerDragState.dragging);
    EXPECT_TRUE(countdownState.stopped);
    // An unchanged setting shows that the move with no button held dragged nothing.
    EXPECT_EQ(countdownState.setSeconds, settingBeforeMove);
    EXPECT_TRUE(afterMove.empty()) << "the move did " << afterMove.front();
}

TEST(ShellDispatch, EscapeCloseBoxAndAltF4EndTheProgramWithExitCodeZero) {
    struct Case {
        const char* name;
        void (*close)(HWND);
    };
    const Case cases[] = {
        {"Escape", [](HWND w) { headless::Key(w, VK_ESCAPE); }},
        {"close box", [](HWND w) { headless::CloseBox(w); }},
        {"Alt+F4", [](HWND w) { headless::AltKey(w, VK_F4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program_run::Reset();
        headless::At(500, [&] { c.close(headless::MainWindow()); });
        EXPECT_EQ(program_run::Run(""), 0);
        // Run must end on the quit message, before the script runs out of events.
        EXPECT_FALSE(headless::Exhausted()) << "the loop ended on the quit message";
        const Trace trace = program_run::WithoutLoop(headless::TakeTrace());
        const auto destroy = program_run::IndexOf(trace, "DestroyWindow(hwnd)");
        ASSERT_GE(destroy, 0);
        // The quit is posted immediately after the destroy, with 0, which becomes Run's exit code.
        EXPECT_EQ(trace[static_cast<std::size_t>(destroy) + 1], "PostQuitMessage(0)");
        EXPECT_EQ(headless::MainWindow(), nullptr);
    }
}

TEST(ShellDispatch, FailedMessageRegistrationMatchesNoMessageNotEvenWmNull) {
    program_run::Reset({.taskbar = true});
    // Every number the platform hands out for registered messages is taken.
    for (int i = 0; i < 0x4000; ++i) {
        ASSERT_NE(headless::RegisteredMessage("taken " + std::to_string(i)), 0u);
    }
    ASSERT_EQ(headless::RegisteredMessage("one too many"), 0u);
    headless::At(10, [] {
        HWND window = headless::MainWindow();
        // WM_NULL is 0, the same number that a failed registration returns.
        headless::Send(window, WM_NULL, 0, 0);
        headless::Key(window, VK_ESCAPE);
    });
    EXPECT_EQ(program_run::Run("90"), 0);
    const Trace trace = headless::TakeTrace();
    // The value is still the one Reset set, so the failed registration left no 0 for WM_NULL to
    // match, and no taskbar object was requested.
    EXPECT_EQ(taskbarButtonCreatedMessage, 0xFFFFFFFFu);
    EXPECT_EQ(Count(trace, "CoCreateInstance("), 0);
}

}  // namespace
