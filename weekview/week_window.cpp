#include "weekview/week_window.h"

#include "app/main_window.h"
#include "app/navigation.h"
#include "calendar/appointment.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "render/backgrounds.h"
#include "render/day_info.h"
#include "render/month_layout.h"
#include "render/month_paint.h"
#include "render/scaling.h"
#include "render/week_layout.h"
#include "render/week_paint.h"
#include "res/resource.h"
#include "settings/settings.h"
#include "store/appointment_ops.h"
#include "store/month_query.h"

#include <algorithm>
#include <vector>

HWND weekWindow = nullptr;
HWND weekMenuBar = nullptr;

namespace {

HWND weekList = nullptr;

// The item data of the week list's rows, as the list holds them. Each
// message to the list, and each WM_DELETEITEM it sends this window, passes
// the shell's subclasses, whose bookkeeping under Wine is a trip to the
// Wine server (about a tenth of a millisecond, against nanoseconds for
// comparing two rows): so a refill sends one only for a row that changes,
// and a week shown again costs no row at all. The week window is the list's
// only writer.
std::vector<LPARAM> weekListRows;

// The list starts this many units below the strip's height, doubled with it.
const int listGap = 10;

int stripHeight()
{
    return weekStripLayout(Settings.MDayCellWidth).height();
}

int listTop()
{
    return stripHeight() + 2 * listGap;
}

// 1 when the appointment starts on a day before `key`, -1 after it, 0 on it.
int compareStartDate(const Appointment& appointment, const SYSTEMTIME& key)
{
    const SYSTEMTIME& start = appointment.start;
    if (start.wYear != key.wYear)
        return start.wYear < key.wYear ? 1 : -1;
    if (start.wMonth != key.wMonth)
        return start.wMonth < key.wMonth ? 1 : -1;
    if (start.wDay != key.wDay)
        return start.wDay < key.wDay ? 1 : -1;
    return 0;
}

// The week's rows: each appointment of the month's list from the week's
// first one on that has a day in the week, then the empty last row.
std::vector<LPARAM> weekRows()
{
    std::vector<LPARAM> rows;
    const int cursor = monthGrid.cursor;
    const int row = cursor >= 0 && cursor < cellCount ? cursor / 7 : 0;
    const Appointment* first = nullptr;
    int lastDay = 0;
    for (int c = 0; c < 7; ++c) {
        const DayCell& cell = monthGrid.cells[7 * row + c];
        if (cell.kind != CellInMonth)
            continue;
        lastDay = cell.day;
        if (!first && cell.appointmentCount > 0 && !cell.appointments.empty())
            first = cell.appointments.front().appointment;
    }
    if (first) {
        const SYSTEMTIME key = dateAt(monthGrid.displayedMonth.wYear, monthGrid.displayedMonth.wMonth, lastDay);
        auto at = monthAppointments.begin();
        while (at != monthAppointments.end() && &*at != first)
            ++at;
        for (; at != monthAppointments.end() && compareStartDate(*at, key) >= 0; ++at) {
            // The month's list runs by start: a short appointment between the
            // week's first one (which may have begun weeks ago) and the week
            // may be over before the week begins.
            if (!endsBeforeWeek(*at))
                rows.push_back(reinterpret_cast<LPARAM>(&*at));
        }
    }
    rows.push_back(0);
    return rows;
}

// Whether emptying the list and adding every row sends fewer messages than
// changing it in place. In place, each row that differs is given its new
// item data, each row too many is deleted (which the list tells its owner,
// a second message) and each one missing is added; emptied, the list tells
// its owner of every row it held, and every row is added.
bool cheaperFromEmpty(const std::vector<LPARAM>& held, const std::vector<LPARAM>& rows)
{
    const size_t kept = std::min(held.size(), rows.size());
    size_t inPlace = 2 * (held.size() - kept) + (rows.size() - kept);
    for (size_t i = 0; i < kept; ++i)
        inPlace += held[i] != rows[i];
    return 1 + held.size() + rows.size() < inPlace;
}

// Refills the week list with the week's appointments and the empty last row,
// sending it only the rows that differ from those it holds. Afterwards it
// is as a list emptied and filled again: nothing selected, the caret and
// the view on the first row.
void fillWeekList()
{
    HWND list = weekList;
    if (!list)
        return;
    const std::vector<LPARAM> rows = weekRows();
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // A list that holds other rows than those written down is filled anew.
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    if (count != static_cast<LRESULT>(weekListRows.size()) || cheaperFromEmpty(weekListRows, rows)) {
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        weekListRows.clear();
    }
    const size_t kept = std::min(weekListRows.size(), rows.size());
    for (size_t i = 0; i < kept; ++i) {
        if (weekListRows[i] != rows[i]) {
            SendMessageW(list, LB_SETITEMDATA, i, rows[i]);
            weekListRows[i] = rows[i];
        }
    }
    for (size_t i = weekListRows.size(); i > kept; --i)
        SendMessageW(list, LB_DELETESTRING, i - 1, 0);
    weekListRows.resize(kept);
    for (size_t i = kept; i < rows.size(); ++i) {
        // Without LBS_HASSTRINGS the "string" is the row's item data.
        if (SendMessageW(list, LB_ADDSTRING, 0, rows[i]) < 0)
            break;
        weekListRows.push_back(rows[i]);
    }
    // As a list emptied and filled again: nothing selected, the caret and
    // the view on the first row.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageW(list, LB_SETCARETINDEX, 0, FALSE);
    SendMessageW(list, LB_SETTOPINDEX, 0, 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// The strip and the list made again from the grid. A month built anew is
// painted for the month view too, without its cursor frame, which waits for
// the month view to come back; steps inside the month leave it alone.
void renderWeek(HWND, int, bool rebuilt)
{
    if (rebuilt)
        paintMonthView(noCursor, false);
    paintWeekStrips();
    fillWeekList();
}

// The strip under the heading, as wide as the window; the list under it.
void layoutWeek(CalendarWindow& calendar, int width, int height)
{
    MoveWindow(calendar.picture, 0, scaleY(monthLayout().headingHeight), width, scaleY(stripHeight()), TRUE);
    const int top = scaleY(listTop());
    MoveWindow(calendar.list, 0, top, width, height - top, TRUE);
    // A turned screen changes the columns of the strip and of the list's
    // rows, which must line up again.
    renderWeek(calendar.window, monthGrid.cursor, false);
}

HBITMAP weekPicture()
{
    return isLandscape() ? wideWeekStripImage : weekStripImage;
}

// A tap on a day of the month in the strip's cursor row; the squeezed rows
// show no days to tap.
CalendarHit hitTestWeek(HWND, int x, int y)
{
    const WeekStripLayout strip = weekStripLayout(weekColumnWidth(isLandscape(), isLongScreen()));
    // The strip stands below the heading.
    const int cell = strip.dayCellAt(x, y - scaleY(monthLayout().headingHeight), logPixelsX(), logPixelsY());
    if (cell < 0 || cell / 7 != strip.cursorRow || monthGrid.cells[cell].kind != CellInMonth)
        return {CalendarHit::elsewhere, noCursor};
    return {CalendarHit::day, cell};
}

// The first in-month cell of a grid row, or -1 when the row has none.
int firstInMonthCell(int row)
{
    // Rows are seven consecutive cells, so row 2 covers cells 14 to 20.
    for (int c = 0; c < 7; ++c)
        if (monthGrid.cells[7 * row + c].kind == CellInMonth)
            return 7 * row + c;
    return -1;
}

// A key step in the week: across the month's edges onto the last day going
// back and the 1st going on, and from a leading or trailing day back onto
// the week's first day of the month.
bool followWeekKeyStep(int oldCell)
{
    const int cursor = monthGrid.cursor;
    if (cursor == oldCell)
        return false;
    if (cursor < 0)
        return previousMonth(oldCell, MonthChangeMode::weekKeyStep);
    if (cursor >= cellCount)
        return nextMonth(oldCell, MonthChangeMode::weekKeyStep);
    if (monthGrid.cells[cursor].kind == CellInMonth)
        return false;
    const int inMonth = firstInMonthCell(cursor / 7);
    if (inMonth >= 0) {
        monthGrid.cursor = static_cast<short>(inMonth);
        return false;
    }
    if (monthGrid.cells[cursor].kind == CellLeading)
        return previousMonth(oldCell, MonthChangeMode::weekKeyStep);
    return nextMonth(oldCell, MonthChangeMode::weekKeyStep);
}

const Appointment* weekRowAppointment(LPARAM itemData)
{
    return reinterpret_cast<const Appointment*>(itemData);
}

void drawWeekRow(const DRAWITEMSTRUCT& item)
{
    // An empty list draws only its focus, with no row to paint.
    if (item.itemID == static_cast<UINT>(-1))
        return;
    const Appointment* appointment = weekRowAppointment(static_cast<LPARAM>(item.itemData));
    drawWeekListItem(item, appointment && isWaitingCut(*appointment));
}

// Back to the month view, its cursor frame on the day the week view reached.
void showMonthView(HWND window)
{
    // Steps inside the month leave the month picture alone, so its day
    // panel and the day list still show the day the week view opened on.
    paintDayInfo();
    moveCursorFrame(noCursor);
    ShowWindow(mainWindow, SW_SHOW);
    // Closed after the month window is shown, so the program keeps a window on the screen.
    SendMessageW(window, WM_CLOSE, 0, 0);
}

bool weekCommand(HWND window, UINT command)
{
    switch (command) {
    case IDM_VIEW_SWITCH: showMonthView(window); return true;
    case IDM_EXIT:
        // The program ends with the month view, which waits under this one.
        SendMessageW(window, WM_CLOSE, 0, 0);
        SendMessageW(mainWindow, WM_CLOSE, 0, 0);
        return true;
    }
    return false;
}

// The keys come to the week at once, away from the month view under it.
void weekCreated(CalendarWindow& calendar)
{
    SetFocus(calendar.window);
}

// The record of the list's rows goes with the list.
void weekDestroyed()
{
    std::vector<LPARAM>().swap(weekListRows);
}

}  // namespace

// The week window's handles and its view's hooks, in CalendarView's order
// (app/calendar_window.h says what each is for).
CalendarWindow weekCalendar{weekWindow,
                            weekMenuBar,
                            weekList,
                            {.controls = {IDC_WEEK_PREV_MONTH, IDC_WEEK_NEXT_MONTH, IDC_WEEK_PICTURE, IDC_WEEK_LIST},
                             .leftKeyLabel = L"月表示",
                             .layout = layoutWeek,
                             .pictureImage = weekPicture,
                             .hitTest = hitTestWeek,
                             .followKeyStep = followWeekKeyStep,
                             .render = renderWeek,
                             .rowAppointment = weekRowAppointment,
                             .drawListItem = drawWeekRow,
                             .command = weekCommand,
                             .created = weekCreated,
                             .destroyed = weekDestroyed}};
