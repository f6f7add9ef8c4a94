// The colour picker: one colour chosen by hue, saturation and lightness (the
// sliders or the three numbers) or by red, green and blue, with a swatch and
// a bar for each slider showing what it would give.
#pragma once

#include <windows.h>

// How the picker ended.
const INT_PTR pickerConfirmed = 1;  // 決定, or the title bar's Done (IDOK)
const INT_PTR pickerCancelled = 2;  // キャンセル
const INT_PTR pickerClosed = 16;    // closed any other way

// Runs the picker modally over `parent`, opened on *colour; *colour is
// overwritten only when the user confirms.
INT_PTR pickColour(HWND parent, COLORREF* colour);
