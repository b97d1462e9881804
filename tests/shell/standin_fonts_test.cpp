// The stand-in's fonts: text at the size asked for on a system without any font, one face for
// the sizes of a face, and nothing of theirs kept on disk.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "fonts.h"
#include "test_window.h"

namespace {

// Rows of the frame with any pixel that is not white.
int InkRows(const headless::Frame& frame) {
    int top = frame.height;
    int bottom = -1;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if ((frame.At(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    return bottom < top ? 0 : bottom - top + 1;
}

// The timer's digits ask for a 46-pixel cell. With an empty font configuration nothing matches,
// and the fallback must still draw digits of about that height (0.69 of the cell in the built-in
// face), not squeeze them into a small default cell. In a child process: the font
// configuration is the process's.
TEST(StandInFontsDeathTest, WithoutAnyFontTheFallbackHonoursTheAskedSize) {
    EXPECT_EXIT(
        {
            FcConfigSetCurrent(FcConfigCreate());
            const HWND window = test_window::Create();
            const headless::Frame frame = test_window::PaintWith(window, [](HDC dc) {
                HFONT font = CreateFontA(46, 28, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                         DEFAULT_PITCH | FF_SWISS, "No Such Face At All");
                HGDIOBJ previous = SelectObject(dc, font);
                TextOutA(dc, 10, 10, "10:00", 5);
                SelectObject(dc, previous);
                DeleteObject(font);
            });
            const int rows = InkRows(frame);
            std::fprintf(stderr, "ink rows: %d\n", rows);
            std::exit(rows >= 28 && rows <= 46 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "ink rows");
}

// A font file that fontconfig still lists and matches but whose glyphs cannot be drawn: a copy of
// the bold face with half its bytes scrambled. The timer's digits must show all the same, from
// the next match or the built-in face. In a child process: the font configuration is the process's.
TEST(StandInFontsDeathTest, ACorruptFontThatStillMatchesLeavesTheDigitsShowing) {
    const std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const std::string good = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream original(bold, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(original), {}};
    ASSERT_GT(bytes.size(), 100000u) << "no " << bold;
    const struct {
        const char* what;
        bool withGoodFace;
        const char* family;
    } cases[] = {
        {"alone: the built-in face", false, "@cairo:sans-serif"},
        {"ahead of a good face: that face", true, "DejaVu Sans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("ovenbell-corrupt-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::filesystem::path corrupt = folder / "Corrupt-Bold.ttf";
        std::string scrambled = bytes;
        std::mt19937 random(25);
        // Every other byte past the table directory: the file opens, its glyphs do not draw.
        for (std::size_t i = 4096; i < scrambled.size(); i += 2) {
            scrambled[i] = static_cast<char>(random());
        }
        std::ofstream(corrupt, std::ios::binary) << scrambled;
        EXPECT_EXIT(
            {
                FcConfig* config = FcConfigCreate();
                FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(corrupt.c_str()));
                if (c.withGoodFace) {
                    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(good.c_str()));
                    // fontconfig ranks a face it reads little of last; here it is preferred,
                    // as a user's configuration may prefer it, by the name it has.
                    FcConfigParseAndLoadFromMemory(
                        config,
                        reinterpret_cast<const FcChar8*>(
                            "<fontconfig><alias binding='strong'><family>Verdana</family>"
                            "<prefer><family>Corrupt-Bold</family></prefer></alias></fontconfig>"),
                        FcTrue);
                }
                FcConfigSetCurrent(config);
                const HWND window = test_window::Create();
                const headless::Frame frame = test_window::PaintWith(window, [](HDC dc) {
                    HFONT font = CreateFontA(46, 28, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Verdana");
                    HGDIOBJ previous = SelectObject(dc, font);
                    TextOutA(dc, 10, 10, "10:00", 5);
                    SelectObject(dc, previous);
                    DeleteObject(font);
                });
                const int rows = InkRows(frame);
                standin::fonts::FontRequest request;
                request.faceName = "Verdana";
                const std::string family = standin::fonts::Resolve(request).family;
                std::fprintf(stderr, "ink rows: %d, face: %s\n", rows, family.c_str());
                std::exit(rows >= 28 && rows <= 46 && family == c.family ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "ink rows");
        std::filesystem::remove_all(folder);
    }
}

// Each face maps its whole font file: the timer's two sizes of one face must not map it twice.
TEST(StandInFonts, SizesOfOneFaceShareItsFace) {
    standin::fonts::FontRequest large;
    large.height = 46;
    large.width = 28;
    large.faceName = "Verdana";
    standin::fonts::FontRequest small = large;
    small.height = 12;
    small.width = 0;
    const auto& largeFont = standin::fonts::Resolve(large);
    const auto& smallFont = standin::fonts::Resolve(small);
    ASSERT_EQ(cairo_font_face_get_type(largeFont.face), CAIRO_FONT_TYPE_FT);
    EXPECT_EQ(largeFont.face, smallFont.face);
}

// The program keeps nothing on disk: matching and drawing its fonts leaves the home and cache
// folders as they were, but for fontconfig's own cache should the system's be out of date. In a
// process of its own, which matches every font afresh.
TEST(StandInFontsDeathTest, MatchingAndDrawingFontsWritesNothingToTheHomeOrCacheFolders) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("ovenbell-fonts-" + std::to_string(getpid()));
    EXPECT_EXIT(
        {
            std::filesystem::create_directories(root / "home");
            std::filesystem::create_directories(root / "cache");
            setenv("HOME", (root / "home").c_str(), 1);
            setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
            const HWND window = test_window::Create();
            test_window::PaintWith(window, [](HDC dc) {
                for (const int height : {46, 12}) {
                    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Verdana");
                    HGDIOBJ previous = SelectObject(dc, font);
                    TextOutA(dc, 10, 2, "10:00", 5);
                    SelectObject(dc, previous);
                    DeleteObject(font);
                }
            });
            int written = 0;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
                const std::filesystem::path relative = entry.path().lexically_relative(root);
                if (relative == "home" || relative == "cache") continue;
                if (*relative.begin() == "cache" && *std::next(relative.begin()) == "fontconfig") {
                    continue;
                }
                std::fprintf(stderr, "written: %s\n", relative.c_str());
                ++written;
            }
            std::fprintf(stderr, "entries written: %d\n", written);
            std::filesystem::remove_all(root);
            std::exit(written == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "entries written: 0");
}

}  // namespace
