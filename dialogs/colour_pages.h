// The settings sheet's colour pages, 背景色 and 文字色: seven rows each, a
// "変更" button and a swatch of one colour of the working copy, the button
// opening the colour picker on that colour.
#pragma once

#include <windows.h>

INT_PTR CALLBACK backgroundPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK textColourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
