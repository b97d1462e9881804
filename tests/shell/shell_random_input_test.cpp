// Seeded random input on the running program: keys, wheel notches, button presses, moves,
// double-clicks, timer messages and About boxes at random times, with the timer's invariants
// checked after every message a loop dispatches. A failure names its seed; OVENBELL_SEED=<n>
// runs that seed alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

using program_run::Count;
using program_run::Trace;

// Each seed schedules at most this many actions, fewer if the ticks pass LastActionTick first; the
// test later expects more dispatched messages than this count.
constexpr int ActionsPerSeed = 3000;
// Seeds 1 up to this count run when OVENBELL_SEED is not set.
constexpr std::uint32_t Seeds = 8;
// Runs stay below 32768 s, where the rounding of the elapsed time is plain rounding.
constexpr std::uint64_t LastActionTick = 30000 * 1000;

// The time text of the last frame painted in `trace`, in seconds: " m:ss", or "-m:ss" in
// overtime. None when no frame was painted.
std::optional<int> ShownSeconds(const Trace& trace) {
    // Walks back from the newest entry, so the first matching TextOutA found belongs to the last
    // frame painted.
    for (auto entry = trace.rbegin(); entry != trace.rend(); ++entry) {
        if (!program_run::StartsWith(*entry, "TextOutA(dc,")) continue;
        const std::size_t quote = entry->find('"');
        // The colon is searched for only after the quote, so a colon earlier in the entry is never
        // taken; with no quote, find from npos also gives npos and the entry is skipped.
        const std::size_t colon = entry->find(':', quote);
        if (quote == std::string::npos || colon == std::string::npos) continue;
        // The character just inside the quote is the sign: a space while counting down, '-' in
        // overtime.
        const char sign = (*entry)[quote + 1];
        // The end-time label starts with a digit.
        if (sign != ' ' && sign != '-') continue;
        // Minutes run from after the sign up to the colon and seconds are the two digits after it:
        // " 1:30" gives 1 and 30, so 90; "-1:05" gives -65.
        const int minutes = std::stoi(entry->substr(quote + 2, colon - quote - 2));
        const int seconds = std::stoi(entry->substr(colon + 1, 2));
        return (sign == '-' ? -1 : 1) * (minutes * 60 + seconds);
    }
    return std::nullopt;
}

// Follows the program from outside, message by message, and keeps the first broken invariant.
class Invariants {
  public:
    // A stack, not one value: a message can open an About box whose loop dispatches nested
    // messages before the outer one returns, so each After pops the time of its own Before.
    void Before() { starts_.push_back(headless::Now()); }

    // Counts every message, but checks only until the first failure; the trace it takes holds just
    // what the program did since the previous After.
    void After(const MSG& message) {
        const std::uint64_t started = starts_.back();
        starts_.pop_back();
        ++handled_;
        if (!failure_.empty()) return;
        const Trace trace = headless::TakeTrace();
        const CountdownState& state = countdownState;
        // Every refresh ends with this invalidation; start-up paints without it.
        const bool refreshed = Count(trace, "InvalidateRect(hwnd,null,1)") > 0;
        // Sticky, so the range check below waits for the first refresh after start-up and never
        // for the start-up frame.
        refreshedOnce_ = refreshedOnce_ || refreshed;
        // Each call that brings the main window to the front counts as one alert.
        alerts_ += Count(trace, "SetForegroundWindow(hwnd)");
        const std::optional<int> shown = ShownSeconds(trace);

        // A change from stopped to running opens a new run: its setting and the time the starting
        // message was dispatched become the base for the elapsed time, and the run has not yet
        // crossed zero.
        if (wasStopped_ && !state.stopped) {
            runSetting_ = state.setSeconds;
            runStart_ = started;
            crossed_ = false;
        }
        wasStopped_ = state.stopped;
        if (state.stopped) {
            // While stopped, the setting must stay within 0 to 59940 seconds.
            if (refreshedOnce_ && (state.setSeconds < 0 || state.setSeconds > 59940)) {
                Fail(message, "stopped with the setting " + std::to_string(state.setSeconds));
            }
            // A refreshed frame while stopped must show the setting itself; without a painted time
            // text only the range check applies.
            if (refreshed && shown && *shown != state.setSeconds) {
                Fail(message, "stopped at " + std::to_string(state.setSeconds) + " but shows " +
                                  std::to_string(*shown));
            }
        } else {
            // Nothing may change the setting while the countdown runs.
            if (state.setSeconds != runSetting_) {
                Fail(message, "the setting changed from " + std::to_string(runSetting_) + " to " +
                                  std::to_string(state.setSeconds) + " while running");
            }
            if (refreshed) {
                // Whole seconds since the run started, rounded to nearest by adding 500 before
                // dividing: 2499 ms gives 2, 2500 ms gives 3, so with a setting of 90 the latter
                // expects 87.
                const auto whole = static_cast<int>((started - runStart_ + 500) / 1000);
                const int expected = runSetting_ - whole;
                // The computed remainder and, when a frame was painted, its text must both match.
                if (state.remainingSeconds != expected || (shown && *shown != expected)) {
                    Fail(message, "expected " + std::to_string(expected) + " left, computed " +
                                      std::to_string(state.remainingSeconds) + ", shown " +
                                      (shown ? std::to_string(*shown) : "nothing"));
                }
            }
            // crossed_ makes each run count its first drop below zero once, however long the
            // overtime lasts.
            if (state.remainingSeconds < 0 && !crossed_) {
                crossed_ = true;
                ++crossings_;
            }
        }
        // Checked after every message, so an alert that comes late or twice, or not at all, fails
        // at once.
        if (alerts_ != crossings_) {
            Fail(message, std::to_string(alerts_) + " alerts for " + std::to_string(crossings_) +
                              " crossings below zero");
        }
        // GDI objects must be balanced after each message, and none may be deleted while still
        // selected.
        if (headless::LiveGdiObjects() != 0 || headless::RefusedDeletes() != 0) {
            Fail(message, std::to_string(headless::LiveGdiObjects()) + " GDI objects alive, " +
                              std::to_string(headless::RefusedDeletes()) +
                              " deleted while selected");
        }
    }

