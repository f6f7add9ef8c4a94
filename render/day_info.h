// The cursor day's details in the month view: its number and holiday name in
// the day information panel, and its appointments as bars on the day time
// bar, drawn into monthImage; then the day list is refilled with the same
// appointments.
#pragma once

#include <windows.h>

// The main window's owner-drawn list of the cursor day's appointments; each
// row's item data is its DayEntry, the empty last row's is 0. nullptr until
// the main window creates it; while it is nullptr nothing is refilled.
extern HWND dayList;

// Repaints the panel's inside, the day time bar and its ticks for the
// grid's cursor day, and refills dayList. paintMonth must have painted the
// month at least once, and the cursor must be on a day of the month.
void paintDayInfo();
