// The list of the cursor day's appointments under (portrait) or beside
// (landscape) the month picture: one row per appointment, then an empty row
// that stands for a new appointment on the day.
#pragma once

#include <windows.h>

extern WNDPROC dayListSavedProc;

void drawDayListItem(const DRAWITEMSTRUCT& item);
LRESULT CALLBACK dayListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
