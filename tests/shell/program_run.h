// Running the program's own WinMain on the headless stand-in, from a fresh process-wide state,
// with helpers to pick calls out of the trace.
#pragma once

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "countdown.h"
#include "headless.h"
#include "input_rules.h"
#include "taskbar_progress.h"
#include "timer_window.h"
#include "win32.h"

namespace program_run {

using Trace = std::vector<std::string>;

// The stand-in and the program's process-wide values as at process start.
inline void Reset(const headless::Options& options = {}) {
    // The program keeps its taskbar object for the whole process; a fresh run gives it back.
    if (taskbarProgress.taskbarList != nullptr) taskbarProgress.taskbarList->Release();
    headless::Reset(options);
    countdownState = CountdownState{};
    pointerDragState = PointerDragState{};
    taskbarButtonCreatedMessage = 0xFFFFFFFF;
    taskbarProgress.taskbarList = nullptr;
}

// Runs WinMain with the command-line text until its loop ends; the script (headless::At) must
// end it, normally by closing the window.
inline int Run(const std::string& commandLine) {
    std::string text = commandLine;
    return WinMain(GetModuleHandleA(nullptr), nullptr, text.data(), SW_SHOWDEFAULT);
}

// What one run from `commandLine` showed: started at tick 10 when asked, the main window's
// pixels at `at`, then F1's About box; Escape ends the run, whose trace is left to take.
struct FaceAndAbout {
    headless::Frame main;
    headless::Frame about;
    int exitCode = -1;
};
inline FaceAndAbout CaptureFaceAndAbout(const headless::Options& options,
                                        const std::string& commandLine, bool start,
                                        std::uint64_t at) {
    program_run::Reset(options);
    FaceAndAbout run;
    if (start) headless::At(10, [] { headless::Key(headless::MainWindow(), VK_SPACE); });
    headless::At(at, [&] {
        run.main = headless::ClientPixels(headless::MainWindow());
        headless::Key(headless::MainWindow(), VK_F1);
    });
    headless::At(at + 100, [&] {
        const auto boxes = headless::MessageBoxes();
        if (!boxes.empty()) run.about = headless::ClientPixels(boxes.back().window);
        headless::PressOk();
    });
    headless::At(at + 200, [] { headless::Key(headless::MainWindow(), VK_ESCAPE); });
    run.exitCode = Run(commandLine);
    return run;
}

inline bool StartsWith(const std::string& entry, const std::string& prefix) {
    return entry.compare(0, prefix.size(), prefix) == 0;
}

inline std::ptrdiff_t Count(const Trace& trace, const std::string& prefix) {
    return std::count_if(trace.begin(), trace.end(),
                         [&](const std::string& entry) { return StartsWith(entry, prefix); });
}

inline std::ptrdiff_t IndexOf(const Trace& trace, const std::string& prefix, std::size_t from = 0) {
    for (std::size_t i = from; i < trace.size(); ++i) {
        if (StartsWith(trace[i], prefix)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// The calls of each paint, from BeginPaint to EndPaint inclusive.
inline std::vector<Trace> Paints(const Trace& trace) {
    std::vector<Trace> paints;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        if (!StartsWith(trace[i], "BeginPaint(hwnd)")) continue;
        Trace paint;
        for (std::size_t j = i; j < trace.size(); ++j) {
            paint.push_back(trace[j]);
            if (StartsWith(trace[j], "EndPaint(hwnd)")) break;
        }
        paints.push_back(paint);
    }
    return paints;
}

// Entries of the trace that are not the message loop's own calls.
inline Trace WithoutLoop(const Trace& trace) {
    Trace kept;
    for (const std::string& entry : trace) {
        if (!StartsWith(entry, "GetMessageA(") && !StartsWith(entry, "TranslateMessage(") &&
            !StartsWith(entry, "DispatchMessageA(")) {
            kept.push_back(entry);
        }
    }
    return kept;
}

}  // namespace program_run
