// Moving the cursor and changing the month: key steps, the arrow buttons,
// the jumps and taps on the month picture. Each operation rebuilds the grid
// when the month changes and repaints what the change touched.
#pragma once

#include <windows.h>

// How a month change places the cursor.
enum MonthChangeMode {
    ModeKeyStep = 0,       // continue the key step into the new month
    ModeButton = 1,        // same day number, or the month's last day
    ModeWeekKeyStep = 3,   // week view: last day going back, the 1st going on
    ModeWeekButton = 4,    // week view's buttons: as ModeButton
};

void previousMonth(int oldCell, int mode);
void nextMonth(int oldCell, int mode);
void cursorMoved(int oldCell);
void refreshMonth(bool quiet);
void goToDate(int oldCell, const SYSTEMTIME& date, bool quiet, int day);
void goToToday(HWND window, bool quiet);
void previousYear(HWND window, bool quiet);
void nextYear(HWND window, bool quiet);
void jumpToDate(HWND window, const SYSTEMTIME& date, bool quiet);
void previousMonthInWeek(HWND window, int mode);
void nextMonthInWeek(HWND window, int mode);

// A tap at (x, y) in the main window's client pixels: 1 on a day of the
// displayed month (the cursor has moved there), 2 in the list area, else 0.
int hitTestMonth(HWND window, int x, int y);
