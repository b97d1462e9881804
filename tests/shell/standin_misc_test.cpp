// The stand-in's command-line text, message box loop, taskbar object creation, program icon, and
// the rig's finding of the main window.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "command_line.h"
#include "embedded_icons.h"
#include "icons.h"
#include "test_window.h"

namespace {

TEST(StandInCommandLine, ArgumentsAreJoinedAndQuotedAsThePlatformParsesThem) {
    struct Case {
        std::vector<const char*> arguments;
        std::string tail;
    };
    const Case cases[] = {
        {{}, ""},
        {{"90"}, "90"},
        {{"90", "120"}, "90 120"},
        {{"a b"}, "\"a b\""},
        {{""}, "\"\""},
        {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
        {{"dir\\", "x"}, "dir\\ x"},
        {{"a b\\"}, "\"a b\\\\\""},
    };
    for (const Case& c : cases) {
        // argv[0] is the program name. The tail holds only the arguments after it.
        std::vector<const char*> argv = {"ovenbell"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(standin::CommandLineTail(static_cast<int>(argv.size()), argv.data()), c.tail);
    }
}

TEST(StandInMessageBox, LoopKeepsOtherWindowsRunningUntilOkAndNests) {
    HWND window = test_window::Create();
    SetTimer(window, 1, 1000, nullptr);
    std::vector<int> results;
    std::size_t openDuringTicks = 0;
    // WM_USER opens a modal box inside the handler. The second WM_USER arrives while the first
    // box's loop is running, so the boxes nest. Each WM_TIMER adds the number of boxes then open.
    test_window::onMessage = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TIMER) openDuringTicks += headless::MessageBoxes().size();
        if (message == WM_USER) results.push_back(MessageBoxA(nullptr, "text", "title", MB_OK));
        return std::nullopt;
    };
    headless::At(100, [&] { headless::Post(window, WM_USER, 0, 0); });
    headless::At(200, [&] { headless::Post(window, WM_USER, 0, 0); });
    // At 2500 both boxes are still open. Each PressOk closes one, and the second closes at 3500.
    headless::At(2500, [&] {
        ASSERT_EQ(headless::MessageBoxes().size(), 2u);
        EXPECT_EQ(headless::MessageBoxes()[0].caption, "title");
        headless::PressOk();
    });
    headless::At(3500, [&] { headless::PressOk(); });
    headless::At(4500, [&] { DestroyWindow(window); });
    test_window::RunLoop();

    EXPECT_EQ(results, (std::vector<int>{IDOK, IDOK}));
    // Ticks at 1000 and 2000 with two boxes open, 3000 with one.
    EXPECT_EQ(openDuringTicks, 5u);
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

TEST(StandInMessageBox, QuitMessageEndsTheBoxAndReachesTheOuterLoop) {
    HWND window = test_window::Create();
    int boxResult = -1;
    test_window::onMessage = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The box's return value is stored so the test can check what WM_QUIT makes the box
        // return.
        if (message == WM_USER) boxResult = MessageBoxA(nullptr, "text", "title", MB_OK);
        return std::nullopt;
    };
    headless::At(10, [&] { headless::Post(window, WM_USER, 0, 0); });
    headless::At(20, [] { PostQuitMessage(5); });
    MSG message{};
    BOOL result = 0;
    while ((result = GetMessageA(&message, nullptr, 0, 0)) > 0) DispatchMessageA(&message);
    // GetMessageA returns 0 on WM_QUIT. The checks show that the box returned 0 and that the quit,
    // with its exit code 5, still reached this outer loop.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(message.wParam, 5u);
    EXPECT_EQ(boxResult, 0);
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

TEST(StandInTaskbar, CreationFailsCleanlyWithoutADesktopTaskbar) {
    test_window::Create();
    // The out-pointer starts non-null so the test can see that a failed creation clears it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_ITaskbarList3, &object)));
    EXPECT_EQ(object, nullptr);
}

// Labels exist only while tracing, so the main window must be found without them.
TEST(StandInRig, MainWindowIsTheProgramsOldestLiveWindowWithTracingOff) {
    // Reset clears state left by earlier tests. With tracing off, MainWindow cannot rely on labels
    // and must rank windows by age.
    headless::Reset();
    headless::SetTracing(false);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "untraced";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    auto create = [] {
        return CreateWindowExA(0, "untraced", "", WS_CAPTION, 0, 0, 100, 50, nullptr, nullptr,
                               nullptr, nullptr);
    };
    const HWND first = create();
    const HWND second = create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(headless::MainWindow(), first);
    // Destroying the oldest window moves the choice to the next oldest, and with no live windows
    // MainWindow returns nullptr.
    DestroyWindow(first);
    EXPECT_EQ(headless::MainWindow(), second);
    DestroyWindow(second);
    EXPECT_EQ(headless::MainWindow(), nullptr);
}

TEST(StandInIcons, ProgramIconDecodesTopRowFirstAndOtherNamesHaveNone) {
    headless::Reset();
    const HMODULE module = GetModuleHandleA(nullptr);
    const HICON icon = LoadIconA(module, MAKEINTRESOURCEA(104));
    ASSERT_NE(icon, nullptr);
    // A second load of resource 104 returns the same handle.
    EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(104)), icon);
    const standin::IconImage* image = standin::FindIcon(icon);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 32);
    ASSERT_EQ(image->height, 32);
    ASSERT_EQ(image->pixels.size(), 32u * 32u);

    struct Pixel {
        int x, y;
        std::uint32_t argb;
    };
    // Chosen so that a flipped, mirrored or channel-swapped decoding misses at least one.
    const Pixel pixels[] = {
        {0, 0, 0x00000000},    // transparent corner
        {16, 3, 0xFF464A52},   // the knob on top
        {20, 14, 0xFFDA2626},  // the red sector, right of twelve o'clock
        {12, 20, 0xFFFCFAF4},  // the dial face, lower left
        {8, 30, 0xFF464A52},   // a foot
        {16, 18, 0xFF28282C},  // the hub
    };
    for (const Pixel& p : pixels) {
        // Pixels are indexed row-major with row 0 at the top (y * 32 + x), so a decoder that kept
        // a bottom-up row order would miss.
        EXPECT_EQ(image->pixels[static_cast<std::size_t>(p.y * 32 + p.x)], p.argb)
            << "at " << p.x << "," << p.y;
    }

    // A null module, other numeric ids, a string name, and a handle that is not an icon all give
    // nothing.
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(104)), nullptr);
    for (const WORD unknown : {WORD{1}, WORD{105}, WORD{32512}}) {
        EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(unknown)), nullptr) << unknown;
    }
    EXPECT_EQ(LoadIconA(module, "ovenbell"), nullptr);
    EXPECT_EQ(standin::FindIcon(reinterpret_cast<HICON>(module)), nullptr);
}

