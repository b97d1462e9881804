// A long run on the headless stand-in: 100,000 painted seconds of simulated time, through expiry
// into a long overtime, with the GDI objects balanced at every message and at the end, and the
// process's memory measured along the way and printed.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

using program_run::Count;
using program_run::Trace;

constexpr std::int64_t Paints = 100000;
// Counts down for 5000 s, then runs on into overtime.
constexpr int SettingSeconds = 5000;

struct Sample {
    std::int64_t paints = 0;
    long residentKb = 0;
    std::size_t heapBytes = 0;
};

Sample Measure(std::int64_t paints) {
    Sample sample;
    sample.paints = paints;
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    sample.residentKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
    // Small blocks in the arenas and large ones mapped on their own.
    const struct mallinfo2 heap = mallinfo2();
    sample.heapBytes = heap.uordblks + heap.hblkhd;
    return sample;
}

TEST(ShellLongRun, HundredThousandPaintsKeepGdiBalancedAndMemoryFlat) {
    program_run::Reset();
    std::int64_t paints = 0;
    std::int64_t created = 0;
    std::int64_t deleted = 0;
    std::int64_t unbalancedMessages = 0;
    std::vector<Sample> samples;
    headless::WatchDispatch(nullptr, [&](const MSG&) {
        // Taken at every message, so the trace itself does not grow.
        const Trace trace = headless::TakeTrace();
        paints += Count(trace, "BeginPaint(hwnd)");
        created += Count(trace, "Create");
        deleted += Count(trace, "DeleteObject(");
        if (headless::LiveGdiObjects() != 0 || headless::RefusedDeletes() != 0) {
            // Leaked objects slow every paint after them: end the run at the first.
            if (unbalancedMessages++ == 0) headless::Key(headless::MainWindow(), VK_ESCAPE);
        }
        // The stand-in's record of the loop's waits is the test's, not the program's.
        headless::ForgetWaits();
        // After 1,000 paints, then every 10,000.
        const bool due = paints == 1000 || (paints > 0 && paints % 10000 == 0);
        if (due && (samples.empty() || samples.back().paints != paints)) {
            samples.push_back(Measure(paints));
        }
    });
    headless::At(10, [] {
        headless::TakeTrace();
        headless::Key(headless::MainWindow(), VK_SPACE);
    });
    // The start paints once, then every second's timer message.
    headless::At(10 + (Paints - 1) * 1000 + 500,
                 [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
    EXPECT_EQ(program_run::Run(std::to_string(SettingSeconds)), 0);
    headless::WatchDispatch(nullptr, nullptr);

    EXPECT_EQ(paints, Paints);
    EXPECT_EQ(countdownState.remainingSeconds, SettingSeconds - (Paints - 1));
    EXPECT_EQ(unbalancedMessages, 0);
    EXPECT_EQ(created, deleted);
    EXPECT_EQ(headless::LiveGdiObjects(), 0);
    EXPECT_EQ(headless::RefusedDeletes(), 0);
    EXPECT_EQ(headless::Desktop().raised, 1) << "one expiry in the whole run";

    for (const Sample& sample : samples) {
        std::printf("after %7lld paints: resident %6ld KiB, heap in use %8zu bytes\n",
                    static_cast<long long>(sample.paints), sample.residentKb, sample.heapBytes);
    }
    ASSERT_GE(samples.size(), 10u);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps freed memory aside and is not seen by mallinfo2.
    // From 10,000 paints on: the first thousands fill the caches.
    const Sample& early = samples[1];
    const Sample& last = samples.back();
    EXPECT_LT(last.heapBytes, early.heapBytes + 64 * 1024)
        << "the heap grew from " << early.heapBytes << " to " << last.heapBytes << " bytes";
#endif
}

}  // namespace
