// Message boxes that fit the device screen. The desktop makes a message box
// as wide as its longest line allows, often wider than the small device
// screen; the device's own never are: their text wraps to the screen's width
// and the box grows taller instead.
#pragma once

#include <windows.h>

// When `dialog` is a message box (a text, maybe an icon, and a row of push
// buttons) wider than `screen` allows, narrows it: the text wraps to the
// width left and the buttons move under it, centred. `frame` (the box's
// frame as it is about to be shown) gets the new size. False, changing
// nothing, for any other dialog or one that fits.
bool fitMessageBox(HWND dialog, const RECT& screen, RECT& frame);

// The caption of the program's error boxes.
inline constexpr wchar_t errorCaption[] = L"エラー";

// An error box over `owner`: the text, the caption エラー, the exclamation
// mark and OK. Returns when the person has read it.
void showError(HWND owner, const wchar_t* text);
