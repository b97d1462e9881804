// GDI's drawing calls on cairo: shapes aliased, as GDI draws them, and text.
#pragma once

#include "gdi_objects.h"

namespace standin::gdi {

void DrawRectangle(DeviceContext& dc, int left, int top, int right, int bottom);
void DrawLineTo(DeviceContext& dc, int x, int y);
void DrawArc(DeviceContext& dc, const RECT& box, POINT start, POINT end);
void DrawPie(DeviceContext& dc, const RECT& box, POINT first, POINT second);
void DrawText(DeviceContext& dc, int x, int y, const char* text, int length);

}  // namespace standin::gdi
