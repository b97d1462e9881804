// The stand-in's call trace: results that come after nested calls, and tracing a live program.
#include <gtest/gtest.h>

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

}  // namespace
