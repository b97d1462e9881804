// The input rules the window system applies for every host: system keys with their lParam, and
// the double-click by time, distance, button and class style.
#include <gtest/gtest.h>

#include <vector>

#include "test_window.h"
#include "window_input.h"

namespace {

using standin::MouseButton;

// The messages that reached the window, in order, after `post` has posted some.
template <typename Post>
std::vector<test_window::Received> Delivered(HWND window, Post post) {
    // The received list is shared by every test in this file, so it is cleared first to return
    // only what this call's posts produced.
    test_window::received.clear();
    post(window);
    test_window::RunLoop();
    return test_window::received;
}

TEST(StandInInput, KeysBecomeSystemKeysWithAltOrF10AndCarryTheirStateBits) {
    // These are the standard keyboard lParam flags: bit 29 is the Alt context code, bit 30 the
    // previous key state and bit 31 the transition state.
    constexpr LPARAM Alt = LPARAM{1} << 29;
    constexpr LPARAM WasDown = LPARAM{1} << 30;
    constexpr LPARAM Released = LPARAM{1} << 31;
    struct Case {
        const char* name;
        WPARAM key;
        bool down;
        bool wasDown;
        bool altHeld;
        UINT message;
        LPARAM bits;
    };
    // Alt itself sets the Alt bit and becomes a system key even with altHeld false, while F10
    // becomes a system key with no Alt bit. For example, "Alt+A released" expects WM_SYSKEYUP with
    // lParam 1 | 0x1E << 16 | Alt | WasDown | Released.
    const Case cases[] = {
        {"A pressed", 'A', true, false, false, WM_KEYDOWN, 0},
        {"A repeated", 'A', true, true, false, WM_KEYDOWN, WasDown},
        {"A released", 'A', false, true, false, WM_KEYUP, WasDown | Released},
        {"Alt+A pressed", 'A', true, false, true, WM_SYSKEYDOWN, Alt},
        {"Alt+A released", 'A', false, true, true, WM_SYSKEYUP, Alt | WasDown | Released},
        {"Alt itself", VK_MENU, true, false, false, WM_SYSKEYDOWN, Alt},
        {"F10 pressed", VK_F10, true, false, false, WM_SYSKEYDOWN, 0},
        {"F10 released", VK_F10, false, true, false, WM_SYSKEYUP, WasDown | Released},
    };
    // One window serves every case, because each case posts a single message and Delivered clears
    // the record before it.
    const HWND window = test_window::Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = Delivered(window, [&](HWND w) {
            standin::PostKey(w, c.key, c.down, c.wasDown, c.altHeld, 0x1E);
        });
        // The ASSERT stops this case before got[0] is read when no message arrived, or when more
        // than one did.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, c.message);
        EXPECT_EQ(got[0].wParam, c.key);
        // Repeat count 1 and the scan code in bits 16-23.
        EXPECT_EQ(got[0].lParam, 1 | (LPARAM{0x1E} << 16) | c.bits);
    }
}

// The class style stays 0 from value initialization, so this class lacks CS_DBLCLKS. The result of
// RegisterClassExA is not checked.
HWND WindowOfAClassWithoutDoubleClicks() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.lpfnWndProc = test_window::Procedure;
    windowClass.lpszClassName = "no_double_clicks";
    RegisterClassExA(&windowClass);
    return CreateWindowExA(0, "no_double_clicks", "", WS_CAPTION, 0, 0, 100, 50, nullptr, nullptr,
                           nullptr, nullptr);
}

