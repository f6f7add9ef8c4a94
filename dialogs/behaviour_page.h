// The settings sheet's first page, 動作: the first weekday of the month and
// week views and the hours the time bar covers.
#pragma once

#include <windows.h>

INT_PTR CALLBACK behaviourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
