// The settings sheet's page カテゴリ色: every appointment category in a list
// with a patch of its colour, and the colour of appointments whose category
// has none (未設定時の色), each changed through the colour picker.
#pragma once

#include <windows.h>

INT_PTR CALLBACK categoryPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
