// The stand-in's pointer capture: the window that loses it is told, whoever takes it.
#include <gtest/gtest.h>

#include <vector>

#include "test_window.h"

namespace {

TEST(StandInCapture, TheWindowThatLosesTheCaptureIsToldWhoTookIt) {
    const HWND first = test_window::Create();
    const HWND second = CreateWindowExA(0, "standin_test", "second", WS_CAPTION, 0, 0, 100, 50,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    // Each notice is kept as the window it went to and the lParam it carried, which names the
    // window taking the capture, or 0 when none does.
    struct Told {
        HWND window;
        LPARAM newHolder;
        bool operator==(const Told&) const = default;
    };
    std::vector<Told> told;
    // Records every WM_CAPTURECHANGED notice and nothing else, for each window, including notices
    // for windows that did not change hands.
    test_window::onMessage = [&](HWND window, UINT message, WPARAM,
                                 LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CAPTURECHANGED) told.push_back({window, lParam});
        return std::nullopt;
    };
    // Turns a window into the lParam value a notice carries for it, so expected notices compare
    // directly with recorded ones.
    const auto to = [](HWND window) { return reinterpret_cast<LPARAM>(window); };
    // Each step follows the one before, so a step that tells no one also shows who held it.
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<Told> told;
    } steps[] = {
        {"first takes it", [&] { SetCapture(first); }, {}},
        {"first takes it again", [&] { SetCapture(first); }, {}},
        {"second takes it", [&] { SetCapture(second); }, {{first, to(second)}}},
        {"released", [&] { ReleaseCapture(); }, {{second, 0}}},
        {"released again", [&] { ReleaseCapture(); }, {}},
        {"the desktop takes it from a window without it",
         [&] { headless::LoseCapture(first); },
         {}},
        {"first takes it, the desktop takes it away",
         [&] {
             SetCapture(first);
             headless::LoseCapture(first);
         },
         {{first, 0}}},
        {"released after that", [&] { ReleaseCapture(); }, {}},
    };
    // The steps share the capture state and run in order, and `told` is cleared first, so each
    // step is checked only on the notices it caused.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        told.clear();
        step.act();
        EXPECT_TRUE(told == step.told) << told.size() << " told";
    }
    // The handler holds `told` by reference, and `told` ends with this test, so the handler is
    // cleared before then.
    test_window::onMessage = nullptr;
}

}  // namespace