// A message box's class has no icon; its taskbar button shows the program's, not a blank one.
TEST(StandInIcons, AWindowWithoutAnIconOfItsOwnShowsTheProgramsIcon) {
    const HICON own = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(104));
    ASSERT_NE(standin::FindIcon(own), nullptr);
    EXPECT_EQ(standin::ShownIcon(own), standin::FindIcon(own));
    // ShownIcon(nullptr) falls back to the program's icon.
    EXPECT_EQ(standin::ShownIcon(nullptr), standin::FindIcon(own));
}

TEST(StandInIcons, DamagedIcoFilesDecodeToNothing) {
    ASSERT_GE(standin::embeddedIconCount, 1u);
    const standin::EmbeddedIcon& embedded = standin::embeddedIcons[0];
    const std::vector<unsigned char> good(embedded.bytes, embedded.bytes + embedded.size);
    ASSERT_TRUE(standin::DecodeIco(good.data(), good.size()));

    struct Damage {
        const char* what;
        std::size_t keep;  // bytes left of the file
        std::size_t at;    // a byte to overwrite, if inside what is kept
        unsigned char value;
    };
    // The 6-byte ICO header plus one 16-byte directory entry place the image at byte 22.
    const std::size_t image = 22;  // the one image follows the directory and its entry
    // Each case damages the file at a different point. Byte 2 is the header's type field, and 2
    // means cursor. image + 14 is the bit count and image + 16 the compression field of the
    // 40-byte bitmap header. Byte 19 is the second byte of the entry's image offset, which starts
    // at 6 + 12, so writing 0x40 there moves the offset past the file's end. The last-row case
    // ends one byte before 32 rows of 128 bytes each (32 pixels at 4 bytes) are complete.
    const Damage damages[] = {
        {"directory only", 6, SIZE_MAX, 0},
        {"entry cut short", 20, SIZE_MAX, 0},
        {"header cut short", image + 30, SIZE_MAX, 0},
        {"last row cut short", image + 40 + 32 * 128 - 1, SIZE_MAX, 0},
        {"not an icon (cursor type)", good.size(), 2, 2},
        {"24 bits a pixel", good.size(), image + 14, 24},
        {"compressed", good.size(), image + 16, 3},
        {"image past the end", good.size(), 6 + 12 + 1, 0x40},
    };
    for (const Damage& d : damages) {
        std::vector<unsigned char> bytes(good.begin(),
                                         good.begin() + static_cast<std::ptrdiff_t>(d.keep));
        // SIZE_MAX is never below the size, so the cut-only cases overwrite nothing.
        if (d.at < bytes.size()) bytes[d.at] = d.value;
        EXPECT_FALSE(standin::DecodeIco(bytes.data(), bytes.size())) << d.what;
    }
}

}  // namespace