TEST(StandInInput, ASecondPressIsADoubleClickOnlyCloseInTimeAndPlaceWithTheSameButton) {
    // With this start, the 500 ms case stamps the second press at 0xFFFFFF00 + 500, which wraps to
    // 0xF4. The elapsed time is therefore only right if it is taken by unsigned subtraction.
    constexpr DWORD start = 0xFFFFFF00;  // the pair may straddle the 32-bit wrap
    struct Case {
        const char* name;
        bool classWantsDoubleClicks;
        MouseButton second;
        DWORD laterMs;
        int dx;
        int dy;
        UINT message;
    };
    // The cases pin both limits as inclusive. A second press 500 ms later is still a double-click
    // and 501 ms is not. Moving 2 pixels on each axis still counts, and 3 on either axis does not.
    const Case cases[] = {
        {"at once", true, MouseButton::Left, 0, 0, 0, WM_LBUTTONDBLCLK},
        {"at the time limit, across the wrap", true, MouseButton::Left, 500, 0, 0,
         WM_LBUTTONDBLCLK},
        {"too late", true, MouseButton::Left, 501, 0, 0, WM_LBUTTONDOWN},
        {"at the distance limit", true, MouseButton::Left, 10, 2, -2, WM_LBUTTONDBLCLK},
        {"too far across", true, MouseButton::Left, 10, 3, 0, WM_LBUTTONDOWN},
        {"too far down", true, MouseButton::Left, 10, 0, -3, WM_LBUTTONDOWN},
        {"another button", true, MouseButton::Right, 10, 0, 0, WM_RBUTTONDOWN},
        {"class without double-clicks", false, MouseButton::Left, 10, 0, 0, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = test_window::Create();
        // For the class case, a window of the class without double-clicks replaces the one just
        // created, which is left as it is.
        if (!c.classWantsDoubleClicks) window = WindowOfAClassWithoutDoubleClicks();
        const auto got = Delivered(window, [&](HWND w) {
            // Only the first press carries MK_LBUTTON. Every press but the second one's is stamped
            // at start, so the down-up pair sits at a single instant.
            standin::PostButton(w, MouseButton::Left, true, 40, 20, MK_LBUTTON, start);
            standin::PostButton(w, MouseButton::Left, false, 40, 20, 0, start);
            standin::PostButton(w, c.second, true, 40 + c.dx, 20 + c.dy, 0, start + c.laterMs);
        });
        // got[1] is the button-up and is not checked. Only the first press and the second press
        // decide the case.
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
        EXPECT_EQ(got[2].message, c.message);
        // Even when the press is reported as a double-click, lParam carries the second press's own
        // client position, not the first's.
        EXPECT_EQ(got[2].lParam, MAKELPARAM(40 + c.dx, 20 + c.dy));
    }
}

// The desktop's double-click time and distance replace the system's, and back.
TEST(StandInInput, TheUsersDoubleClickSettingReplacesTheSystems) {
    struct Case {
        const char* name;
        standin::DoubleClickRule rule;
        DWORD laterMs;
        int dx;
        UINT message;
    };
    // A rule of {} restores the system's values. {1200, 5} admits 1200 ms and 5 pixels but not
    // 1201 or 6. {250, 2} rejects a 300 ms pair that the system's 500 ms would accept, which shows
    // the user's rule replaces the limits rather than widening them.
    const Case cases[] = {
        {"slower than the system's, within the user's", {1200, 5}, 1200, 5, WM_LBUTTONDBLCLK},
        {"beyond the user's time", {1200, 5}, 1201, 0, WM_LBUTTONDOWN},
        {"beyond the user's distance", {1200, 5}, 10, 6, WM_LBUTTONDOWN},
        {"faster than the system's, beyond the user's", {250, 2}, 300, 0, WM_LBUTTONDOWN},
        {"the system's again", {}, 500, 2, WM_LBUTTONDBLCLK},
        {"the system's again, too late", {}, 501, 0, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule is global state, so it is reset to {} after the loop to leave later tests with
        // the system's limits.
        standin::SetDoubleClickRule(c.rule);
        // Each case uses a new window with the same 1000 ms timestamps.
        const auto got = Delivered(test_window::Create(), [&](HWND w) {
            standin::PostButton(w, MouseButton::Left, true, 40, 20, MK_LBUTTON, 1000);
            standin::PostButton(w, MouseButton::Left, false, 40, 20, 0, 1000);
            standin::PostButton(w, MouseButton::Left, true, 40 + c.dx, 20, 0, 1000 + c.laterMs);
        });
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[2].message, c.message);
    }
    standin::SetDoubleClickRule({});
}

// The headless double-click is two clicks; the window system makes the second one a double-click
// only for a class that asks for it.
TEST(StandInInput, HeadlessClicksPairUpInTheWindowSystemAndAThirdClickStartsAfresh) {
    for (const bool classWantsDoubleClicks : {true, false}) {
        SCOPED_TRACE(classWantsDoubleClicks ? "CS_DBLCLKS" : "no CS_DBLCLKS");
        HWND window = test_window::Create();
        if (!classWantsDoubleClicks) window = WindowOfAClassWithoutDoubleClicks();
        const auto got = Delivered(window, [](HWND w) {
            // A third click follows the pair at the same place. It is expected as a plain
            // WM_LBUTTONDOWN even for a CS_DBLCLKS class, so a press after a double-click starts a
            // new pair rather than continuing one.
            headless::DoubleClick(w, 50, 30);
            headless::Click(w, 50, 30);
        });
        std::vector<UINT> messages;
        for (const auto& received : got) messages.push_back(received.message);
        const UINT second = classWantsDoubleClicks ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        EXPECT_EQ(messages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, second, WM_LBUTTONUP,
                                               WM_LBUTTONDOWN, WM_LBUTTONUP}));
    }
}

}  // namespace
