// The settings sheet's first page, 動作: the first weekday of the month and
// week views, the hours the time bar covers, and whether the day panel and
// the week view show each day's 六曜.
#pragma once

#include <windows.h>

INT_PTR CALLBACK behaviourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
