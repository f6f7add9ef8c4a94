// The plain platform types (SYSTEMTIME, COLORREF and the fixed-width words)
// for code that must stay out of the window system: the calendar model, the
// settings parser and the appointment store engine. On Windows they come from
// the platform's own headers; a native build for quick model checks gets
// layout-compatible definitions.
#pragma once

#ifdef _WIN32
#include <windef.h>

#include <minwinbase.h>
#else
#include <cstdint>
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef DWORD COLORREF;
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
#endif

// The colour macros live in the GDI header, which model code does not include.
#ifndef RGB
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
#endif
