// Key, wheel and pointer rules: which input adjusts the setting, by how much, and what it calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "recording_platform.h"

namespace {

using Calls = std::vector<std::string>;
// The two calls the recording platform logs for one refresh of the window; tests compare whole
// call lists against it, so any extra or missing call fails the test.
const Calls repaint{"InvalidateRect(w,null,TRUE)", "UpdateWindow(w)"};
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
// A pointer-move message's first parameter with the left button held.
constexpr std::uintptr_t held = LeftButtonFlag;

// A wheel message's first parameter with the given delta in its high word.
std::uintptr_t WheelParam(std::int16_t delta) {
    // Casting through uint16 first keeps a negative delta's two's-complement bits in the high word
    // without sign extension: -120 becomes 0xFF88, then 0xFF880000.
    return static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16;
}

// A pointer-move message's second parameter: column low, row high (both 16-bit words).
std::intptr_t MoveParam(std::uint16_t row, std::uint16_t column = 7) {
    // Row 40 with the default column 7 gives 0x00280007; a negative row such as -20 reaches here
    // already cast to 65'516.
    return static_cast<std::intptr_t>((std::uint32_t{row} << 16) | column);
}

// Every test starts from the reset fake platform; the cases rely on it leaving the setting at 600
// and the countdown stopped.
class InputRules : public ::testing::Test {
  protected:
    void SetUp() override { fake::Reset(); }
    // A reference to the global countdownState, so the test sets and reads the very state the
    // handlers change.
    CountdownState& state = countdownState;
};

// Up and Down move by 10 s, PageUp and PageDown by 60 s, and the result is clamped to 0..59'940:
// 59'910 + 60 gives 59'940 and 5 - 10 gives 0. Even an Up pulls a setting above the range down to
// 59'940.
TEST_F(InputRules, AdjustmentKeysWhileStopped) {
    struct Case {
        std::int32_t before;
        std::uintptr_t key;
        std::int32_t after;
    };
    const Case cases[] = {
        {600, key::Up, 610},
        {600, key::Down, 590},
        {600, key::PageUp, 660},
        {600, key::PageDown, 540},
        {5, key::Down, 0},
        {59'910, key::PageUp, 59'940},
        {0, key::PageDown, 0},
        {int32Max, key::PageUp, 59'940},
        {int32Max - 5, key::Up, 59'940},
    };
    for (const auto& c : cases) {
        // A reset per case keeps each call list to one key's calls.
        fake::Reset();
        state.setSeconds = c.before;
        HandleKeyDown(fake::window, c.key);
        EXPECT_EQ(state.setSeconds, c.after) << c.before << " key " << c.key;
        EXPECT_EQ(fake::TakeCalls(), repaint) << c.before << " key " << c.key;
    }
}

// Steps add up from the reset value: 600 + 3 × 10 = 630, then 630 - 60 = 570.
TEST_F(InputRules, UpThreeTimesThenPageDown) {
    for (int i = 0; i < 3; ++i) HandleKeyDown(fake::window, key::Up);
    EXPECT_EQ(state.setSeconds, 630);
    HandleKeyDown(fake::window, key::PageDown);
    EXPECT_EQ(state.setSeconds, 570);
}

// The toggle's own calls are discarded. While running, adjustment keys still repaint but leave the
// setting alone.
TEST_F(InputRules, AdjustmentKeysWhileRunningOnlyRefresh) {
    ToggleRunning(fake::window);
    fake::TakeCalls();
    for (auto k : {key::Up, key::Down, key::PageUp, key::PageDown}) {
        HandleKeyDown(fake::window, k);
        EXPECT_EQ(state.setSeconds, 600);
        EXPECT_EQ(fake::TakeCalls(), repaint) << "key " << k;
    }
}

// Keys without a rule make no calls at all, not even a repaint, and neither change the setting nor
// start the countdown.
TEST_F(InputRules, OtherKeys) {
    struct Case {
        std::uintptr_t key;
        Calls calls;
    };
    const Case cases[] = {
        {key::Escape, {"SendMessageA(w,16,0,0)"}},
        {key::F1, {"ShowAboutBox()"}},
        {37, {}},    // Left
        {39, {}},    // Right
        {36, {}},    // Home
        {35, {}},    // End
        {'5', {}},   // a digit
        {16, {}},    // Shift
        {0xA0, {}},  // left Shift, as the expiry alert synthesises it
        {121, {}},   // F10
    };
    for (const auto& c : cases) {
        fake::Reset();
        HandleKeyDown(fake::window, c.key);
        EXPECT_EQ(fake::TakeCalls(), c.calls) << "key " << c.key;
        EXPECT_EQ(state.setSeconds, 600);
        EXPECT_TRUE(state.stopped);
    }
}

// Each press flips the state, so a held key that repeats starts and stops in turn; the reset
// inside the loop gives each key a stopped start.
TEST_F(InputRules, EnterAndSpaceToggleAtEveryRepeat) {
    for (auto k : {key::Return, key::Space}) {
        fake::Reset();
        HandleKeyDown(fake::window, k);
        EXPECT_FALSE(state.stopped);
        EXPECT_EQ(fake::TakeCalls()[0], "SetTimer(w,8000,1000)");
        HandleKeyDown(fake::window, k);
        EXPECT_TRUE(state.stopped);
        EXPECT_EQ(fake::TakeCalls()[0], "KillTimer(w,8000)");
    }
}

// The wheel step is 1 + s / 2500 minutes: 57'499 gives 1 + 22 = 23 and 57'500 gives 24. The
// largest int32 gives 1 + 858'993 = 858'994.
TEST_F(InputRules, WheelStepBoundariesLieOnMultiplesOf2500) {
    struct Case {
        std::int32_t setSeconds;
        std::int32_t minutes;
    };
    const Case cases[] = {{0, 1},     {2499, 1},          {2500, 2},    {4999, 2},
                          {5000, 3},  {57'499, 23},       {57'500, 24}, {59'940, 24},
                          {-2500, 2}, {int32Max, 858'994}};
    for (const auto& c : cases) {
        EXPECT_EQ(WheelStepMinutes(c.setSeconds), c.minutes) << c.setSeconds;
    }
    // Every boundary across the whole range, not only the sampled ones.
    for (std::int32_t s = 0; s <= MaxSetSeconds; ++s) {
        // ASSERT stops at the first mismatch, so one wrong boundary does not flood the output
        // across the whole range.
        ASSERT_EQ(WheelStepMinutes(s), 1 + s / 2500) << s;
    }
}

// Only the sign of the delta counts, one step per message: deltas 1, 120 and 360 all add 60 s at
// 600. The step comes from the value before the move: 2499 drops by 60 to 2439, while 2500 drops
// by 120 to 2380. A zero delta changes nothing but still repaints.
TEST_F(InputRules, WheelAdjustsWhileStopped) {
    struct Case {
        std::int32_t before;
        std::int16_t delta;
        std::int32_t after;
    };
    const Case cases[] = {
        {2499, -120, 2439}, {2500, -120, 2380}, {600, 120, 660},
        {600, 1, 660},      {600, 360, 660},    {59'940, 120, 59'940},
        {0, -120, 0},       {600, 0, 600},      {int32Max, 120, 59'940},
    };
    for (const auto& c : cases) {
        fake::Reset();
        state.setSeconds = c.before;
        HandleWheel(fake::window, WheelParam(c.delta));
        EXPECT_EQ(state.setSeconds, c.after) << c.before << " delta " << c.delta;
        EXPECT_EQ(fake::TakeCalls(), repaint) << c.before << " delta " << c.delta;
    }
}

// Unlike the keys, the wheel while running makes no calls at all.
TEST_F(InputRules, WheelWhileRunningDoesNothing) {
    ToggleRunning(fake::window);
    fake::TakeCalls();
    HandleWheel(fake::window, WheelParam(120));
    HandleWheel(fake::window, WheelParam(-120));
    EXPECT_EQ(state.setSeconds, 600);
    EXPECT_TRUE(fake::TakeCalls().empty());
}

// High words up to 32'000 read as themselves; above that 65'536 is subtracted (32'001 to -33'535,
// 65'535 to -1). The column 0xFFFF shows its bits do not leak into the row.
TEST_F(InputRules, PointerRowDecoding) {
    struct Case {
        std::uint16_t high;
        std::int32_t row;
    };
    const Case cases[] = {{0, 0},
                          {30, 30},
                          {32'000, 32'000},
                          {32'001, -33'535},
                          {32'767, -32'769},
                          {32'768, -32'768},
                          {65'535, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(DecodePointerRow(MoveParam(c.high, 0xFFFF)), c.row) << c.high;
    }
}

// Each pixel upward adds one second. From 0 at row 40, moving to row 60 clamps at 0 and the 20
// pixels past the limit are lost, so moving back up 5 pixels gives 5, not 0.
TEST_F(InputRules, DragAdjustsBySignedPixelsAndLosesWhatPassesALimit) {
    struct Step {
        std::uint16_t row;
        std::int32_t setSeconds;
    };
    struct Case {
        std::int32_t start;
        std::uint16_t startRow;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {600, 40, {{30, 610}, {50, 590}}},
        // Down past 0, then up by 5 pixels: 5 at once.
        {0, 40, {{60, 0}, {55, 5}}},
        {59'930, 40, {{10, 59'940}, {20, 59'930}}},
        // Above the client area (negative rows) counts upward as well.
        {100, 5, {{static_cast<std::uint16_t>(-20), 125}}},
    };
    for (const auto& c : cases) {
        fake::Reset();
        state.setSeconds = c.start;
        // This move records the row while no drag is active, so the button press takes it as the
        // drag's starting row.
        HandlePointerMove(fake::window, held, MoveParam(c.startRow));
        HandleButtonDown(fake::window);
        // The press repaints, then captures the pointer.
        EXPECT_EQ(fake::TakeCalls(), (Calls{repaint[0], repaint[1], "SetCapture(w)"}));
        for (const auto& step : c.steps) {
            HandlePointerMove(fake::window, held, MoveParam(step.row));
            EXPECT_EQ(state.setSeconds, step.setSeconds) << c.start << " to row " << step.row;
            EXPECT_EQ(fake::TakeCalls(), repaint);
        }
        // Release gives up the capture and ends the drag.
        HandleButtonUp();
        EXPECT_EQ(fake::TakeCalls(), (Calls{"ReleaseCapture()"}));
        EXPECT_FALSE(pointerDragState.dragging);
    }
}

// Without a drag a move only records its row and makes no calls.
TEST_F(InputRules, MovesWithoutADragOrWhileRunningOnlyFollowThePointer) {
    HandlePointerMove(fake::window, held, MoveParam(40));
    HandlePointerMove(fake::window, held, MoveParam(10));
    EXPECT_EQ(state.setSeconds, 600);
    EXPECT_EQ(pointerDragState.lastMouseY, 10);
    EXPECT_TRUE(fake::TakeCalls().empty());

    // A drag begun while running adjusts nothing until the countdown stops.
    ToggleRunning(fake::window);
    // The row keeps being recorded while running; after Return stops the countdown, the move from
    // row 0 to 2 is 2 pixels down, giving 598.
    HandleButtonDown(fake::window);
    fake::TakeCalls();
    HandlePointerMove(fake::window, held, MoveParam(0));
    EXPECT_EQ(state.setSeconds, 600);
    EXPECT_TRUE(fake::TakeCalls().empty());
    HandleKeyDown(fake::window, key::Return);
    HandlePointerMove(fake::window, held, MoveParam(2));
    EXPECT_EQ(state.setSeconds, 598);
}

// A drag whose release never reaches the window ends when the window learns that the button is
// up or that the capture has gone; only the capture staying with the window keeps it going.
TEST_F(InputRules, ADragEndsWhenItsReleaseIsLost) {
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer.
        void (*loseRelease)();
        bool dragGoesOn;
        Calls calls;
    };
    const Case cases[] = {
        {"move with the button up",
         [] { HandlePointerMove(fake::window, 0, MoveParam(30)); },
         false,
         {"ReleaseCapture()"}},
        {"move with only the right button",
         [] { HandlePointerMove(fake::window, 0x0002, MoveParam(30)); },
         false,
         {"ReleaseCapture()"}},
        {"capture released", [] { HandleCaptureChanged(fake::window, nullptr); }, false, {}},
        {"capture taken by another window",
         [] { HandleCaptureChanged(fake::window, reinterpret_cast<WindowHandle>(0x99)); },
         false,
         {}},
        {"capture given to the window again",
         [] { HandleCaptureChanged(fake::window, fake::window); },
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        HandlePointerMove(fake::window, held, MoveParam(40));
        HandleButtonDown(fake::window);
        fake::TakeCalls();
        c.loseRelease();
        // The case's move from row 40 to 30 would add 10 s if it counted.
        EXPECT_EQ(state.setSeconds, 600) << "the move that finds the button up adjusts nothing";
        EXPECT_EQ(fake::TakeCalls(), c.calls);
        EXPECT_EQ(pointerDragState.dragging, c.dragGoesOn);
        // Passing over the stopped timer later, as a held button would report it or not.
        for (const std::uintptr_t buttons : {held, std::uintptr_t{0}}) {
            HandlePointerMove(fake::window, buttons, MoveParam(10));
            HandlePointerMove(fake::window, buttons, MoveParam(0));
        }
        // A drag that goes on gains 30 then 10 from the held moves, 640; the first unheld move
        // then ends it and adjusts nothing. Ended drags ignore all four moves.
        EXPECT_EQ(state.setSeconds, c.dragGoesOn ? 640 : 600);
    }
}

// A press first clamps an out-of-range setting to 59'940, then begins the drag.
TEST_F(InputRules, ButtonPressClampsAStandingCommandLineSetting) {
    state.setSeconds = 70'000;
    HandleButtonDown(fake::window);
    EXPECT_EQ(state.setSeconds, 59'940);
    EXPECT_TRUE(pointerDragState.dragging);
}

// A move from row 40 to -30'000 is 30'040 pixels up on top of the largest int32; the sum saturates
// instead of wrapping, then clamps to 59'940.
TEST_F(InputRules, DragNearTheTopOfTheRangeSaturates) {
    state.setSeconds = int32Max;
    HandlePointerMove(fake::window, held, MoveParam(40));
    pointerDragState.dragging = true;  // a release that never arrived keeps the drag alive
    HandlePointerMove(fake::window, held, MoveParam(static_cast<std::uint16_t>(-30000)));
    EXPECT_EQ(state.setSeconds, 59'940);
}

// At the ends of int32 the sum holds at the limit; inside the range it is ordinary addition.
TEST(SaturatingAdd, HoldsAtTheEndsOfTheRange) {
    EXPECT_EQ(SaturatingAdd(int32Max, 60), int32Max);
    EXPECT_EQ(SaturatingAdd(std::numeric_limits<std::int32_t>::min(), -60),
              std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(SaturatingAdd(600, -60), 540);
}

}  // namespace
