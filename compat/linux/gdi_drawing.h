// GDI's drawing calls on cairo: shapes without antialiasing, as GDI draws them, and text with it.
#pragma once

#include <optional>

#include "gdi_objects.h"
#include "gdi_spans.h"

namespace standin::gdi {

void DrawRectangle(DeviceContext& dc, int left, int top, int right, int bottom);
void DrawLineTo(DeviceContext& dc, int x, int y);
void DrawArc(DeviceContext& dc, const RECT& box, POINT start, POINT end);
void DrawPie(DeviceContext& dc, const RECT& box, POINT first, POINT second);
void DrawText(DeviceContext& dc, int x, int y, const char* text, int length);

// The context's pixels, for drawing into them directly once cairo has finished with them; none
// for a surface of another kind. After drawing, `DrawnDirectly` tells cairo they changed.
std::optional<spans::Pixels> DirectPixels(DeviceContext& dc);
void DrawnDirectly(DeviceContext& dc);

}  // namespace standin::gdi