    // Keeps only the 12 newest actions, with their times, for the failure text.
    void Log(std::string action) {
        recent_.push_back("at " + std::to_string(headless::Now()) + " ms: " + action);
        if (recent_.size() > 12) recent_.pop_front();
    }

    const std::string& Failure() const { return failure_; }
    int Handled() const { return handled_; }
    std::int64_t Crossings() const { return crossings_; }

  private:
    // Only the first failure is kept; its text names the message count, the message id in hex, the
    // time and the recent input.
    void Fail(const MSG& message, const std::string& what) {
        if (!failure_.empty()) return;
        std::ostringstream text;
        text << "after message " << handled_ << " (0x" << std::hex << message.message << std::dec
             << ", dispatched at " << headless::Now() << " ms): " << what << "\nlatest input:";
        for (const std::string& action : recent_) text << "\n  " << action;
        failure_ = text.str();
    }

    // Dispatch start times of the messages still being handled, innermost last.
    std::vector<std::uint64_t> starts_;
    std::deque<std::string> recent_;
    std::string failure_;
    int handled_ = 0;
    bool refreshedOnce_ = false;
    // Starts as stopped, so the first start of the countdown counts as the start of a run.
    bool wasStopped_ = true;
    int runSetting_ = 0;
    std::uint64_t runStart_ = 0;
    bool crossed_ = false;
    std::int64_t crossings_ = 0;
    std::int64_t alerts_ = 0;
};

// All draws come from one generator seeded per run, so a seed repeats the same draws as long as
// the program answers the same way.
class Input {
  public:
    Input(std::uint32_t seed, Invariants& invariants) : random_(seed), invariants_(invariants) {}

