#include "app/main_window.h"

#include "app/day_list.h"
#include "app/navigation.h"
#include "calendar/month_grid.h"
#include "platform/shell/aygshell.h"
#include "render/backgrounds.h"
#include "render/day_info.h"
#include "render/month_layout.h"
#include "render/month_paint.h"
#include "render/scaling.h"
#include "res/resource.h"

HWND mainWindow = nullptr;
HWND mainMenuBar = nullptr;

namespace {

// The picture stands where the month layout puts it; the day list under it
// in portrait, beside it in landscape, its rows drawn for the same
// orientation.
void layoutMonth(CalendarWindow& calendar, int width, int height)
{
    const MonthLayout layout = monthLayout();
    const Box& picture = layout.picture;
    MoveWindow(calendar.picture, scaleX(picture.left), scaleY(picture.top), scaleX(picture.width()),
               scaleY(picture.height()), TRUE);
    if (width > height)
        placeDayList({scaleX(layout.screenWidth), scaleY(layout.headingHeight), width, height}, true);
    else
        placeDayList({0, scaleY(layout.portraitListTop), scaleX(layout.screenWidth), height}, false);
}

HBITMAP monthPicture()
{
    return monthImage;
}

// A tap on a day of the displayed month, on the list's area (which reaches
// down to the soft-key bar) or elsewhere.
CalendarHit hitTestMonth(HWND window, int x, int y)
{
    const MonthLayout layout = monthLayout();
    const int cell =
        layout.dayCellAt(x - scaleX(layout.picture.left), y - scaleY(layout.picture.top), logPixelsX(), logPixelsY());
    if (cell >= 0)
        return {monthGrid.cells[cell].kind == CellInMonth ? CalendarHit::day : CalendarHit::elsewhere, cell};
    RECT client;
    GetClientRect(window, &client);
    if (0 < x && x < scaleX(layout.screenWidth) && scaleY(layout.portraitListTop) < y && y < client.bottom)
        return {CalendarHit::listArea, noCursor};
    return {CalendarHit::elsewhere, noCursor};
}

// A new month is painted whole; a step inside it moves the cursor frame and
// shows the new day in the day panel and the day list.
void renderMonth(HWND, int oldCell, bool rebuilt)
{
    if (rebuilt) {
        paintMonthView(oldCell);
    } else if (monthGrid.cursor != oldCell) {
        paintDayInfo();
        moveCursorFrame(oldCell);
    }
}

const Appointment* dayEntryAppointment(LPARAM itemData)
{
    return reinterpret_cast<const DayEntry*>(itemData)->appointment;
}

// "週表示": the week window opens over this one, which hides until the
// user comes back. The window class is the week view's, registered at
// start-up; without it the month view simply stays.
void openWeekWindow(HWND window)
{
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    wchar_t title[100], weekClass[100];
    LoadStringW(instance, IDS_TITLE, title, 100);
    LoadStringW(instance, IDS_WEEK_CLASS, weekClass, 100);
    HWND week = CreateWindowExW(0, weekClass, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!week)
        return;
    fitAboveMenuBar(week, SHFindMenuBar(week));
    ShowWindow(week, SW_SHOW);
    // The week's steps inside the month leave the month picture alone: it
    // waits without a cursor frame, which goes back on when the week goes.
    eraseCursorFrame(monthGrid.cursor);
    ShowWindow(window, SW_HIDE);
}

bool monthCommand(HWND window, UINT command)
{
    if (command != IDM_VIEW_SWITCH)
        return false;
    openWeekWindow(window);
    return true;
}

// The day panel refills the day list whenever it shows another day, while
// the list exists.
void monthCreated(CalendarWindow&)
{
    setDayListRefill(refillDayList);
}

// The program ends with the month window.
void monthDestroyed()
{
    setDayListRefill(nullptr);
    PostQuitMessage(0);
}

}  // namespace

// The month window's handles and its view's hooks, in CalendarView's order
// (calendar_window.h says what each is for).
CalendarWindow monthWindow{mainWindow,
                           mainMenuBar,
                           dayList,
                           {.controls = {IDC_PREV_MONTH, IDC_NEXT_MONTH, IDC_MONTH_PICTURE, IDC_DAY_LIST},
                            .leftKeyLabel = nullptr,
                            .layout = layoutMonth,
                            .pictureImage = monthPicture,
                            .hitTest = hitTestMonth,
                            .followKeyStep = followKeyStep,
                            .render = renderMonth,
                            .rowAppointment = dayEntryAppointment,
                            .drawListItem = drawDayListItem,
                            .command = monthCommand,
                            .created = monthCreated,
                            .destroyed = monthDestroyed}};
