// The program's windows drawn on the X server, as the display host draws them (cairo's Xlib
// surface on a pixmap, through XRender), have the pixels they have on an image in memory, at
// every scale. Needs DISPLAY (ctest runs it in an Xvfb of its own, tests/e2e/with_display.py).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "program_run.h"

// After the others: Xlib's macros (None, Bool, Status, ...) must not reach them.
#include <X11/Xlib.h>

// Counts the glyph caches that pixman makes: cairo makes its one for text drawn into an image in
// memory and keeps it, a quarter megabyte, for the rest of the run. Text drawn on the server needs
// none.
extern "C" void* pixman_glyph_cache_create();

namespace {
int glyphCachesMade = 0;
}  // namespace

extern "C" void* pixman_glyph_cache_create() {
    ++glyphCachesMade;
    using Create = void* (*)();
    static const auto create =
        reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pixman_glyph_cache_create"));
    return create();
}

namespace {

using headless::Frame;

struct Captured {
    Frame main;
    Frame about;
    // The end-time labels drawn: they read the wall clock, which may tick between two runs.
    std::vector<std::string> labels;
};

// Runs from `commandLine` at `scale`, starts at tick 10 when asked, captures the frame at `at`,
// then opens the About box and captures it too; on `server`, or in memory without one.
Captured RunAt(Display* server, double scale, const std::string& commandLine, bool start,
               std::uint64_t at) {
    headless::Options options;
    options.scale = scale;
    options.server = server;
    const program_run::FaceAndAbout shown =
        program_run::CaptureFaceAndAbout(options, commandLine, start, at);
    EXPECT_EQ(shown.exitCode, 0);
    Captured run;
    run.main = shown.main;
    run.about = shown.about;
    static const std::regex label(R"re("\d\d:\d\d:\d\d")re");
    for (const std::string& entry : headless::TakeTrace()) {
        for (auto it = std::sregex_iterator(entry.begin(), entry.end(), label);
             it != std::sregex_iterator(); ++it) {
            run.labels.push_back(it->str());
        }
    }
    return run;
}

// How many pixels differ, and the first of them.
std::string Differences(const Frame& server, const Frame& memory) {
    if (server.width != memory.width || server.height != memory.height) {
        return "sizes differ: " + std::to_string(server.width) + "x" +
               std::to_string(server.height) + " on the server, " + std::to_string(memory.width) +
               "x" + std::to_string(memory.height) + " in memory";
    }
    int count = 0;
    std::string first;
    for (int y = 0; y < server.height; ++y) {
        for (int x = 0; x < server.width; ++x) {
            if (server.At(x, y) == memory.At(x, y)) continue;
            if (count++ == 0) {
                std::ostringstream text;
                text << " first at (" << x << ", " << y << "): " << std::hex << server.At(x, y)
                     << " on the server, " << memory.At(x, y) << " in memory";
                first = text.str();
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ;" + first;
}

// Before anything is drawn in memory: the count is of this process.
TEST(ServerDrawing, OnTheServerNoTextIsDrawnInMemory) {
    Display* server = XOpenDisplay(nullptr);
    ASSERT_NE(server, nullptr) << "no X display (DISPLAY) to draw on";
    for (const double scale : {1.0, 2.0}) {
        const Captured run = RunAt(server, scale, "600", true, 100);
        ASSERT_GT(run.about.width, 0) << "no About box drawn at scale " << scale;
    }
    EXPECT_EQ(glyphCachesMade, 0) << "text of the timer or its About box drawn in memory";
    program_run::Reset();
}

TEST(ServerDrawing, TheFacesAndTheAboutBoxHaveTheirImagePixelsAtEveryScale) {
    Display* server = XOpenDisplay(nullptr);
    ASSERT_NE(server, nullptr) << "no X display (DISPLAY) to draw on";
    struct Case {
        const char* name;
        std::string commandLine;
        bool start;
        std::uint64_t at;
    };
    // The ring, the sector and the bar at angles of their own, the flash and the overtime arc.
    const Case cases[] = {
        {"stopped", "600", false, 100},
        {"running, full", "600", true, 100},
        {"3 hours: whole disk", "10800", true, 100},
        {"a seventh of the way", "70", true, 10010},
        {"half-way", "30", true, 15010},
        {"five sixths of the way", "60", true, 50010},
        {"overtime flash", "2", true, 3015},
        {"overtime without flash", "2", true, 17015},
    };
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            // Each pair of runs drew the same label, or it is taken again.
            Captured onServer, inMemory;
            for (int attempt = 0; attempt < 3; ++attempt) {
                onServer = RunAt(server, scale, c.commandLine, c.start, c.at);
                inMemory = RunAt(nullptr, scale, c.commandLine, c.start, c.at);
                if (onServer.labels == inMemory.labels) break;
            }
            ASSERT_GT(inMemory.main.width, 0);
            ASSERT_GT(inMemory.about.width, 0);
            EXPECT_EQ(Differences(onServer.main, inMemory.main), "") << "main window";
            EXPECT_EQ(Differences(onServer.about, inMemory.about), "") << "About box";
        }
    }
    EXPECT_GT(glyphCachesMade, 0) << "the count missed the text drawn in memory";
    // The windows go while their display is open. The display stays open: closed, it leaves
    // cairo's record of it (with its glyph caches) where LeakSanitizer finds it lost.
    program_run::Reset();
}

}  // namespace
