// The face painter on the running program: its calls for a stopped, a running and a flash frame,
// the balance of its drawing objects, and the pixels of the dial, bar, flash and texts.
#include <gtest/gtest.h>
#include <time.h>

#include <ctime>
#include <optional>
#include <regex>

#include "program_run.h"

namespace {

// The calendar time the painter reads, pinned by a test; the real one otherwise.
std::optional<std::time_t> pinnedCalendarTime;

}  // namespace

// The C library's calendar time, in place of its own for everything linked into these tests: the
// painter reads it, and the rig's clock only stands in for the tick count.
extern "C" std::time_t time(std::time_t* out) noexcept {
    // Replaces the library's time for the whole test binary. A pinned value wins; otherwise the
    // real clock's whole seconds since the epoch stand in, and `out` is written only when
    // non-null.
    std::time_t now = 0;
    if (pinnedCalendarTime) {
        now = *pinnedCalendarTime;
    } else {
        timespec real{};
        clock_gettime(CLOCK_REALTIME, &real);
        now = real.tv_sec;
    }
    if (out != nullptr) *out = now;
    return now;
}

namespace {

using program_run::Count;
using program_run::Trace;

// Frame pixels read as 0xAARRGGBB with full alpha, matching Channel's shifts of 16, 8 and 0 for
// red, green and blue. Grey, Pale and DarkRed are the RGB(200,200,200), RGB(240,240,240) and
// RGB(200,0,0) seen in the pen calls below.
constexpr std::uint32_t White = 0xFFFFFFFF;
constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t FlashRed = 0xFFFF0000;
constexpr std::uint32_t Grey = 0xFFC8C8C8;
constexpr std::uint32_t Pale = 0xFFF0F0F0;
constexpr std::uint32_t DarkRed = 0xFFC80000;

// The frame painted for the trace's paint whose large text is `timeText`.
Trace PaintShowing(const Trace& trace, const std::string& timeText) {
    // The prefix stops before the length argument, and a paint counts only if it draws this text
    // exactly once at the large text's x of 210.
    const std::string text = "TextOutA(dc,210,-5,\"" + timeText + "\"";
    for (const Trace& paint : program_run::Paints(trace)) {
        if (Count(paint, text) == 1) return paint;
    }
    // An empty trace makes the caller's EXPECT_EQ fail and print the whole expected list.
    return {};
}

// The end-time label is the local clock time, so only its form is fixed.
void ExpectLabel(Trace& paint) {
    // The label has eight characters, HH:MM:SS. Any entry of that form becomes the fixed
    // placeholder TextSteps expects, so whole frames compare with ==.
    static const std::regex label(R"re(TextOutA\(dc,207,34,"\d\d:\d\d:\d\d",8\))re");
    for (std::string& entry : paint) {
        if (std::regex_match(entry, label)) entry = "TextOutA(dc,207,34,<label>,8)";
    }
}

// The text part every frame ends with. Each font is created, selected, restored and deleted before
// the next, and TA_RIGHT stays set, so the 46-high time ends at x 210 and the 12-high label at x
// 207.
const Trace TextSteps(const std::string& timeText) {
    return {
        "SetBkMode(dc,TRANSPARENT)",
        "CreateFontA(46,28,0,0,FW_NORMAL,0,0,0,ANSI_CHARSET,OUT_DEFAULT_PRECIS,"
        "CLIP_DEFAULT_PRECIS,DEFAULT_QUALITY,DEFAULT_PITCH|FF_SWISS,\"Verdana\")=font1",
        "SelectObject(dc,font1)=stock_font",
        "SetTextAlign(dc,TA_RIGHT)",
        "TextOutA(dc,210,-5,\"" + timeText + "\"," + std::to_string(timeText.size()) + ")",
        "SelectObject(dc,stock_font)=font1",
        "DeleteObject(font1)",
        "CreateFontA(12,0,0,0,FW_NORMAL,0,0,0,ANSI_CHARSET,OUT_DEFAULT_PRECIS,"
        "CLIP_DEFAULT_PRECIS,DEFAULT_QUALITY,DEFAULT_PITCH|FF_SWISS,\"Verdana\")=font1",
        "SelectObject(dc,font1)=stock_font",
        "TextOutA(dc,207,34,<label>,8)",
        "SelectObject(dc,stock_font)=font1",
        "DeleteObject(font1)",
        "EndPaint(hwnd)",
    };
}

// `head` is taken by value, so callers can pass a braced list and get the joined copy back.
Trace Join(Trace head, const Trace& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(FacePainter, StoppedAndFlashFramesMakeExactlyTheirCalls) {
    program_run::Reset();
    // Started at tick 10 with two seconds, zero falls near tick 2010 and -0:01 near 3010, which
    // the flash frame needs; Escape at 3500 ends the run after that paint.
    headless::At(10, [] { headless::Key(headless::MainWindow(), VK_SPACE); });
    headless::At(3500, [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
    EXPECT_EQ(program_run::Run("2"), 0);
    const Trace trace = headless::TakeTrace();

    // Painted before the Space key, so the stopped setting shows; the leading blank keeps the text
    // as wide as an overtime "-0:01".
    Trace stopped = PaintShowing(trace, " 0:02");
    ExpectLabel(stopped);
    // Stopped: grey text and nothing else drawn, no dial, ring or bar.
    const Trace expectedStopped =
        Join({"BeginPaint(hwnd)=dc", "DefWindowProcA(hwnd,WM_ERASEBKGND,dc,0)",
              "SetTextColor(dc,RGB(100,100,100))"},
             TextSteps(" 0:02"));
    EXPECT_EQ(stopped, expectedStopped);

    Trace flash = PaintShowing(trace, "-0:01");
    ExpectLabel(flash);
    // The flash fills the whole 220 by 51 client area in red under white text. Arc runs
    // counterclockwise from its start point to its end point, so (25,3) back to the top (23,3) is
    // a thin dark-red sliver, and the pale arc is the rest of the ring.
    const Trace expectedFlash = Join(
        {
            "BeginPaint(hwnd)=dc",
            "DefWindowProcA(hwnd,WM_ERASEBKGND,dc,0)",
            "SetTextColor(dc,RGB(255,255,255))",
            "CreateSolidBrush(RGB(255,0,0))=brush1",
            "SelectObject(dc,brush1)=stock_brush",
            "Rectangle(dc,0,0,220,51)",
            "SelectObject(dc,stock_brush)=brush1",
            "DeleteObject(brush1)",
            "CreatePen(PS_SOLID,4,RGB(200,0,0))=pen1",
            "SelectObject(dc,pen1)=stock_pen",
            "Arc(dc,3,3,43,43,25,3,23,3)",
            "SelectObject(dc,stock_pen)=pen1",
            "DeleteObject(pen1)",
            "CreatePen(PS_SOLID,4,RGB(240,240,240))=pen1",
            "SelectObject(dc,pen1)=stock_pen",
            "Arc(dc,3,3,43,43,23,3,25,3)",
            "SelectObject(dc,stock_pen)=pen1",
            "DeleteObject(pen1)",
        },
        TextSteps("-0:01"));
    EXPECT_EQ(flash, expectedFlash);
}

TEST(FacePainter, RunningFrameMakesExactlyItsCalls) {
    program_run::Reset();
    headless::At(10, [] { headless::Key(headless::MainWindow(), VK_SPACE); });
    headless::At(75500, [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
    EXPECT_EQ(program_run::Run("150"), 0);

    // Half-way, 1:15 of 2:30: the bar to the middle, the ring to the 15-second point, one minute
    // of sector, drawn with a null pen.
    Trace running = PaintShowing(headless::TakeTrace(), " 1:15");
    ExpectLabel(running);
    // Worked numbers: the bar ends at 220 × 75 / 150 = 110. The grey arc runs counterclockwise
    // from 3 o'clock (43,22) to the top (23,3), the quarter of the ring from 12 to 3, which is 15
    // seconds; the pale arc closes the ring. The pie likewise runs from just right of the top back
    // to it, a thin wedge.
    const Trace expectedRunning = Join(
        {
            "BeginPaint(hwnd)=dc",
            "DefWindowProcA(hwnd,WM_ERASEBKGND,dc,0)",
            "SetTextColor(dc,RGB(0,0,0))",
            "CreatePen(PS_SOLID,4,RGB(200,200,200))=pen1",
            "SelectObject(dc,pen1)=stock_pen",
            "MoveToEx(dc,0,48,null)",
            "LineTo(dc,110,48)",
            "SelectObject(dc,stock_pen)=pen1",
            "DeleteObject(pen1)",
            "CreatePen(PS_SOLID,4,RGB(200,200,200))=pen1",
            "SelectObject(dc,pen1)=stock_pen",
            "Arc(dc,3,3,43,43,43,22,23,3)",
            "SelectObject(dc,stock_pen)=pen1",
            "DeleteObject(pen1)",
            "CreatePen(PS_SOLID,4,RGB(240,240,240))=pen1",
            "SelectObject(dc,pen1)=stock_pen",
            "Arc(dc,3,3,43,43,23,3,43,22)",
            "SelectObject(dc,stock_pen)=pen1",
            "DeleteObject(pen1)",
            "CreatePen(PS_NULL,1,RGB(0,0,0))=pen1",
            "CreateSolidBrush(RGB(200,200,200))=brush1",
            "SelectObject(dc,pen1)=stock_pen",
            "SelectObject(dc,brush1)=stock_brush",
            "Pie(dc,6,6,40,40,24,6,23,6)",
            "SelectObject(dc,stock_brush)=brush1",
            "SelectObject(dc,stock_pen)=pen1",
            "DeleteObject(brush1)",
            "DeleteObject(pen1)",
        },
        TextSteps(" 1:15"));
    EXPECT_EQ(running, expectedRunning);
}

TEST(FacePainter, EveryObjectIsDeletedAfterItsStepThroughManyFrames) {
    program_run::Reset();
    // -1 makes the check fail if the callback at 75500 never ran.
    int liveAtEnd = -1;
    headless::At(10, [] {
        HWND window = headless::MainWindow();
        headless::Key(window, VK_SPACE);
        headless::Wheel(window, -WHEEL_DELTA);
    });
    // Run through expiry into overtime, then stop, adjust and start again.
    headless::At(70500, [] {
        HWND window = headless::MainWindow();
        headless::Key(window, VK_RETURN);
        headless::Key(window, VK_UP);
        headless::Key(window, VK_RETURN);
    });
    // Counted between frames while still running: any object a paint left undeleted would still be
    // live here.
    headless::At(75500, [&] {
        liveAtEnd = headless::LiveGdiObjects();
        headless::Key(headless::MainWindow(), VK_ESCAPE);
    });
    EXPECT_EQ(program_run::Run("65"), 0);
    const Trace trace = headless::TakeTrace();
    // More than one paint per second of the 75-second run, so objects were made and deleted many
    // times over. The Pie and Rectangle counts show that sector and flash frames were among them.
    EXPECT_GT(program_run::Paints(trace).size(), 75u);
    EXPECT_GT(Count(trace, "Pie("), 0);
    EXPECT_GT(Count(trace, "Rectangle("), 0);
    EXPECT_EQ(liveAtEnd, 0);
    EXPECT_EQ(headless::RefusedDeletes(), 0);
}

// The calendar time `when` as the label writes it: the local time of day.
std::string LocalClockTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[9];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// The label of the last paint in the trace.
std::string LastLabel(const Trace& trace) {
    static const std::regex label(R"re(TextOutA\(dc,207,34,"(\d\d:\d\d:\d\d)",8\))re");
    // Stays empty if no paint drew a label, which then fails against any expected time.
    std::string last;
    for (const std::string& entry : trace) {
        std::smatch match;
        if (std::regex_match(entry, match, label)) last = match[1];
    }
    return last;
}

// The label is the end time from the calendar time at each paint: the setting while stopped,
// the time left while running, added to the time read as the frame is painted. A painter that
// read the time once, or a second late, shows another label.
TEST(FacePainter, TheLabelIsTheEndTimeFromTheCalendarTimeAtEachPaint) {
    // The destructor unpins even if an ASSERT returns early, so later tests get the real clock
    // back.
    struct Pinned {
        ~Pinned() { pinnedCalendarTime.reset(); }
    } unpinAtTheEnd;
    constexpr std::time_t first = 1800000000;
    // 4321 seconds apart, so a label computed once from `first` would be off by over an hour.
    constexpr std::time_t second = first + 4321;
    // Up moves the setting from 10:00 to 10:10 and Down moves it back. Once running, the end is
    // fixed: started at second + 1 with 600 seconds, it stays second + 601 when the calendar time
    // is second + 6 and 9:55 remain.
    const struct {
        const char* name;
        std::uint64_t tick;
        std::time_t calendarTime;
        WPARAM key;
        std::time_t expectedEnd;
    } steps[] = {
        {"Up: stopped at 10:10", 10, first, VK_UP, first + 610},
        {"Down: stopped at 10:00, an hour and more later", 20, second, VK_DOWN, second + 600},
        {"Space: running from 10:00", 30, second + 1, VK_SPACE, second + 601},
        {"running, 9:55 left five seconds on", 5030, second + 6, 0, second + 601},
    };
    std::vector<std::string> labels;
    program_run::Reset();
    for (const auto& step : steps) {
        // The key, or the timer's refresh, paints at once; the label is read just before the
        // next step and at the end.
        headless::At(step.tick, [&step] {
            // Drops earlier paints, so the label read five ticks later belongs to this step alone.
            headless::TakeTrace();
            pinnedCalendarTime = step.calendarTime;
            if (step.key != 0) headless::Key(headless::MainWindow(), step.key);
        });
        // Both callbacks capture by reference. The steps array and `labels` outlive Run, which is
        // where the callbacks execute.
        headless::At(step.tick + 5, [&] { labels.push_back(LastLabel(headless::TakeTrace())); });
    }
    headless::At(6000, [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
    EXPECT_EQ(program_run::Run("600"), 0);
    // ASSERT stops the test before steps and labels are indexed apart, if a callback never ran.
    ASSERT_EQ(labels.size(), std::size(steps));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        EXPECT_EQ(labels[i], LocalClockTime(steps[i].expectedEnd));
    }
}

// A pixel that must have exactly `color`, named for the failure message.
struct Probe {
    const char* what;
    int x;
    int y;
    std::uint32_t color;
};

// Runs from `commandLine`, starts at tick 10 when asked, and captures the frame at `at`.
headless::Frame FrameAt(const std::string& commandLine, bool start, std::uint64_t at) {
    program_run::Reset();
    headless::Frame frame;
    if (start) headless::At(10, [] { headless::Key(headless::MainWindow(), VK_SPACE); });
    // The frame is taken before Escape in the same callback, so it shows the window as painted by
    // tick `at`.
    headless::At(at, [&] {
        frame = headless::ClientPixels(headless::MainWindow());
        headless::Key(headless::MainWindow(), VK_ESCAPE);
    });
    EXPECT_EQ(program_run::Run(commandLine), 0);
    return frame;
}

bool HasInk(const headless::Frame& frame, int left, int top, int right, int bottom,
            bool (*ink)(std::uint32_t)) {
    // The rectangle is half-open, with right and bottom excluded, and clipped to the frame, so
    // probes near an edge never read outside it.
    for (int y = std::max(0, top); y < std::min(frame.height, bottom); ++y) {
        for (int x = std::max(0, left); x < std::min(frame.width, right); ++x) {
            if (ink(frame.At(x, y))) return true;
        }
    }
    return false;
}

std::uint32_t Channel(std::uint32_t pixel, int shift) {
    return (pixel >> shift) & 0xFF;
}

TEST(FacePainter, PixelsOfTheDialBarFlashAndTexts) {
    struct Case {
        const char* name;
        std::string commandLine;
        bool start;
        std::uint64_t at;
        std::vector<Probe> probes;
        bool (*textInk)(std::uint32_t);
    };
    // The text ink tests allow anti-aliased edges. Dark matches the running black. Grey matches
    // the stopped RGB(100,100,100), whose red lies between 60 and 140 and equals its blue. Flash
    // text must be pure white.
    auto dark = [](std::uint32_t p) { return Channel(p, 16) < 60 && Channel(p, 8) < 60; };
    auto grey = [](std::uint32_t p) {
        return Channel(p, 16) < 140 && Channel(p, 16) > 60 && Channel(p, 16) == Channel(p, 0);
    };
    auto white = [](std::uint32_t p) { return p == White; };
    // Ticks count from the start at 10: 15010 is 15 seconds in, 3015 one second past the zero of a
    // 2-second run, and 17015 fifteen seconds past it. 10800 seconds is three hours, enough for
    // the sector to fill the disk.
    const Case cases[] = {
        {"stopped: texts only",
         "600",
         false,
         100,
         {{"ring top", 23, 3, White}, {"sector", 28, 15, White}, {"bar", 110, 48, White}},
         grey},
        {"running 10:00 of 10:00",
         "600",
         true,
         100,
         {{"ring top, pale all round", 23, 3, Pale},
          {"ring right", 43, 23, Pale},
          {"ring left", 3, 23, Pale},
          {"sector, 1 o'clock", 28, 15, Grey},
          {"outside sector, 11 o'clock", 18, 15, White},
          {"bar left", 2, 48, Grey},
          {"bar middle", 110, 48, Grey},
          {"bar right", 217, 48, Grey},
          {"above bar", 110, 44, White}},
         dark},
        {"3 hours: whole disk",
         "10800",
         true,
         100,
         {{"disk, 11 o'clock", 18, 15, Grey},
          {"disk, 6 o'clock", 23, 35, Grey},
          {"disk, 9 o'clock", 11, 23, Grey},
          {"disk, 1 o'clock", 28, 15, Grey}},
         dark},
        {"half-way at 0:15 of 0:30",
         "30",
         true,
         15010,
         {{"ring from top clockwise", 37, 9, Grey},
          {"ring at 6 o'clock", 23, 43, Pale},
          {"ring left stays pale", 3, 23, Pale},
          {"bar middle", 55, 48, Grey},
          {"bar has shrunk", 160, 48, White}},
         dark},
        {"overtime flash at -0:01",
         "2",
         true,
         3015,
         {{"outline corner", 0, 0, Black},
          {"outline bottom right", 219, 50, Black},
          {"fill", 1, 1, FlashRed},
          {"fill near bar", 110, 48, FlashRed},
          {"pale ring", 3, 23, Pale}},
         white},
        {"overtime without flash at -0:15",
         "2",
         true,
         17015,
         {{"background", 1, 1, White},
          {"dark-red arc", 37, 9, DarkRed},
          {"pale rest", 9, 37, Pale},
          {"no bar", 110, 48, White}},
         [](std::uint32_t p) { return Channel(p, 16) > 200 && Channel(p, 8) < 60; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const headless::Frame frame = FrameAt(c.commandLine, c.start, c.at);
        // The frame is the client area, the same 220 by 51 that the flash Rectangle covers.
        ASSERT_EQ(frame.width, 220);
        ASSERT_EQ(frame.height, 51);
        for (const Probe& p : c.probes) {
            EXPECT_EQ(frame.At(p.x, p.y), p.color) << p.what << " at (" << p.x << ", " << p.y
                                                   << ") is " << std::hex << frame.At(p.x, p.y);
        }
        // The time is right-aligned at x 210, so ink must reach column 210 (211 exclusive) and
        // none may lie beyond. The label, aligned at 207, sits between y 34 and the bar at 48.
        EXPECT_TRUE(HasInk(frame, 120, 0, 211, 34, c.textInk)) << "time text left of x = 210";
        EXPECT_FALSE(HasInk(frame, 211, 0, 220, 34, c.textInk)) << "nothing right of its edge";
        EXPECT_TRUE(HasInk(frame, 150, 34, 208, 48, c.textInk)) << "end-time label";
    }
}

}  // namespace
