// Moving the cursor and changing the month on the grid: key steps, the arrow
// buttons and the jumps. These change monthGrid only; the calendar window's
// view paints what a change touched (calendar_window.h).
#pragma once

#include <windows.h>

// How a month change places the cursor.
enum class MonthChangeMode {
    keyStep,      // continue the key step into the new month
    button,       // same day number, or the month's last day
    weekKeyStep,  // the week's key steps: last day going back, the 1st going on
};

// Shows the month before or after the displayed one, the cursor placed as
// the mode says from where it stood at `oldCell`. False at the calendar's
// edge, where the month and the cursor stay.
bool previousMonth(int oldCell, MonthChangeMode mode);
bool nextMonth(int oldCell, MonthChangeMode mode);

// After a key step moved the month view's cursor away from `oldCell`: a step
// off the grid or onto a day of the month before or after goes on into that
// month. True when the month changed.
bool followKeyStep(int oldCell);

// The displayed month built again from the store, the cursor where it is.
void rebuildMonth();
// Builds the month of `date` with the cursor on its day `day` (0: the
// cursor's present day number, or the month's last day when it has fewer).
void goToDate(const SYSTEMTIME& date, int day);
// Today's month with the cursor on today.
void goToToday();
// The same month a year before or after; false at the calendar's edge.
bool previousYear();
bool nextYear();
