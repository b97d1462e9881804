// The stand-in on a scaled desktop: the scale read from Xft.dpi and the toolkits' variables, X
// input turned into the program's pixels, the icon drawn larger, and partial paints that stay
// within the device pixels of their area at a fractional scale.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "icons.h"
#include "test_window.h"
#include "window_system.h"
#include "x11/desktop_scale.h"
#include "x11/input.h"

namespace {

// Resource id handed to ProgramIcon for the program's own icon in the icon test.
constexpr UINT IconId = 104;

// The cases trace the rule: Xft.dpi over 96, so 144 gives 1.5 and 120 gives 1.25; only an Xft or
// wildcard resource counts; below 1 it stays 1, and above 5 it is capped, 960 giving 5;
// GDK_SCALE's whole part replaces it unless 0 or not a number; a valid QT_SCALE_FACTOR multiplies
// it, 1.25 * 1.6 = 2, except beside GDK_SCALE.
TEST(StandInScale, DesktopScaleFollowsXftDpiAndTheToolkitsVariables) {
    struct Case {
        const char* what;
        const char* resources;
        const char* gdkScale;
        const char* qtScaleFactor;
        double scale;
    };
    const Case cases[] = {
        {"no resources, no variables", nullptr, nullptr, nullptr, 1},
        {"resources without Xft.dpi", "Xft.antialias: 1\n", nullptr, nullptr, 1},
        {"96 dpi", "Xft.dpi: 96\n", nullptr, nullptr, 1},
        {"192 dpi", "Xft.dpi:\t192\n", nullptr, nullptr, 2},
        {"fractional 144 dpi", "Xft.antialias: 1\nXft.dpi: 144\nXft.hinting: 1\n", nullptr, nullptr,
         1.5},
        {"120 dpi", "Xft.dpi: 120\n", nullptr, nullptr, 1.25},
        {"168 dpi", "Xft.dpi: 168\n", nullptr, nullptr, 1.75},
        {"a wildcard resource", "*dpi: 192\n", nullptr, nullptr, 2},
        {"another program's dpi", "XTerm.dpi: 192\n", nullptr, nullptr, 1},
        {"not a number", "Xft.dpi: many\n", nullptr, nullptr, 1},
        {"below 96 never shrinks", "Xft.dpi: 72\n", nullptr, nullptr, 1},
        {"beyond five times", "Xft.dpi: 960\n", nullptr, nullptr, 5},
        {"GDK_SCALE replaces Xft.dpi", "Xft.dpi: 144\n", "2", nullptr, 2},
        {"GDK_SCALE 1 replaces Xft.dpi", "Xft.dpi: 192\n", "1", nullptr, 1},
        {"GDK_SCALE counts its whole part", nullptr, "3.5", nullptr, 3},
        {"GDK_SCALE 0 is no scale", "Xft.dpi: 144\n", "0", nullptr, 1.5},
        {"GDK_SCALE not a number", "Xft.dpi: 144\n", "two", nullptr, 1.5},
        {"QT_SCALE_FACTOR alone", nullptr, nullptr, "1.5", 1.5},
        {"QT_SCALE_FACTOR times Xft.dpi", "Xft.dpi: 120\n", nullptr, "1.6", 2},
        {"QT_SCALE_FACTOR not beside GDK_SCALE", "Xft.dpi: 192\n", "2", "2", 2},
        {"QT_SCALE_FACTOR with a tail", "Xft.dpi: 144\n", nullptr, "2x", 1.5},
        {"QT_SCALE_FACTOR negative", "Xft.dpi: 144\n", nullptr, "-2", 1.5},
    };
    for (const Case& c : cases) {
        // The braces give ScaleSettings with no values, so only the resources and variables
        // decide.
        EXPECT_DOUBLE_EQ(standin::x11::DesktopScale(c.resources, {}, c.gdkScale, c.qtScaleFactor),
                         c.scale)
            << c.what;
    }
}

// The settings manager's values as the desktops set them (resolutions in 1024ths), beside their
// Xft.dpi, and what the program makes of them with the toolkits' variables.
TEST(StandInScale, DesktopScaleFollowsTheSettingsManagerAsGtkDoes) {
    using standin::x11::ScaleSettings;
    struct Case {
        const char* what;
        const char* resources;
        ScaleSettings settings;
        const char* gdkScale;
        const char* qtScaleFactor;
        double scale;
    };
    // Resolutions are in 1024ths of a dpi, so 120 * Dpi means 120 dpi.
    constexpr int Dpi = 1024;
    // The manager's scaling factor is multiplied by its unscaled resolution over 96, or by its Xft
    // resolution when no valid unscaled one is given: 2 * 120 / 96 = 2.5, GNOME's 2 * 96 / 96 = 2,
    // and with a negative unscaled resolution 2 * 144 / 96 = 3. A larger Xft.dpi resource wins
    // over a factor of 1, a factor of 8 is capped at 5, and QT_SCALE_FACTOR multiplies the result,
    // 2 * 1.5 = 3.
    const Case cases[] = {
        {"a manager telling nothing of the scale", "Xft.dpi: 144\n", {}, nullptr, nullptr, 1.5},
        {"Xfce at 2x, no Xft.dpi", nullptr, {.windowScalingFactor = 2}, nullptr, nullptr, 2},
        {"Xfce at 2x with 120 dpi text",
         "Xft.dpi: 120\n",
         {.windowScalingFactor = 2, .xftDpi = 120 * Dpi},
         nullptr,
         nullptr,
         2.5},
        {"GNOME at 2x: both say 2",
         "Xft.dpi: 192\n",
         {.windowScalingFactor = 2, .unscaledDpi = 96 * Dpi, .xftDpi = 192 * Dpi},
         nullptr,
         nullptr,
         2},
        {"GNOME at 1x, text at 1.25",
         "Xft.dpi: 120\n",
         {.windowScalingFactor = 1, .unscaledDpi = 120 * Dpi, .xftDpi = 120 * Dpi},
         nullptr,
         nullptr,
         1.25},
        {"a manager with only a resolution", nullptr, {.xftDpi = 144 * Dpi}, nullptr, nullptr, 1.5},
        {"the resources larger than the manager",
         "Xft.dpi: 192\n",
         {.windowScalingFactor = 1},
         nullptr,
         nullptr,
         2},
        {"a scaling factor of 0 is none", nullptr, {.windowScalingFactor = 0}, nullptr, nullptr, 1},
        {"a negative resolution is none",
         nullptr,
         {.windowScalingFactor = 2, .unscaledDpi = -1, .xftDpi = 144 * Dpi},
         nullptr,
         nullptr,
         3},
        {"beyond five times", nullptr, {.windowScalingFactor = 8}, nullptr, nullptr, 5},
        {"GDK_SCALE replaces the manager", nullptr, {.windowScalingFactor = 2}, "1", nullptr, 1},
        {"QT_SCALE_FACTOR times the manager's",
         nullptr,
         {.windowScalingFactor = 2},
         nullptr,
         "1.5",
         3},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(
            standin::x11::DesktopScale(c.resources, c.settings, c.gdkScale, c.qtScaleFactor),
            c.scale)
            << c.what;
    }
}

// Every device pixel of the client area belongs to the program's pixel that the drawing fills it
// for, at every common scale.
TEST(StandInScale, DevicePixelsAndProgramPixelsAgree) {
    // For each scale, ProgramPixel must invert DevicePixels: device pixel d maps to the program
    // pixel p whose span, from DevicePixels(p) up to but not including DevicePixels(p + 1), holds
    // d, across the client's 220-pixel width.
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(standin::DevicePixels(0, scale), 0);
        for (int device = 0; device < standin::DevicePixels(220, scale); ++device) {
            const int program = standin::x11::ProgramPixel(device, scale);
            ASSERT_LE(standin::DevicePixels(program, scale), device);
            ASSERT_LT(device, standin::DevicePixels(program + 1, scale));
        }
    }
    EXPECT_EQ(standin::DevicePixels(220, 1.0), 220);
    EXPECT_EQ(standin::DevicePixels(220, 2.0), 440);
    // 51 program pixels at 1.5 are 76.5 device pixels, and the result is 76.
    EXPECT_EQ(standin::DevicePixels(51, 1.5), 76);
}