    // One random input for the main window, posted as the desktop would.
    void Act() {
        HWND window = headless::MainWindow();
        // With a box open, 30 in 100 actions press its OK instead of giving the main window input.
        if (!headless::MessageBoxes().empty() && Chance(30)) {
            invariants_.Log("OK on the About box");
            headless::PressOk();
            return;
        }
        // Out of 100: 32 keys, 15 wheel notches, 8 presses, 8 releases, 25 moves, 4 double-clicks,
        // 8 timer messages.
        const unsigned pick = Below(100);
        if (pick < 32) {
            // Keys listed twice or three times are drawn that much more often.
            static const WPARAM keys[] = {VK_UP,    VK_UP,   VK_DOWN, VK_DOWN, VK_PRIOR,
                                          VK_PRIOR, VK_NEXT, VK_NEXT, VK_NEXT, VK_RETURN,
                                          VK_SPACE, VK_LEFT, VK_HOME, 'A',     VK_SHIFT};
            // F1 opens an About box, whose own loop then runs the main window until an OK.
            const WPARAM key = Chance(5) ? VK_F1 : keys[Below(std::size(keys))];
            // One key in five is sent as a repeat.
            const bool repeat = Chance(20);
            invariants_.Log("key " + std::to_string(key) + (repeat ? " (repeat)" : ""));
            headless::KeyDown(window, key, repeat);
            // One key in five is left without its release.
            if (Chance(80)) headless::KeyUp(window, key);
        } else if (pick < 47) {
            // Besides whole notches, the deltas include fractions of a notch, zero and a negative
            // fraction.
            static const int deltas[] = {120, -120, 240, -240, 1, -1, 0, -30, 360};
            const int delta = deltas[Below(std::size(deltas))];
            invariants_.Log("wheel " + std::to_string(delta));
            headless::Wheel(window, delta);
        } else if (pick < 55) {
            invariants_.Log("left button down");
            // Presses and releases are drawn apart from each other, so either can come without its
            // partner and at any row a move has left.
            headless::Post(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, row_));
        } else if (pick < 63) {
            invariants_.Log("left button up");
            headless::Post(window, WM_LBUTTONUP, 0, MAKELPARAM(100, row_));
        } else if (pick < 88) {
            // Mostly small steps; now and then any row the 16 bits can carry.
            row_ = Chance(10) ? static_cast<WORD>(Below(65536))
                              : static_cast<WORD>(row_ + Below(61) - 30);
            // The small step is computed unsigned and cut to 16 bits, so it wraps: from row 10 a
            // step of -30 gives row 65516.
            const bool held = Chance(50);
            invariants_.Log("move to row " + std::to_string(row_) + (held ? " held" : ""));
            headless::Post(window, WM_MOUSEMOVE, held ? MK_LBUTTON : 0, MAKELPARAM(100, row_));
        } else if (pick < 92) {
            invariants_.Log("double-click");
            headless::DoubleClick(window, 100, 20);
        } else {
            // 70 in 100 timer messages carry id 8000, the rest an id below 10.
            const WPARAM id = Chance(70) ? 8000 : Below(10);
            invariants_.Log("timer message " + std::to_string(id));
            headless::Post(window, WM_TIMER, id, 0);
        }
    }

    // Mostly within a second, sometimes minutes, so that runs also reach overtime.
    std::uint64_t Gap() { return Chance(3) ? 1000 * (30 + Below(120)) : Below(1200); }

    // Drawn once per seed: an empty line, small and large numbers, the largest int and a negative
    // one.
    std::string CommandLine() {
        static const char* const lines[] = {"",      "1",     "3",          "90",
                                            "59930", "60000", "2147483647", "-5"};
        return lines[Below(std::size(lines))];
    }

  private:
    // A modulo of the generator's output; n must not be zero.
    unsigned Below(std::size_t n) { return static_cast<unsigned>(random_() % n); }
    bool Chance(unsigned percent) { return Below(100) < percent; }

    std::mt19937 random_;
    Invariants& invariants_;
    WORD row_ = 20;
};

// Ends the run: every About box closed, then Escape.
void Close() {
    // Presses OK on one box per call and comes back 10 ms later, so each nested box returns before
    // Escape reaches the main window.
    if (!headless::MessageBoxes().empty()) {
        headless::PressOk();
        headless::At(headless::Now() + 10, Close);
        return;
    }
    headless::Key(headless::MainWindow(), VK_ESCAPE);
}

TEST(ShellRandomInput, InvariantsHoldAfterEveryMessage) {
    std::vector<std::uint32_t> seeds;
    // A set OVENBELL_SEED replaces the whole list with that one seed, read as decimal.
    if (const char* only = std::getenv("OVENBELL_SEED")) {
        seeds.push_back(static_cast<std::uint32_t>(std::strtoul(only, nullptr, 10)));
    } else {
        for (std::uint32_t seed = 1; seed <= Seeds; ++seed) seeds.push_back(seed);
    }
    std::int64_t crossings = 0;
    std::int64_t messages = 0;
    for (const std::uint32_t seed : seeds) {
        program_run::Reset();
        Invariants invariants;
        Input input(seed, invariants);
        // Before and After wrap every dispatched message, nested ones included.
        headless::WatchDispatch([&](const MSG&) { invariants.Before(); },
                                [&](const MSG& message) { invariants.After(message); });
        std::uint64_t tick = 10;
        // Ticks start at 10 ms and grow by one drawn gap per action.
        for (int i = 0; i < ActionsPerSeed && tick < LastActionTick; ++i) {
            headless::At(tick, [&] { input.Act(); });
            tick += input.Gap();
        }
        // Closing is scheduled at the tick after the last action.
        headless::At(tick, Close);
        // Drawn after all the gaps, so the command line too follows from the seed.
        const std::string commandLine = input.CommandLine();
        const int exitCode = program_run::Run(commandLine);
        headless::WatchDispatch(nullptr, nullptr);
        // The failure text carries the seed and the command line, so the run can be replayed.
        EXPECT_TRUE(invariants.Failure().empty())
            << "seed " << seed << " (OVENBELL_SEED=" << seed << " replays it), command line \""
            << commandLine << "\", " << invariants.Failure();
        EXPECT_EQ(exitCode, 0) << "seed " << seed;
        EXPECT_GT(invariants.Handled(), ActionsPerSeed) << "seed " << seed;
        crossings += invariants.Crossings();
        messages += invariants.Handled();
    }
    std::printf("%zu seeds: %lld messages dispatched, %lld crossings below zero\n", seeds.size(),
                static_cast<long long>(messages), static_cast<long long>(crossings));
    // The seeds must reach overtime now and then, or the alert's invariant says nothing.
    if (seeds.size() > 1) {
        EXPECT_GT(crossings, 0);
    }
}

}  // namespace
