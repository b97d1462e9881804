// GDI32 of the Win32 stand-in: pens, brushes, fonts, and the drawing calls of the timer face.
#pragma once

#include "win32_types.h"

// PS_NULL draws no line at all; it is the only style given besides solid.
#define PS_SOLID 0
#define PS_NULL 5

// SetBkMode values: TRANSPARENT leaves what is behind text untouched, OPAQUE fills it.
#define TRANSPARENT 1
#define OPAQUE 2

// Alignment combines one horizontal and one vertical choice. TA_LEFT and TA_TOP are 0, so the
// default 0 means left and top. TA_BASELINE (24) contains the TA_BOTTOM bit (8).
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// Weights on the platform's 100 to 900 scale.
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FF_SWISS 0x20

HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HPEN WINAPI CreatePen(int style, int width, COLORREF color);
// As on the platform, a negative height asks for that character height rather than that cell
// height.
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR faceName);
// Returns the object of the same kind that was selected before.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL WINAPI LineTo(HDC dc, int x, int y);
BOOL WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                int yEnd);
BOOL WINAPI Pie(HDC dc, int left, int top, int right, int bottom, int xFirst, int yFirst,
                int xSecond, int ySecond);

int WINAPI SetBkMode(HDC dc, int mode);
UINT WINAPI SetTextAlign(HDC dc, UINT align);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