// Builds a bare pointer event; button events also get root coordinates equal to the window ones,
// plus the button and the time, which the double-click test relies on.
XEvent Pointer(int type, int x, int y, unsigned button = 0, ::Time time = 0) {
    XEvent event{};
    event.type = type;
    if (type == MotionNotify) {
        event.xmotion.x = x;
        event.xmotion.y = y;
    } else {
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.x_root = x;
        event.xbutton.y_root = y;
        event.xbutton.button = button;
        event.xbutton.time = time;
    }
    return event;
}

// The messages that X events of a window at `scale` become, as the window received them.
std::vector<test_window::Received> Translated(double scale, std::vector<XEvent> events) {
    // Each call makes a fresh window at the given scale, feeds the events to one Input in order,
    // then runs the loop and returns what the window recorded.
    headless::Options options;
    options.scale = scale;
    HWND handle = test_window::Create(options);
    standin::Window* window = standin::FindWindow(handle);
    standin::x11::Input input;
    for (XEvent& event : events) input.Translate(*window, event);
    test_window::RunLoop();
    return test_window::received;
}

std::pair<int, int> PointOf(LPARAM lParam) {
    // x is the low word and y the high, read as signed 16-bit so that points left of or above the
    // client come back negative.
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// At scale 2 the client coordinate is the X coordinate less the 4-device-pixel edge, halved and
// rounded down: (6,9) gives (1,2), (3,3) half a pixel into the edge gives (-1,-1), (443,105) the
// last pixel (219,50), and (-40,1000) outside the window passes unclamped as (-22,498).
TEST(StandInScale, PointerPositionsReachTheProgramInItsOwnPixels) {
    struct Case {
        double scale;
        int x, y;
        int clientX, clientY;
    };
    // The X window holds the sunken edge, two program pixels wide, around the client area.
    const Case cases[] = {
        {1, 2, 2, 0, 0},          {1, 12, 7, 10, 5}, {1, 1, 1, -1, -1}, {2, 4, 4, 0, 0},
        {2, 5, 5, 0, 0},          {2, 6, 9, 1, 2},   {2, 3, 3, -1, -1}, {2, 443, 105, 219, 50},
        {1.5, 3, 3, 0, 0},        {1.5, 4, 5, 1, 1}, {1.5, 6, 6, 2, 2}, {1.5, 332, 78, 219, 50},
        {2, -40, 1000, -22, 498},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " at " << c.x << "," << c.y);
        const auto received = Translated(
            c.scale, {Pointer(MotionNotify, c.x, c.y), Pointer(ButtonPress, c.x, c.y, Button1)});
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[0].message, static_cast<UINT>(WM_MOUSEMOVE));
        EXPECT_EQ(PointOf(received[0].lParam), std::make_pair(c.clientX, c.clientY));
        EXPECT_EQ(received[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
        EXPECT_EQ(PointOf(received[1].lParam), std::make_pair(c.clientX, c.clientY));
    }
}

// At scale 1, two device pixels apart is a double click and four is not, while at 2, four device
// pixels, two of the program's, still are and six are not, so the distance is judged after
// conversion.
TEST(StandInScale, DoubleClickDistanceCountsTheProgramsPixels) {
    struct Case {
        double scale;
        // How far the second click is from the first, in device pixels.
        int apart;
        bool doubleClick;
    };
    const Case cases[] = {
        {1, 2, true}, {1, 4, false}, {2, 4, true}, {2, 6, false}, {1.5, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.apart << " apart");
        const int x = 40;
        const int y = 20;
        const auto received =
            Translated(c.scale, {Pointer(ButtonPress, x, y, Button1, 1000),
                                 Pointer(ButtonRelease, x, y, Button1, 1050),
                                 Pointer(ButtonPress, x + c.apart, y - c.apart, Button1, 1100)});
        ASSERT_EQ(received.size(), 3u);
        // The third message belongs to the second press, after the first press and its release.
        EXPECT_EQ(received[2].message,
                  static_cast<UINT>(c.doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN));
    }
}

// Button 5 becomes WM_MOUSEWHEEL with -WHEEL_DELTA in the high word of wParam, and lParam holds
// the position converted with ProgramPixel with no edge taken off. At 2, (300,201) gives
// (150,100), since 100.5 rounds down.
TEST(StandInScale, WheelCarriesScreenCoordinatesInTheProgramsPixels) {
    for (const double scale : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(scale);
        const auto received = Translated(scale, {Pointer(ButtonPress, 300, 201, 5)});
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].message, static_cast<UINT>(WM_MOUSEWHEEL));
        EXPECT_EQ(static_cast<short>(HIWORD(received[0].wParam)), -WHEEL_DELTA);
        EXPECT_EQ(PointOf(received[0].lParam),
                  std::make_pair(standin::x11::ProgramPixel(300, scale),
                                 standin::x11::ProgramPixel(201, scale)));
    }
    // Button 4 is checked only for its point.
    const auto atTwo = Translated(2, {Pointer(ButtonPress, 300, 201, 4)});
    ASSERT_EQ(atTwo.size(), 1u);
    EXPECT_EQ(PointOf(atTwo[0].lParam), std::make_pair(150, 100));
}

