// Base types, handles and macros of the Win32 stand-in, sized as on Windows (LONG and DWORD are
// 32-bit even where long is 64-bit).
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE

#ifndef TRUE
// Guarded, so a header that already defines them keeps its definition.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// An int, not bool, so GetMessageA can return -1 besides TRUE and FALSE.
typedef int BOOL;
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef std::uint64_t ULONGLONG;
typedef unsigned int UINT;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
// Pointer-sized, so a handle fits in a message parameter, as with the device context in
// WM_ERASEBKGND's wParam.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
// 32-bit signed, which is what FAILED's sign test relies on.
typedef LONG HRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef void VOID;

// Distinct handle types, so that passing a pen where a window is expected does not compile.
#define OVENBELL_DECLARE_HANDLE(name) \
    struct name##__;                  \
    typedef name##__* name
// Each handle points to its own incomplete struct, so the types can't be mixed and can't be
// dereferenced.
OVENBELL_DECLARE_HANDLE(HWND);
OVENBELL_DECLARE_HANDLE(HINSTANCE);
OVENBELL_DECLARE_HANDLE(HICON);
OVENBELL_DECLARE_HANDLE(HCURSOR);
OVENBELL_DECLARE_HANDLE(HBRUSH);
OVENBELL_DECLARE_HANDLE(HPEN);
OVENBELL_DECLARE_HANDLE(HFONT);
OVENBELL_DECLARE_HANDLE(HDC);
OVENBELL_DECLARE_HANDLE(HMENU);
#undef OVENBELL_DECLARE_HANDLE
typedef HINSTANCE HMODULE;
// Untyped, so SelectObject and DeleteObject take any kind of GDI object.
typedef void* HGDIOBJ;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

// E.g. LOWORD(0x00030002) is 2 and HIWORD(0x00030002) is 3.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// Each half is cut to 16 bits first, so MAKELONG(2, 3) is 0x00030002, and a negative coordinate
// keeps its two's-complement low word.
#define MAKELONG(a, b) ((LONG)(((DWORD)(WORD)(a)) | (((DWORD)(WORD)(b)) << 16)))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))

// Red goes in the low byte, then green and blue: RGB(255, 128, 0) is 0x000080FF.
#define RGB(r, g, b) \
    ((COLORREF)(((DWORD)(BYTE)(r)) | (((DWORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

// Turns an id into a pointer-sized value below 0x10000; LoadIconA and FindWindowA tell ids from
// strings by that range.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
