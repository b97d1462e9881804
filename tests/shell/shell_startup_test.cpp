// Start-up: the order of WinMain's steps, the command line, the start-up failure boxes, and the
// About box whose loop keeps the main window running.
#include <gtest/gtest.h>

#include "program_run.h"

namespace {

using program_run::Count;
using program_run::IndexOf;
using program_run::Trace;

// Escape at 10 ms ends the run, and the loop's entries are dropped from the trace, leaving
// start-up's calls in their order.
TEST(ShellStartup, WindowIsMadeThenTheMessageRegisteredThenItIsShownAndPainted) {
    program_run::Reset();
    headless::At(10, [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
    // Leading spaces, a plus sign and trailing words still give 90 seconds, shown as " 1:30".
    EXPECT_EQ(program_run::Run("  +90 seconds"), 0);
    const Trace trace = program_run::WithoutLoop(headless::TakeTrace());

    const auto registerClass = IndexOf(trace, "RegisterClassExA(\"ovenbell\")");
    const auto create = IndexOf(trace,
                                "CreateWindowExA(WS_EX_TOPMOST|WS_EX_CLIENTEDGE,\"ovenbell\","
                                "\"Ovenbell\",WS_CAPTION|WS_SYSMENU,");
    const auto registerMessage = IndexOf(trace, "RegisterWindowMessageA(\"TaskbarButtonCreated\")");
    const auto show = IndexOf(trace, "ShowWindow(hwnd,SW_SHOWDEFAULT)");
    const auto update = IndexOf(trace, "UpdateWindow(hwnd)");
    // Only the class registration is asserted present; the later steps are checked by their order
    // after it.
    ASSERT_GE(registerClass, 0);
    EXPECT_LT(registerClass, create);
    EXPECT_LT(create, registerMessage);
    EXPECT_LT(registerMessage, show);
    EXPECT_LT(show, update);
    // The entry right after UpdateWindow must be the first BeginPaint.
    EXPECT_EQ(trace[static_cast<std::size_t>(update) + 1], "BeginPaint(hwnd)=dc")
        << "the first frame is painted before UpdateWindow returns";
    EXPECT_EQ(Count(trace, "TextOutA(dc,210,-5,\" 1:30\",5)"), 1);
    EXPECT_EQ(Count(trace, "CoCreateInstance("), 0) << "no message during creation matched";
}

TEST(ShellStartup, OnlyANumberAboveZeroSeedsTheSettingOfTheFirstFrame) {
    struct Case {
        const char* commandLine;
        std::string firstTimeText;
    };
    // Unclamped until the first refresh, so a large setting shows as it is.
    const Case cases[] = {
        {"", " 10:00"},    {"0", " 10:00"},      {"-30", " 10:00"}, {"-", " 10:00"},
        {"abc", " 10:00"}, {"\"90\"", " 10:00"}, {"90", " 1:30"},   {"60000", " 1000:00"},
    };
    // Each command line runs a fresh program that Escape ends at 10 ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        program_run::Reset();
        headless::At(10, [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
        EXPECT_EQ(program_run::Run(c.commandLine), 0);
        const std::vector<Trace> paints = program_run::Paints(headless::TakeTrace());
        ASSERT_FALSE(paints.empty());
        const Trace& first = paints.front();
        // The time text is the TextOutA drawn at 210,-5 in the first painted frame.
        const auto text = IndexOf(first, "TextOutA(dc,210,-5,");
        ASSERT_GE(text, 0);
        // The last argument is the text's length: " 1:30" gives 5, " 1000:00" gives 8.
        EXPECT_EQ(first[static_cast<std::size_t>(text)],
                  "TextOutA(dc,210,-5,\"" + c.firstTimeText + "\"," +
                      std::to_string(c.firstTimeText.size()) + ")");
    }
}

TEST(ShellStartup, FailedRegistrationOrCreationShowsItsBoxAndExitsWithZero) {
    struct Case {
        const char* name;
        headless::Options desktop;
        void (*arrange)();
        const char* box;
    };
    const Case cases[] = {
        {"class already taken",
         {},
         [] {
             // Registers the class name in capitals before the program starts; the program's own
             // registration must then fail.
             WNDCLASSEXA other{};
             other.cbSize = sizeof(WNDCLASSEXA);
             other.lpfnWndProc = DefWindowProcA;
             other.lpszClassName = "OVENBELL";
             RegisterClassExA(&other);
         },
         "MessageBoxA(null,\"Window Registration Failed!\",\"Error!\",MB_ICONEXCLAMATION|MB_OK)"},
        {"window refused by the display",
         {.refusedWindows = 1},
         [] {},
         "MessageBoxA(null,\"Window Creation Failed!\",\"Error!\",MB_ICONEXCLAMATION|MB_OK)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program_run::Reset(c.desktop);
        c.arrange();
        std::vector<standin::OpenBox> shownBoxes;
        // The box is still open at 100 ms, and OK lets the program exit.
        headless::At(100, [&] {
            shownBoxes = headless::MessageBoxes();
            headless::PressOk();
        });
        EXPECT_EQ(program_run::Run("90"), 0);
        const Trace trace = headless::TakeTrace();
        EXPECT_EQ(Count(trace, c.box), 1);
        EXPECT_EQ(shownBoxes.size(), 1u) << "the box waits for its OK";
        EXPECT_EQ(Count(trace, "ShowWindow("), 0) << "no window is ever shown";
        // A failed start-up never reaches the message loop.
        EXPECT_EQ(Count(trace, "GetMessageA("), 0);
        EXPECT_FALSE(headless::Exhausted());
    }
}

TEST(ShellStartup, AboutBoxesNestAndTheCountdownGoesOnMeanwhile) {
    program_run::Reset();
    std::size_t boxesAfterSecondF1 = 0;
    std::ptrdiff_t paintsWhileOpen = 0;
    headless::At(10, [] {
        // Space starts the countdown, then F1 opens the first box in the same step.
        headless::Key(headless::MainWindow(), VK_SPACE);
        headless::Key(headless::MainWindow(), VK_F1);
    });
    headless::At(1500, [&] {
        // Emptying the trace at 1.5 s leaves only the paints made while two boxes are open.
        headless::TakeTrace();
        headless::Key(headless::MainWindow(), VK_F1);
    });
    headless::At(3500, [&] {
        boxesAfterSecondF1 = headless::MessageBoxes().size();
        paintsWhileOpen = Count(headless::TakeTrace(), "BeginPaint(hwnd)");
        // The first OK closes the newer box, the one at 3.6 s the older one.
        headless::PressOk();
    });
    headless::At(3600, [] { headless::PressOk(); });
    headless::At(3700, [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
    EXPECT_EQ(program_run::Run("600"), 0);
    EXPECT_EQ(boxesAfterSecondF1, 2u);
    EXPECT_EQ(paintsWhileOpen, 2) << "timer refreshes at 2 s and 3 s painted behind the boxes";
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

// Ownerless boxes take input while a newer one runs its loop: OK on the older box ends it and
// hides it at once, as the platform hides an ended dialog; it goes away for good once the newer
// box, whose loop runs on top of the older one's, has returned.
TEST(ShellStartup, AnAboutBoxEndedUnderANewerOneIsHiddenAtOnce) {
    program_run::Reset();
    HWND older = nullptr;
    HWND newer = nullptr;
    // Set to the opposite of what is expected, so a callback that never ran fails the checks.
    bool olderShownAfterOk = true;
    bool newerShownAfterOk = false;
    std::size_t openAfterOk = 0;
    headless::At(10, [] { headless::Key(headless::MainWindow(), VK_F1); });
    headless::At(500, [] { headless::Key(headless::MainWindow(), VK_F1); });
    headless::At(1000, [&] {
        const auto boxes = headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        older = boxes.front().window;
        newer = boxes.back().window;
        // Enter on the older box acts as its OK while the newer box's loop is running.
        headless::Key(older, VK_RETURN);
    });
    headless::At(1500, [&] {
        olderShownAfterOk = headless::Shown(older);
        newerShownAfterOk = headless::Shown(newer);
        openAfterOk = headless::MessageBoxes().size();
        // Closes the box still open, the newer one, so its loop returns before Escape.
        headless::PressOk();
    });
    headless::At(1600, [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
    EXPECT_EQ(program_run::Run("600"), 0);
    EXPECT_FALSE(olderShownAfterOk) << "the ended box stayed on screen under the newer one";
    EXPECT_TRUE(newerShownAfterOk);
    EXPECT_EQ(openAfterOk, 1u) << "the ended box still counted as open";
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

}  // namespace