// Pixels are stored row by row, so (x, y) is at y * width + x.
std::uint32_t At(const standin::IconImage& icon, int x, int y) {
    return icon.pixels[static_cast<std::size_t>(y * icon.width + x)];
}

// The source is opaque 0xFFC81E1E in its left 16 columns and fully transparent in the rest.
// Doubled, column 20 comes from source column 10 and stays opaque, column 40 from column 20 stays
// transparent, and column 32 falls on the boundary.
TEST(StandInScale, IconDrawnLargerKeepsItsColoursAndTransparency) {
    standin::IconImage half;
    half.width = half.height = 32;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) half.pixels.push_back(x < 16 ? 0xFFC81E1E : 0x00000000);
    }
    const standin::IconImage large = standin::ScaledIcon(half, 64, 64);
    ASSERT_EQ(large.width, 64);
    ASSERT_EQ(large.height, 64);
    ASSERT_EQ(large.pixels.size(), 64u * 64u);
    EXPECT_EQ(At(large, 0, 0), 0xFFC81E1Eu);
    EXPECT_EQ(At(large, 20, 63), 0xFFC81E1Eu);
    EXPECT_EQ(At(large, 40, 10) >> 24, 0u);
    // Where the picture fades out, its colour stays its own: not darkened by premultiplying.
    const std::uint32_t edge = At(large, 32, 30);
    // Alpha strictly between 0 and 255 shows the boundary is blended, not copied from one side.
    EXPECT_GT(edge >> 24, 0u);
    EXPECT_LT(edge >> 24, 0xFFu);
    for (const auto& [shift, channel] : {std::pair{16, 0xC8}, {8, 0x1E}, {0, 0x1E}}) {
        EXPECT_NEAR(static_cast<int>((edge >> shift) & 0xFF), channel, 2) << std::hex << edge;
    }

    // The program's own icon: where a pixel and its neighbours agree, the larger one shows it.
    const standin::IconImage* icon = standin::FindIcon(standin::ProgramIcon(IconId));
    ASSERT_NE(icon, nullptr);
    const standin::IconImage doubled = standin::ScaledIcon(*icon, 64, 64);
    // Only interior opaque pixels whose 3 by 3 neighbourhood all matches are compared; each must
    // become a 2 by 2 block of exactly that value.
    int compared = 0;
    for (int y = 1; y < 31; ++y) {
        for (int x = 1; x < 31; ++x) {
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx)
                    uniform &= At(*icon, x + dx, y + dy) == At(*icon, x, y);
            }
            // Opaque ones: a translucent colour comes back from premultiplying within a step.
            if (!uniform || (At(*icon, x, y) >> 24) != 0xFF) continue;
            ++compared;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    ASSERT_EQ(At(doubled, 2 * x + dx, 2 * y + dy), At(*icon, x, y))
                        << "at " << x << "," << y;
                }
            }
        }
    }
    // More than 100 such pixels, so the check cannot pass on an icon that has almost none.
    EXPECT_GT(compared, 100);
}

