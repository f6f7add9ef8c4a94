#include "app/navigation.h"

#include "base/clock.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "store/month_query.h"

namespace {

int cellDay(int cell)
{
    return cell >= 0 && cell < cellCount ? monthGrid.cells[cell].day : 0;
}

bool isKind(int cell, BYTE kind)
{
    return cell >= 0 && cell < cellCount && monthGrid.cells[cell].kind == kind;
}

// The calendar has an edge: no month before January of the first year the
// platform's dates allow, none after December of the last. A step over it
// leaves the month as it is, with the cursor where it was.
void stayAtEdge(int oldCell)
{
    if (isKind(oldCell, CellInMonth))
        monthGrid.cursor = static_cast<short>(oldCell);
    else if (!isKind(monthGrid.cursor, CellInMonth))
        monthGrid.cursor = static_cast<short>(cellOfDay(1));
}

// Where a key step that left the month lands in the month before: the same
// column one row on for up, the neighbouring day for left.
int cursorAfterStepBack(int p)
{
    if (p < 0)
        p += 42;
    else if (p < 7)
        p += 35;
    if (isKind(p, CellTrailing)) {
        p -= 7;
        if (isKind(p, CellTrailing))
            p -= 7;
    } else if (isKind(p, CellLeading)) {
        p += 7;
    }
    return p;
}

int cursorAfterStepOn(int p)
{
    if (p > 41)
        p -= 42;
    else if (p > 34)
        p -= 35;
    else if (p > 27)
        p -= 28;
    if (isKind(p, CellLeading)) {
        p += 7;
        if (isKind(p, CellLeading))
            p += 7;
    }
    return p;
}

// Shows the month before (step -1) or after (+1) the displayed one and
// places the cursor as the mode says.
bool changeMonth(int oldCell, MonthChangeMode mode, int step)
{
    const SYSTEMTIME& shown = monthGrid.displayedMonth;
    const bool atEdge = step < 0 ? (shown.wYear <= firstSupportedYear && shown.wMonth == 1)
                                 : (shown.wYear >= lastSupportedYear && shown.wMonth == 12);
    if (atEdge) {
        stayAtEdge(oldCell);
        return false;
    }
    const int day = cellDay(oldCell);
    int month = shown.wMonth + step, year = shown.wYear;
    if (month < 1) {
        month = 12;
        --year;
    } else if (month > 12) {
        month = 1;
        ++year;
    }
    buildMonth(dateAt(year, month, 1));

    int p = monthGrid.cursor;
    if (mode == MonthChangeMode::keyStep)
        p = step < 0 ? cursorAfterStepBack(p) : cursorAfterStepOn(p);
    else if (mode == MonthChangeMode::weekKeyStep)
        p = cellOfDay(step < 0 ? 0 : 1);
    else
        p = cellOfDay(day);
    monthGrid.cursor = static_cast<short>(p);
    return true;
}

}  // namespace

bool previousMonth(int oldCell, MonthChangeMode mode)
{
    return changeMonth(oldCell, mode, -1);
}

bool nextMonth(int oldCell, MonthChangeMode mode)
{
    return changeMonth(oldCell, mode, +1);
}

bool followKeyStep(int oldCell)
{
    const int cursor = monthGrid.cursor;
    if (cursor == oldCell)
        return false;
    if (cursor < 0 || isKind(cursor, CellLeading))
        return previousMonth(oldCell, MonthChangeMode::keyStep);
    if (cursor > 41 || isKind(cursor, CellTrailing))
        return nextMonth(oldCell, MonthChangeMode::keyStep);
    return false;
}

void rebuildMonth()
{
    buildMonth(monthGrid.displayedMonth);
}

void goToDate(const SYSTEMTIME& date, int day)
{
    const int oldDay = cellDay(monthGrid.cursor);
    const bool hadCursor = monthGrid.cursor != noCursor;
    buildMonth(date);
    if (hadCursor)
        monthGrid.cursor = static_cast<short>(cellOfDay(day ? day : oldDay));
    else if (monthGrid.cursor == noCursor)
        // Today lies outside the month built: the cursor starts on the 1st.
        monthGrid.cursor = static_cast<short>(cellOfDay(1));
}

void goToToday()
{
    // Without a cursor the month built puts it on today.
    monthGrid.cursor = noCursor;
    goToDate(localNow(), 0);
}

bool previousYear()
{
    const SYSTEMTIME& shown = monthGrid.displayedMonth;
    if (shown.wYear <= firstSupportedYear)
        return false;
    goToDate(dateAt(shown.wYear - 1, shown.wMonth, 1), 0);
    return true;
}

bool nextYear()
{
    const SYSTEMTIME& shown = monthGrid.displayedMonth;
    if (shown.wYear >= lastSupportedYear)
        return false;
    goToDate(dateAt(shown.wYear + 1, shown.wMonth, 1), 0);
    return true;
}
