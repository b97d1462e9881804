// The stand-in's call trace: results that come after nested calls, and tracing a live program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "test_window.h"
#include "trace.h"

namespace {

// A window whose procedure takes the trace while it is being created, before CreateWindowExA has
// its result: the result has nothing left to land on, whether or not the procedure then lets the
// default procedure have the message.
TEST(StandInTrace, TraceTakenDuringCreationLosesOnlyTheCreationResult) {
    for (const bool handled : {true, false}) {
        SCOPED_TRACE(handled ? "WM_CREATE handled" : "WM_CREATE passed on");
        test_window::Create();
        std::vector<std::string> takenDuringCreate;
        test_window::onMessage = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_CREATE) return std::nullopt;
            takenDuringCreate = headless::TakeTrace();
            return handled ? std::optional<LRESULT>(0) : std::nullopt;
        };
        const HWND second = CreateWindowExA(0, "standin_test", "second", WS_CAPTION | WS_SYSMENU, 0,
                                            0, 100, 50, nullptr, nullptr, nullptr, nullptr);
        test_window::onMessage = nullptr;
        ASSERT_NE(second, nullptr);
        ASSERT_FALSE(takenDuringCreate.empty());
        EXPECT_EQ(takenDuringCreate.front().rfind("CreateWindowExA(", 0), 0u);
        const std::vector<std::string> after = headless::TakeTrace();
        if (handled) {
            EXPECT_TRUE(after.empty());
        } else {
            // The default procedure's answer came after the take and keeps its own text.
            ASSERT_EQ(after.size(), 1u);
            EXPECT_EQ(after[0].rfind("DefWindowProcA(hwnd1,WM_CREATE,", 0), 0u) << after[0];
            EXPECT_EQ(after[0].find('='), std::string::npos) << after[0];
        }
    }
}

// Standard error goes to a file while the test runs.
class StandardErrorToFile {
  public:
    StandardErrorToFile() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StandardErrorToFile() {
        Restore();
        std::fclose(file_);
    }
    StandardErrorToFile(const StandardErrorToFile&) = delete;
    StandardErrorToFile& operator=(const StandardErrorToFile&) = delete;

    std::vector<std::string> Lines() {
        Restore();
        std::rewind(file_);
        std::vector<std::string> lines;
        std::string line;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        return lines;
    }

  private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    std::FILE* file_;
    int saved_;
};

// A live program traced for a long time: every call is written with its result as it happens,
// and nothing piles up in memory.
TEST(StandInTrace, LiveTracingWritesEachCallAndKeepsNone) {
    const HWND window = test_window::Create();
    constexpr int rounds = 5000;
    std::vector<std::string> kept;
    std::vector<std::string> lines;
    {
        StandardErrorToFile output;
        standin::trace::Echo(true);
        for (int i = 0; i < rounds; ++i) {
            const HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
            DeleteObject(pen);
            InvalidateRect(window, nullptr, TRUE);
        }
        test_window::PaintWith(window, [](HDC) {});
        kept = headless::TakeTrace();
        standin::trace::Echo(false);
        lines = output.Lines();
    }
    EXPECT_TRUE(kept.empty()) << kept.size() << " entries kept";
    ASSERT_GE(lines.size(), 3u * rounds);
    EXPECT_EQ(lines[0], "CreatePen(PS_SOLID,1,RGB(1,2,3))=pen1");
    EXPECT_EQ(lines[1], "DeleteObject(pen1)");
    EXPECT_EQ(lines[2], "InvalidateRect(hwnd,null,1)");
    // BeginPaint's result comes after the erase it sends: its entry is written again with it.
    const auto paint = std::find(lines.begin(), lines.end(), "BeginPaint(hwnd)");
    ASSERT_LE(paint + 3, lines.end());
    EXPECT_EQ(paint[1].rfind("DefWindowProcA(hwnd,WM_ERASEBKGND,dc,", 0), 0u) << paint[1];
    EXPECT_EQ(paint[2], "BeginPaint(hwnd)=dc");
}

// Flags read by name: a name over several bits wins over its parts, a name for zero bits holds only
// while nothing else has spoken for them, and bits without a name are not lost.
TEST(StandInTrace, FlagsPrintByName) {
    using standin::trace::Names;
    struct Case {
        Names kind;
        std::uint32_t value;
        const char* printed;
    };
    const Case cases[] = {
        {Names::WindowStyle, WS_CAPTION | WS_SYSMENU, "WS_CAPTION|WS_SYSMENU"},
        {Names::WindowStyle, WS_BORDER, "WS_BORDER"},
        {Names::WindowStyle, WS_SYSMENU | 0x40, "WS_SYSMENU|0x40"},
        {Names::WindowStyle, 0, "0"},
        {Names::ExtendedStyle, WS_EX_CLIENTEDGE | WS_EX_TOPMOST, "WS_EX_TOPMOST|WS_EX_CLIENTEDGE"},
        {Names::ShowCommand, SW_HIDE, "SW_HIDE"},
        {Names::ShowCommand, SW_SHOWDEFAULT, "SW_SHOWDEFAULT"},
        {Names::ShowCommand, 7, "7"},
        {Names::MessageBoxType, MB_ICONEXCLAMATION | MB_OK, "MB_ICONEXCLAMATION|MB_OK"},
        {Names::MessageBoxType, MB_OK, "MB_OK"},
        {Names::TextAlign, TA_CENTER, "TA_CENTER"},
        {Names::TextAlign, TA_RIGHT | TA_BASELINE | TA_UPDATECP,
         "TA_RIGHT|TA_BASELINE|TA_UPDATECP"},
        {Names::TextAlign, TA_LEFT | TA_TOP, "0"},
        {Names::PitchAndFamily, DEFAULT_PITCH | FF_SWISS, "DEFAULT_PITCH|FF_SWISS"},
        {Names::Flash, FLASHW_STOP, "FLASHW_STOP"},
        {Names::Flash, FLASHW_ALL, "FLASHW_CAPTION|FLASHW_TRAY"},
    };
    test_window::Create();
    for (const Case& c : cases) {
        EXPECT_EQ(standin::trace::Named(c.kind, c.value), c.printed) << c.value;
    }
}

// `OVENBELL_TRACE=1 ovenbell 2>&1 | head -1`: the reader goes away, and the program goes on
// untraced instead of dying of SIGPIPE.
TEST(StandInTraceDeathTest, AClosedOutputEndsTheTracingNotTheProgram) {
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0) std::exit(2);
            close(ends[0]);
            dup2(ends[1], STDERR_FILENO);
            standin::trace::Enable(true);
            standin::trace::Echo(true);
            for (int i = 0; i < 3; ++i) standin::trace::Call("Call", i);
            std::exit(standin::trace::Enabled() ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