// At 1.5 the 220 by 51 client is 330 by 76 device pixels. The handler fills red over everything,
// so only clipping to the update area limits it; every row above DevicePixels(25, 1.5) must be
// fully red and every row from there fully white, with no partly covered row at 37.5.
TEST(StandInScale, PartialPaintAtAFractionalScaleFillsWholeDevicePixelsOfItsArea) {
    headless::Options options;
    options.scale = 1.5;
    HWND window = test_window::Create(options);
    test_window::onMessage = [](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(w, &paint);
        HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
        HGDIOBJ previous = SelectObject(dc, brush);
        // Reaches beyond the client on every side, so the clip alone decides what turns red.
        Rectangle(dc, -5, -5, 300, 300);
        SelectObject(dc, previous);
        DeleteObject(brush);
        EndPaint(w, &paint);
        return 0;
    };
    // The band's lower edge, 25 program pixels down, lies on a device pixel's centre at 1.5.
    const RECT band{0, 0, 220, 25};
    InvalidateRect(window, &band, TRUE);
    UpdateWindow(window);
    const headless::Frame frame = headless::ClientPixels(window);
    ASSERT_EQ(frame.width, 330);
    ASSERT_EQ(frame.height, 76);
    const int bandBottom = standin::DevicePixels(25, 1.5);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const std::uint32_t expected = y < bandBottom ? 0xFFFF0000 : 0xFFFFFFFF;
            ASSERT_EQ(frame.At(x, y), expected) << "at " << x << "," << y;
        }
    }
}

}  // namespace
