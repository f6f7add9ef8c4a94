// The week view: the program's second top-level window. It shows the
// cursor's week as a strip over a squeezed month and lists that week's
// appointments with bars over their days and hours. It works on the month
// view's grid and cursor with the same commands, opens over the month view,
// which hides meanwhile, and is destroyed when the user goes back.
#pragma once

#include "calendar/appointment.h"
#include "platform/shell/aygshell.h"

#include <windows.h>

extern HWND weekWindow;
extern HMENU weekSoftKeyMenu;
extern HWND weekMenuBar;
extern SHACTIVATEINFO weekActivateInfo;
extern WNDPROC weekListSavedProc;

LRESULT CALLBACK weekWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void createWeekChildren(HWND window);
void paintWeekHeader(HWND window);
LRESULT CALLBACK weekListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// Refills list 1006 with the week's appointments and the empty last row,
// sending it only the rows that differ from those it holds. Afterwards it
// is as a list emptied and filled again: nothing selected, the caret and
// the view on the first row.
void fillWeekList(HWND window);
// 1 when the appointment starts on a day before `key`, -1 after it, 0 on it.
int compareStartDate(const Appointment& appointment, const SYSTEMTIME& key);
// Follows a change of the cursor from `oldCell` in the week view: across the
// month's edges, back into the month from a leading or trailing day; then the
// strip and the list are made again (also when nothing changed).
void weekCursorMoved(int oldCell, HWND window);
// A tap at (x, y) in the window's client pixels: 1 on the week row (the
// cursor may have moved), 0 elsewhere.
int hitTestWeek(HWND window, int x, int y);
