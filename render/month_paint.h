// The month view's picture: monthImage repainted from the month grid, its
// appointments and the settings. The cursor frame and the day information
// panel's contents are drawn afterwards by moveCursorFrame and paintDayInfo.
#pragma once

#include "calendar/month_grid.h"

#include <windows.h>

// The weekday names, Sunday first, indexed by weekday 0 to 6.
extern const wchar_t* const weekdayNames[7];

// Repaints monthImage completely: background, weekday header, the days of the
// displayed month with their time strips, the empty day information panel
// and the hour scale. buildBackgrounds must have run.
void paintMonth();

// The small time strip at the foot of the day cell at column c, row r, with
// one bar per appointment of the day, drawn into dc (the month picture).
void drawCellTimeStrip(HDC dc, const DayCell& cell, int c, int r);

// The month picture as it is shown once the month is built: paintMonth, the
// day information panel (paintDayInfo), then with `cursorFrame` the cursor
// frame moved from the cell `previousCursor` (noCursor: none) to the
// cursor's. Month changes made from the week view leave the frame off.
void paintMonthView(int previousCursor, bool cursorFrame = true);
