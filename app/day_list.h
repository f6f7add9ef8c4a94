// The list of the cursor day's appointments under (portrait) or beside
// (landscape) the month picture: one row per appointment, then an empty row
// that stands for a new appointment on the day.
#pragma once

#include "calendar/month_grid.h"

#include <windows.h>

// The list (child 1013 of the main window); each row's item data is its
// DayEntry, the empty last row's is 0. nullptr until the main window
// creates it.
extern HWND dayList;
// Whether the rows are laid out for landscape: two lines each, the subject on
// the second. The main window decides it with the list's place.
extern bool dayListLandscape;

// The row height in layout units: one line in portrait, two in landscape.
const int portraitRowHeight = 14;
const int landscapeRowHeight = 28;

// Moves the list to its place in the main window (pixels) and gives its rows
// the height of the orientation.
void placeDayList(const RECT& place, bool landscape);

// Refills the list with the day's appointments and the empty last row,
// drawing it once when done. The selection is not set.
void refillDayList(const DayCell& cursorDay);

// Whether the list's selected row is one of an appointment (not the empty
// last row).
bool isAppointmentRow(HWND list);

// Loads a menu resource and tracks its first pop-up at a point of `owner`'s
// client area; the chosen command reaches `owner` as WM_COMMAND.
void trackMenuAt(HWND owner, int menuId, POINT point);

void drawDayListItem(const DRAWITEMSTRUCT& item);
