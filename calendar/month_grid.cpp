/*
 * Lays out one month as a grid of day cells in the shared monthGrid. layoutMonth records the
 * month, has clearCells reset the grid, then gives each cell its place, day, today mark and
 * holiday. Both end by rebuilding dayCells, from which cellOfDay answers, so code that changes a
 * cell's day or kind must run indexDayCells afterwards.
 */
#include "calendar/month_grid.h"

#include "base/clock.h"
#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "settings/settings.h"

MonthGrid monthGrid;

namespace {

// The cell of each day number 0 to 31 as cellOfDay answers it, kept with the
// grid by buildMonth and clearCells: the month query asks for every day of
// every appointment.
int dayCells[32] = {};

void indexDayCells()
{
    int last = 0;
    for (int i = 0; i < cellCount; ++i)
        if (monthGrid.cells[i].kind == CellInMonth)
            last = i;
    bool found[32] = {};
    // Every slot starts at the fallback, which is cell 0 while no cell is in the month; the loop
    // below then overwrites the days it finds.
    for (int day = 0; day < 32; ++day)
        dayCells[day] = last;
    for (int i = 0; i < cellCount; ++i) {
        const DayCell& cell = monthGrid.cells[i];
        if (cell.kind == CellInMonth && cell.day < 32 && !found[cell.day]) {
            dayCells[cell.day] = i;
            found[cell.day] = true;
        }
    }
}

}  // namespace

int weekdayOf(int year, int month, int day)
{
    return weekdayOfDays(daysFromCivil(year, month, day));
}

int firstDayOfWeek()
{
    return Settings.FirstDayWeek < 7 ? Settings.FirstDayWeek : 0;
}

int weekdayOfColumn(int column)
{
    return (column + firstDayOfWeek()) % 7;
}

// The in-month cell showing that day; the month's last day when there is
// none (0, or beyond the month's length).
int cellOfDay(int day)
{
    // Slot 0 holds the fallback, as layoutMonth numbers days from 1.
    return day >= 0 && day < 32 ? dayCells[day] : dayCells[0];
}

void freeDayEntries(int cell)
{
    monthGrid.cells[cell].appointments.clear();
}

void clearCells()
{
    for (int i = 0; i < cellCount; ++i) {
        DayCell& cell = monthGrid.cells[i];
        bool hadEntries = !cell.appointments.empty();
        cell.day = 0;
        cell.weekday = 0;
        cell.kind = CellLeading;
        cell.isHoliday = 0;
        cell.isToday = 0;
        cell.holidayName = nullptr;
        cell.appointmentCount = 0;
        if (hadEntries)
            freeDayEntries(i);
    }
    indexDayCells();
}

void layoutMonth(const SYSTEMTIME& date)
{
    const int year = date.wYear;
    const int month = date.wMonth;
    const int days = daysInMonth(year, month);
    const int first = firstDayOfWeek();

    SYSTEMTIME shown = dateAt(year, month, 1);
    shown.wDayOfWeek = static_cast<WORD>(weekdayOf(year, month, 1));
    monthGrid.displayedMonth = shown;

    // Adding 7 keeps the remainder from going negative: a month starting on Sunday (0) in a week
    // starting on Monday (1) gives 6 leading cells.
    const int lead = (shown.wDayOfWeek - first + 7) % 7;

    SYSTEMTIME now = localNow();
    const int todayDay = (now.wYear == year && now.wMonth == month) ? now.wDay : 0;

    // Needed before the loop, which sets only weekday and kind on cells outside the month. It also
    // empties the appointments, but leaves the cursor alone.
    clearCells();

    HolidayList holidays;
    computeHolidays(shown, holidays);

    for (int i = 0; i < cellCount; ++i) {
        DayCell& cell = monthGrid.cells[i];
        cell.weekday = static_cast<BYTE>((first + i % 7) % 7);
        if (i < lead) {
            cell.kind = CellLeading;
            continue;
        }
        if (i >= lead + days) {
            cell.kind = CellTrailing;
            continue;
        }
        const int d = i - lead + 1;
        cell.kind = CellInMonth;
        cell.day = static_cast<BYTE>(d);
        if (d == todayDay) {
            cell.isToday = 1;
            // A cursor already placed keeps its cell index, even when another month is laid out.
            if (monthGrid.cursor == noCursor)
                monthGrid.cursor = static_cast<short>(i);
        }
        for (const HolidayEntry& entry : holidays.entries) {
            // Entries are read up to the first empty one; if two share a day, the earlier gives
            // the name.
            if (entry.day == 0)
                break;
            if (entry.day == d) {
                cell.isHoliday = 1;
                cell.holidayName = entry.name;
                break;
            }
        }
    }

    indexDayCells();
}
