#include "app/navigation.h"

#include "base/clock.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "render/backgrounds.h"
#include "render/day_info.h"
#include "render/month_layout.h"
#include "render/month_paint.h"
#include "render/scaling.h"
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

void paintAfterChange(int oldCell, int mode)
{
    paintMonthView(oldCell, mode != ModeWeekKeyStep && mode != ModeWeekButton);
}

} // namespace

namespace {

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
void changeMonth(int oldCell, int mode, int step)
{
    const SYSTEMTIME& shown = monthGrid.displayedMonth;
    const bool atEdge = step < 0 ? (shown.wYear <= firstSupportedYear && shown.wMonth == 1)
                                 : (shown.wYear >= lastSupportedYear && shown.wMonth == 12);
    if (atEdge) {
        stayAtEdge(oldCell);
        return;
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
    if (mode == ModeKeyStep)
        p = step < 0 ? cursorAfterStepBack(p) : cursorAfterStepOn(p);
    else if (mode == ModeWeekKeyStep)
        p = cellOfDay(step < 0 ? 0 : 1);
    else
        p = cellOfDay(day);
    monthGrid.cursor = static_cast<short>(p);
    paintAfterChange(oldCell, mode);
}

} // namespace

void previousMonth(int oldCell, int mode)
{
    changeMonth(oldCell, mode, -1);
}

void nextMonth(int oldCell, int mode)
{
    changeMonth(oldCell, mode, +1);
}

void cursorMoved(int oldCell)
{
    const int cursor = monthGrid.cursor;
    if (cursor == oldCell)
        return;
    if (cursor < 0) {
        previousMonth(oldCell, ModeKeyStep);
    } else if (cursor > 41) {
        nextMonth(oldCell, ModeKeyStep);
    } else if (isKind(cursor, CellLeading)) {
        previousMonth(oldCell, ModeKeyStep);
    } else if (isKind(cursor, CellTrailing)) {
        nextMonth(oldCell, ModeKeyStep);
    } else {
        paintDayInfo();
        moveCursorFrame(oldCell);
    }
}

void refreshMonth(bool quiet)
{
    buildMonth(monthGrid.displayedMonth);
    paintMonthView(noCursor, !quiet);
}

void goToDate(int oldCell, const SYSTEMTIME& date, bool quiet, int day)
{
    const int oldDay = cellDay(oldCell);
    const bool hadCursor = monthGrid.cursor != noCursor;
    buildMonth(date);
    if (hadCursor)
        monthGrid.cursor = static_cast<short>(cellOfDay(day ? day : oldDay));
    else if (monthGrid.cursor == noCursor)
        // Today lies outside the month built: the cursor starts on the 1st.
        monthGrid.cursor = static_cast<short>(cellOfDay(1));
    paintMonthView(oldCell, !quiet);
}

void goToToday(HWND window, bool quiet)
{
    SYSTEMTIME today = localNow();
    const int oldCell = monthGrid.cursor;
    monthGrid.cursor = noCursor;
    goToDate(oldCell, today, quiet, 0);
    SetFocus(window);
}

void previousYear(HWND window, bool quiet)
{
    const SYSTEMTIME& shown = monthGrid.displayedMonth;
    if (shown.wYear > firstSupportedYear)
        goToDate(monthGrid.cursor, dateAt(shown.wYear - 1, shown.wMonth, 1), quiet, 0);
    SetFocus(window);
}

void nextYear(HWND window, bool quiet)
{
    const SYSTEMTIME& shown = monthGrid.displayedMonth;
    if (shown.wYear < lastSupportedYear)
        goToDate(monthGrid.cursor, dateAt(shown.wYear + 1, shown.wMonth, 1), quiet, 0);
    SetFocus(window);
}

void jumpToDate(HWND window, const SYSTEMTIME& date, bool quiet)
{
    goToDate(monthGrid.cursor, date, quiet, date.wDay);
    SetFocus(window);
}

void previousMonthInWeek(HWND window, int mode)
{
    previousMonth(monthGrid.cursor, mode);
    SetFocus(window);
}

void nextMonthInWeek(HWND window, int mode)
{
    nextMonth(monthGrid.cursor, mode);
    SetFocus(window);
}

int hitTestMonth(HWND window, int x, int y)
{
    const MonthLayout layout = monthLayout();
    const Box& picture = layout.picture;
    const int grid = layout.headerHeight + 6 * layout.cellHeight;  // the six rows' bottom in the picture
    const bool inGrid = scaleX(picture.left) < x && x < scaleX(picture.right) &&
                        scaleY(picture.top + layout.headerHeight) < y && y < scaleY(picture.top + grid);
    if (!inGrid) {
        // The list area reaches to the bottom of the client area, where the
        // soft-key bar begins.
        RECT client;
        GetClientRect(window, &client);
        if (0 < x && x < scaleX(layout.screenWidth) && scaleY(layout.portraitListTop) < y && y < client.bottom)
            return 2;
        return 0;
    }
    const int row = (y - scaleY(picture.top) - scaleY(layout.headerHeight)) / scaleY(layout.cellHeight);
    const int column = (x - scaleX(picture.left)) / scaleX(layout.cellWidth);
    if (row < 0 || row > 5 || column < 0 || column > 6)
        return 0;
    const int cell = row * 7 + column;
    if (monthGrid.cells[cell].kind != CellInMonth)
        return 0;
    const int oldCell = monthGrid.cursor;
    monthGrid.cursor = static_cast<short>(cell);
    paintDayInfo();
    moveCursorFrame(oldCell);
    return 1;
}
