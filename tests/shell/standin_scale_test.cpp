// The stand-in on a scaled desktop: partial paints that stay within the device pixels of their
// area at a fractional scale.
#include <gtest/gtest.h>

#include <cstdint>

#include "test_window.h"
#include "window_system.h"

namespace {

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
