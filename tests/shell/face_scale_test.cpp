// The running program on a desktop scaled twice and one and a half times: it makes the same calls
// as at scale 1, and its face is the same face at the device's resolution: solid regions on their
// blocks, the same colours, the bar and the texts where they were, only drawn finer.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "program_run.h"

namespace {

using headless::Frame;

struct Captured {
    Frame main;
    Frame about;
    program_run::Trace trace;
};

// Runs from `commandLine` at `scale`, starts at tick 10 when asked, captures the frame at `at`,
// then opens the About box and captures it too.
Captured RunAt(double scale, const std::string& commandLine, bool start, std::uint64_t at) {
    headless::Options options;
    options.scale = scale;
    const program_run::FaceAndAbout shown =
        program_run::CaptureFaceAndAbout(options, commandLine, start, at);
    EXPECT_EQ(shown.exitCode, 0);
    Captured run;
    run.main = shown.main;
    run.about = shown.about;
    // The end-time label reads the wall clock, which may tick between two runs, and the windows
    // of one run are gone before the next, whose handles are new ones.
    static const std::regex label(R"re("\d\d:\d\d:\d\d")re");
    static const std::regex handle("0x[0-9a-f]+");
    for (const std::string& entry : headless::TakeTrace()) {
        run.trace.push_back(
            std::regex_replace(std::regex_replace(entry, label, "<label>"), handle, "<handle>"));
    }
    return run;
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
};

// The bounds of the pixels of `color` within a region.
Box InkBox(const Frame& frame, std::uint32_t color, int left, int top, int right, int bottom) {
    Box box;
    for (int y = top; y < std::min(bottom, frame.height); ++y) {
        for (int x = left; x < std::min(right, frame.width); ++x) {
            if (frame.At(x, y) != color) continue;
            if (box.empty) box = Box{x, y, x + 1, y + 1, false};
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

// The box at 2x is the one at 1x doubled, within a program pixel.
void ExpectDoubled(const Box& one, const Box& two, const char* what) {
    ASSERT_FALSE(one.empty) << what;
    ASSERT_FALSE(two.empty) << what;
    EXPECT_NEAR(two.left, 2 * one.left, 2) << what;
    EXPECT_NEAR(two.top, 2 * one.top, 2) << what;
    EXPECT_NEAR(two.right, 2 * one.right, 2) << what;
    EXPECT_NEAR(two.bottom, 2 * one.bottom, 2) << what;
}

std::set<std::uint32_t> Colors(const Frame& frame) {
    return {frame.pixels.begin(), frame.pixels.end()};
}

// Whether every pixel within `reach` of (x, y) passes `test`.
template <typename Test>
bool AllAround(const Frame& frame, int x, int y, int reach, Test test) {
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int nx = std::clamp(x + dx, 0, frame.width - 1);
            const int ny = std::clamp(y + dy, 0, frame.height - 1);
            if (!test(frame.At(nx, ny))) return false;
        }
    }
    return true;
}

// A pixel whose eight neighbours share its colour lies inside a solid region. Glyphs are hinted
// anew for the device's pixels, so their edges may move by part of a program pixel: regions are
// compared only two pixels away from the text.
bool InsideSolid(const Frame& frame, int x, int y, std::uint32_t text) {
    const std::uint32_t color = frame.At(x, y);
    return AllAround(frame, x, y, 1, [&](std::uint32_t p) { return p == color; }) &&
           AllAround(frame, x, y, 2, [&](std::uint32_t p) { return p != text; });
}

// The longest run of `color` on a row, from its left end.
int RunFromLeft(const Frame& frame, int y, std::uint32_t color) {
    int x = 0;
    while (x < frame.width && frame.At(x, y) == color) ++x;
    return x;
}

constexpr std::uint32_t Grey = 0xFFC8C8C8;
constexpr int BarY = 48;
constexpr int LabelTop = 34;
constexpr int DialRight = 46;

TEST(FaceScale, AtTwiceTheScaleTheProgramSeesItsOwnPixelsAndPaintsTheSameFaceFiner) {
    struct Case {
        const char* name;
        std::string commandLine;
        bool start;
        std::uint64_t at;
        std::uint32_t text;
        bool bar;
    };
    const Case cases[] = {
        {"stopped", "600", false, 100, 0xFF646464, false},
        {"running 10:00 of 10:00", "600", true, 100, 0xFF000000, true},
        {"3 hours: whole disk", "10800", true, 100, 0xFF000000, true},
        {"half-way at 0:15 of 0:30", "30", true, 15010, 0xFF000000, true},
        {"overtime flash at -0:01", "2", true, 3015, 0xFFFFFFFF, false},
        {"overtime without flash at -0:15", "2", true, 17015, 0xFFFF0000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Captured one = RunAt(1, c.commandLine, c.start, c.at);
        const Captured two = RunAt(2, c.commandLine, c.start, c.at);

        // The program cannot tell: every call and every answer is the same.
        EXPECT_EQ(two.trace, one.trace);

        ASSERT_EQ(one.main.width, 220);
        ASSERT_EQ(one.main.height, 51);
        ASSERT_EQ(two.main.width, 440);
        ASSERT_EQ(two.main.height, 102);
        // Aliased shapes and solid text, drawn anew: no colour that a stretch would blend.
        EXPECT_EQ(Colors(two.main), Colors(one.main));

        int solid = 0;
        for (int y = 0; y < one.main.height; ++y) {
            for (int x = 0; x < one.main.width; ++x) {
                if (!InsideSolid(one.main, x, y, c.text)) continue;
                ++solid;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        ASSERT_EQ(two.main.At(2 * x + dx, 2 * y + dy), one.main.At(x, y))
                            << "solid pixel " << x << "," << y << " is not on its block";
                    }
                }
            }
        }
        // Most of the face is compared so, not a corner of it.
        EXPECT_GT(solid, 220 * 51 / 3);

        // Finer than a stretch: some 2x2 block holds two colours, along a curve or a glyph.
        bool finer = false;
        for (int y = 0; y < one.main.height && !finer; ++y) {
            for (int x = 0; x < one.main.width && !finer; ++x) {
                const std::uint32_t corner = two.main.At(2 * x, 2 * y);
                finer = two.main.At(2 * x + 1, 2 * y) != corner ||
                        two.main.At(2 * x, 2 * y + 1) != corner ||
                        two.main.At(2 * x + 1, 2 * y + 1) != corner;
            }
        }
        EXPECT_TRUE(finer) << "the 2x face is the 1x face stretched";

        ExpectDoubled(InkBox(one.main, c.text, DialRight, 0, 220, LabelTop),
                      InkBox(two.main, c.text, 2 * DialRight, 0, 440, 2 * LabelTop), "digits");
        ExpectDoubled(InkBox(one.main, c.text, DialRight, LabelTop, 220, 51),
                      InkBox(two.main, c.text, 2 * DialRight, 2 * LabelTop, 440, 102), "label");
        if (c.bar) {
            const int bar = RunFromLeft(one.main, BarY, Grey);
            EXPECT_GT(bar, 0);
            EXPECT_NEAR(RunFromLeft(two.main, 2 * BarY, Grey), 2 * bar, 1);
            EXPECT_NEAR(RunFromLeft(two.main, 2 * BarY + 1, Grey), 2 * bar, 1);
        }

        // The About box: its layout in the program's pixels, drawn twice as large.
        ASSERT_GT(one.about.width, 0);
        EXPECT_EQ(two.about.width, 2 * one.about.width);
        EXPECT_EQ(two.about.height, 2 * one.about.height);
        constexpr std::uint32_t ButtonFrame = 0xFF0078D7;
        const Box button = InkBox(one.about, ButtonFrame, 0, 0, one.about.width, one.about.height);
        const Box doubled = InkBox(two.about, ButtonFrame, 0, 0, two.about.width, two.about.height);
        ASSERT_FALSE(button.empty);
        EXPECT_EQ(doubled.left, 2 * button.left);
        EXPECT_EQ(doubled.top, 2 * button.top);
        EXPECT_EQ(doubled.right, 2 * button.right);
        EXPECT_EQ(doubled.bottom, 2 * button.bottom);
    }
}

TEST(FaceScale, AtOneAndAHalfEveryDevicePixelIsPaintedInTheFacesColours) {
    const Captured one = RunAt(1, "600", true, 15010);
    const Captured fractional = RunAt(1.5, "600", true, 15010);
    EXPECT_EQ(fractional.trace, one.trace);
    ASSERT_EQ(fractional.main.width, 330);
    ASSERT_EQ(fractional.main.height, 76);
    // Every pixel painted, opaque, in a colour of the face: no edge left half-covered.
    const std::set<std::uint32_t> colors = Colors(one.main);
    for (const std::uint32_t pixel : fractional.main.pixels) {
        ASSERT_TRUE(colors.count(pixel) != 0) << std::hex << pixel;
    }
    const int bar = RunFromLeft(one.main, BarY, Grey);
    EXPECT_NEAR(RunFromLeft(fractional.main, BarY * 3 / 2 + 1, Grey), bar * 3 / 2, 2);
}

}  // namespace
