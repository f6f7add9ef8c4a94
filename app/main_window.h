// The month view: the program's main window, a calendar window
// (calendar_window.h) whose picture is the month and whose list is the
// cursor day's (day_list.h). The program ends with it.
#pragma once

#include "app/calendar_window.h"

#include <windows.h>

extern HWND mainWindow;
extern HWND mainMenuBar;
extern CalendarWindow monthWindow;

inline LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return calendarWindowProc(monthWindow, window, message, wParam, lParam);
}
