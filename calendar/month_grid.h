// The month on display: 42 day cells in six rows of seven, each row starting
// on the configured first day of the week, and the cursor.
#pragma once

#include "base/dates.h"
#include "base/wintypes.h"
#include "calendar/appointment.h"

#include <vector>

enum CellKind : BYTE {
    CellLeading = 0,  // before the 1st
    CellInMonth = 1,
    CellTrailing = 2,  // after the last day
};

struct DayCell {
    BYTE day = 0;      // 1 to 31 in the displayed month, 0 elsewhere
    BYTE weekday = 0;  // 0 = Sunday ... 6 = Saturday
    BYTE kind = CellLeading;
    BYTE isHoliday = 0;
    BYTE isToday = 0;
    const wchar_t* holidayName = nullptr;
    short appointmentCount = 0;          // entries in the list, at most maxAppointmentCount
    std::vector<DayEntry> appointments;  // owned by the cell
};

const int cellCount = 42;
// The largest appointmentCount; a day may hold more entries than that.
const short maxAppointmentCount = 32767;
const short noCursor = 255;

struct MonthGrid {
    SYSTEMTIME displayedMonth{};  // the 1st at midnight, weekday filled in
    short cursor = noCursor;
    DayCell cells[cellCount];
};

extern MonthGrid monthGrid;

// Lays the grid out for the year and month of `date` (its day, weekday and
// time are ignored): the 42 cells with holidays and today, the day lists
// empty. The cursor moves only from noCursor to today. buildMonth
// (store/month_query.h) then adds the month's appointments.
void layoutMonth(const SYSTEMTIME& date);
// Empties all 42 cells and frees their day lists.
void clearCells();
// Frees one cell's list of DayEntry records.
void freeDayEntries(int cell);
int weekdayOf(int year, int month, int day);
int cellOfDay(int day);
int weekdayOfColumn(int column);

// FirstDayWeek as the grid uses it: a stored value outside 0 to 6 counts as
// Sunday, the default.
int firstDayOfWeek();
