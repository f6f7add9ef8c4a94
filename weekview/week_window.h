// The week view: the program's second top-level window, a calendar window
// (app/calendar_window.h). It shows the cursor's week as a strip over a
// squeezed month and lists that week's appointments with bars over their
// days and hours. It works on the month view's grid and cursor with the same
// commands, opens over the month view, which hides meanwhile, and is
// destroyed when the user goes back.
#pragma once

#include "app/calendar_window.h"

#include <windows.h>

extern HWND weekWindow;
extern HWND weekMenuBar;
extern CalendarWindow weekCalendar;

inline LRESULT CALLBACK weekWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return calendarWindowProc(weekCalendar, window, message, wParam, lParam);
}
