#include "weekview/week_window.h"

#include "app/commands.h"
#include "app/day_list.h"
#include "app/jump_dialog.h"
#include "app/main_window.h"
#include "app/navigation.h"
#include "app/sync_runner.h"
#include "base/handles.h"
#include "base/japanese_eras.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "dialogs/settings_sheet.h"
#include "render/backgrounds.h"
#include "render/day_info.h"
#include "render/image_lists.h"
#include "render/month_layout.h"
#include "render/scaling.h"
#include "render/week_layout.h"
#include "render/week_paint.h"
#include "res/resource.h"
#include "settings/settings.h"
#include "store/appointment_ops.h"
#include "store/month_query.h"
#include "store/poom_session.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <vector>

HWND weekWindow = nullptr;
HMENU weekSoftKeyMenu = nullptr;
HWND weekMenuBar = nullptr;
SHACTIVATEINFO weekActivateInfo = {};
WNDPROC weekListSavedProc = nullptr;

namespace {

// The item data of the week list's rows, as the list holds them. Each
// message to the list, and each WM_DELETEITEM it sends this window, passes
// the shell's subclasses, whose bookkeeping under Wine is a trip to the
// Wine server (about a tenth of a millisecond, against nanoseconds for
// comparing two rows): so a refill sends one only for a row that changes,
// and a week shown again costs no row at all. The week window is the list's
// only writer.
std::vector<LPARAM> weekListRows;

const int headingWeight = 700;
const int headingPoints = 9;
// The list starts this many units below the strip's height, doubled with it.
const int listGap = 10;

HWND weekList()
{
    return GetDlgItem(weekWindow, IDC_WEEK_LIST);
}

int menuBarHeight()
{
    RECT bar{};
    if (weekMenuBar)
        GetWindowRect(weekMenuBar, &bar);
    return bar.bottom - bar.top;
}

int stripHeight()
{
    return 2 * (Settings.MDayCellHeight + Settings.MHeadCellHeight);
}

int listTop()
{
    return 2 * (Settings.MDayCellHeight + Settings.MHeadCellHeight + listGap);
}

void repaint(HWND window)
{
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// The strip and the list made again from the grid.
void render(HWND window)
{
    paintWeekStrips();
    fillWeekList(window);
}

void renderAndRepaint(HWND window)
{
    render(window);
    repaint(window);
}

void setEditCommands(bool enabled)
{
    setEditCommandsEnabled(weekMenuBar, enabled);
    DrawMenuBar(weekMenuBar);
}

// Back from the list to the week: nothing selected, the edit commands grey.
void leaveWeekList(HWND window)
{
    SendMessageW(weekList(), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetFocus(window);
    setEditCommands(false);
}

void onCreate(HWND window)
{
    weekWindow = window;
    weekSoftKeyMenu = LoadMenuW(appInstance, MAKEINTRESOURCEW(IDR_SOFT_KEY_MENU));
    SHMENUBARINFO bar = {};
    bar.cbSize = sizeof bar;
    bar.hwndParent = window;
    bar.dwFlags = SHCMBF_HMENU;
    bar.nToolBarId = static_cast<UINT>(reinterpret_cast<UINT_PTR>(weekSoftKeyMenu));
    bar.hInstRes = appInstance;
    weekMenuBar = SHCreateMenuBar(&bar) ? bar.hwndMB : nullptr;
    weekActivateInfo = {};
    weekActivateInfo.cbSize = sizeof weekActivateInfo;
    createWeekChildren(window);
    render(window);
    repaint(window);
    SetFocus(window);

    // The left key leads back to the month.
    wchar_t label[] = L"月表示";
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    info.pszText = label;
    info.cchText = static_cast<int>(std::wcslen(label));
    if (weekMenuBar)
        SendMessageW(weekMenuBar, TB_SETBUTTONINFOW, IDM_VIEW_SWITCH, reinterpret_cast<LPARAM>(&info));
    setEditCommandsEnabled(weekMenuBar, false);
    setPasteEnabled(weekMenuBar, false);
    DrawMenuBar(weekMenuBar);
}

void onClose(HWND window)
{
    DestroyMenu(weekSoftKeyMenu);
    weekSoftKeyMenu = nullptr;
    if (weekMenuBar)
        DestroyWindow(weekMenuBar);
    weekMenuBar = nullptr;
    DestroyWindow(window);
}

void onSize(int width, int height)
{
    const int buttonWidth = scaleX(monthLayout().buttonWidth), buttonHeight = scaleY(monthLayout().headingHeight);
    MoveWindow(GetDlgItem(weekWindow, IDC_WEEK_NEXT_MONTH), width - buttonWidth, 0, buttonWidth, buttonHeight, TRUE);
    MoveWindow(GetDlgItem(weekWindow, IDC_WEEK_PICTURE), 0, buttonHeight, width, scaleY(stripHeight()), TRUE);
    const int top = scaleY(listTop());
    MoveWindow(weekList(), 0, top, width, height - top, TRUE);
    // A turned screen changes the columns of the strip and of the list's
    // rows, which must line up again.
    render(weekWindow);
}

void onDrawItem(const DRAWITEMSTRUCT& item)
{
    if (item.CtlID == IDC_WEEK_LIST) {
        // An empty list draws only its focus, with no row to paint.
        if (item.itemID != static_cast<UINT>(-1))
            drawWeekListItem(item);
        return;
    }
    if (item.CtlID != IDC_WEEK_PREV_MONTH && item.CtlID != IDC_WEEK_NEXT_MONTH)
        return;
    const bool pressed = item.itemState & ODS_SELECTED;
    RECT edge = item.rcItem;
    DrawEdge(item.hDC, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    HIMAGELIST images = item.CtlID == IDC_WEEK_PREV_MONTH ? leftArrowImages : rightArrowImages;
    if (images)
        ImageList_Draw(images, pressed ? 0 : 1, item.hDC, edge.left, edge.top, ILD_NORMAL);
}

void onKeyDown(HWND window, UINT key)
{
    if (key == VK_RETURN) {
        SetFocus(weekList());
        SendMessageW(weekList(), LB_SETCURSEL, 0, 0);
        repaint(weekList());
        setEditCommands(true);
        return;
    }
    const int oldCell = monthGrid.cursor;
    switch (key) {
    case VK_LEFT: monthGrid.cursor -= 1; break;
    case VK_UP: monthGrid.cursor -= 7; break;
    case VK_RIGHT: monthGrid.cursor += 1; break;
    case VK_DOWN: monthGrid.cursor += 7; break;
    }
    weekCursorMoved(oldCell, window);
    repaint(window);
}

LRESULT onVKeyToItem(HWND window, UINT key, int caret)
{
    if (key == VK_RETURN) {
        leaveWeekList(window);
        repaint(weekList());
        return -2;
    }
    if (key == VK_RIGHT) {
        LRESULT data = SendMessageW(weekList(), LB_GETITEMDATA, static_cast<WPARAM>(caret), 0);
        const auto* appointment = data == LB_ERR ? nullptr : reinterpret_cast<const Appointment*>(data);
        if (appointment)
            showAppointment(window, *appointment);
        else
            newAppointmentOnCursorDay(window);
        refreshMonth(true);
        renderAndRepaint(window);
        return -2;
    }
    return -1;
}

void onLButtonDown(HWND window, int x, int y)
{
    if (hitTestWeek(window, x, y) != 1)
        return;
    leaveWeekList(window);
    repaint(window);
    POINT point = {x, y};
    SHRGINFO gesture = {sizeof gesture, window, point, SHRG_RETURNCMD};
    if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU)
        trackMenuAt(window, IDR_DAY_POPUP, point);
}

// After "コピー" and "カット": back to the week, "ペースト" as the clipboard is.
void afterClipboardCommand(HWND window)
{
    leaveWeekList(window);
    setPasteEnabled(weekMenuBar, true);
    setEditCommands(false);
    refreshMonth(true);
    renderAndRepaint(window);
}

void afterStoreCommand(HWND window)
{
    refreshMonth(true);
    renderAndRepaint(window);
}

// "設定": the sheet, then the week again in whatever it changed, on the same
// day.
void openSettings(HWND window)
{
    openSettingsSheet(window, appInstance);
    goToDate(monthGrid.cursor, monthGrid.displayedMonth, true, 0);
    renderAndRepaint(window);
}

void jumpToChosenDate(HWND window)
{
    const int cursor = monthGrid.cursor;
    const int day = cursor >= 0 && cursor < cellCount && monthGrid.cells[cursor].kind == CellInMonth
                        ? monthGrid.cells[cursor].day
                        : 1;
    SYSTEMTIME date = dateAt(monthGrid.displayedMonth.wYear, monthGrid.displayedMonth.wMonth, day);
    if (runJumpDialog(window, date) == IDOK)
        jumpToDate(window, date, true);
    renderAndRepaint(window);
}

// Back to the month view, its cursor frame on the day the week view reached.
void showMonthView(HWND window)
{
    // Steps inside the month leave the month picture alone, so its day
    // panel and the day list still show the day the week view opened on.
    paintDayInfo();
    moveCursorFrame(noCursor);
    ShowWindow(mainWindow, SW_SHOW);
    SendMessageW(window, WM_CLOSE, 0, 0);
}

bool onCommand(HWND window, UINT command)
{
    switch (runAppointmentCommand(window, weekList(), true, weekMenuBar, command)) {
    case AppointmentCommand::clipboardChanged:
        afterClipboardCommand(window);
        return true;
    case AppointmentCommand::storeChanged:
        afterStoreCommand(window);
        return true;
    case AppointmentCommand::notOne:
        break;
    }
    switch (command) {
    case IDC_WEEK_PREV_MONTH:
        previousMonthInWeek(window, ModeWeekButton);
        renderAndRepaint(window);
        return true;
    case IDC_WEEK_NEXT_MONTH:
        nextMonthInWeek(window, ModeWeekButton);
        renderAndRepaint(window);
        return true;
    case IDM_VIEW_SWITCH:
        showMonthView(window);
        return true;
    case IDM_EXIT:
        SendMessageW(window, WM_CLOSE, 0, 0);
        SendMessageW(mainWindow, WM_CLOSE, 0, 0);
        return true;
    case IDM_JUMP_TODAY:
        goToToday(window, true);
        renderAndRepaint(window);
        return true;
    case IDM_JUMP_PREV_YEAR:
        previousYear(window, true);
        renderAndRepaint(window);
        return true;
    case IDM_JUMP_NEXT_YEAR:
        nextYear(window, true);
        renderAndRepaint(window);
        return true;
    case IDM_JUMP_DATE:
        jumpToChosenDate(window);
        return true;
    case IDM_SETTINGS:
        openSettings(window);
        return true;
    case IDM_SYNC:
        syncFromMenu(window);
        return true;
    }
    return false;
}

// The first in-month cell of a grid row, or -1 when the row has none.
int firstInMonthCell(int row)
{
    for (int c = 0; c < 7; ++c)
        if (monthGrid.cells[7 * row + c].kind == CellInMonth)
            return 7 * row + c;
    return -1;
}

LRESULT dispatchWeekMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == syncFinishedMessage()) {
        afterStoreCommand(window);
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        onCreate(window);
        return 0;
    case WM_CLOSE:
        onClose(window);
        return 0;
    case WM_DESTROY:
        // Leaving the week view never ends the program.
        weekWindow = nullptr;
        std::vector<LPARAM>().swap(weekListRows);
        return 0;
    case WM_ACTIVATE:
        SHHandleWMActivate(window, wParam, lParam, &weekActivateInfo, 0);
        return 0;
    case WM_SETTINGCHANGE:
        SHHandleWMSettingChange(window, wParam, lParam, &weekActivateInfo);
        return 0;
    case WM_PAINT:
        paintWeekHeader(window);
        return 0;
    case WM_SIZE:
        onSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_DRAWITEM:
        onDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return 0;
    case WM_INITMENUPOPUP:
        updateUndoCommands(reinterpret_cast<HMENU>(wParam));
        updateSyncCommand(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_KEYDOWN:
        onKeyDown(window, static_cast<UINT>(wParam));
        return 0;
    case WM_VKEYTOITEM:
        return onVKeyToItem(window, LOWORD(wParam), HIWORD(wParam));
    case WM_LBUTTONDOWN:
        onLButtonDown(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_WEEK_LIST && reinterpret_cast<HWND>(lParam) == weekList())
            break;
        if (onCommand(window, LOWORD(wParam)))
            return 0;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT dispatchWeekListMessage(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_POP_COPY:
        case IDM_POP_CUT:
        case IDM_POP_EDIT:
        case IDM_POP_DELETE:
            SendMessageW(weekWindow, WM_COMMAND, wParam, lParam);
            break;
        }
        return CallWindowProcW(weekListSavedProc, list, message, wParam, lParam);
    case WM_LBUTTONDOWN: {
        CallWindowProcW(weekListSavedProc, list, message, wParam, lParam);
        if (!isAppointmentRow(list))
            return 0;
        POINT tap = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SHRGINFO gesture = {sizeof gesture, list, tap, SHRG_RETURNCMD};
        if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU)
            trackMenuAt(list, IDR_APPOINTMENT_POPUP, tap);
        return 0;
    }
    }
    return CallWindowProcW(weekListSavedProc, list, message, wParam, lParam);
}

} // namespace

void createWeekChildren(HWND window)
{
    RECT frame;
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    auto child = [&](const wchar_t* cls, DWORD style, int x, int y, int w, int h, int id) {
        return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), appInstance, nullptr);
    };
    const MonthLayout layout = monthLayout();
    const int buttonWidth = scaleX(layout.buttonWidth), buttonHeight = scaleY(layout.headingHeight);
    child(L"Button", WS_BORDER | BS_OWNERDRAW, 0, 0, buttonWidth, buttonHeight, IDC_WEEK_PREV_MONTH);
    child(L"Button", WS_BORDER | BS_OWNERDRAW, width - buttonWidth, 0, buttonWidth, buttonHeight, IDC_WEEK_NEXT_MONTH);
    child(L"Static", SS_BITMAP, 0, buttonHeight, width, scaleY(stripHeight()), IDC_WEEK_PICTURE);
    const int top = scaleY(listTop());
    HWND list = child(L"Listbox",
                      WS_BORDER | WS_VSCROLL | LBS_WANTKEYBOARDINPUT | LBS_OWNERDRAWFIXED | LBS_NOTIFY |
                          LBS_NOINTEGRALHEIGHT,
                      0, top, width, height - menuBarHeight() - top, IDC_WEEK_LIST);
    weekListRows.clear();
    weekListSavedProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(weekListProc)));
}

void paintWeekHeader(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    {
        SelectGuard brush(dc, baseBrush);
        PatBlt(dc, 0, 0, client.right, client.bottom, PATCOPY);
    }
    const std::wstring heading =
        yearMonthHeading(monthGrid.displayedMonth.wYear, monthGrid.displayedMonth.wMonth, Settings.YMHeadEra != 0);
    RECT line = {client.left, 0, client.right, scaleY(monthLayout().headingHeight)};
    {
        OwnedFont font(createPointFont(dc, Settings.BaseFontName, headingWeight, headingPoints));
        SelectGuard selectedFont(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Settings.YMHeadFg);
        DrawTextW(dc, heading.c_str(), -1, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    HBITMAP strip = isLandscape() ? wideWeekStripImage : weekStripImage;
    SendMessageW(GetDlgItem(window, IDC_WEEK_PICTURE), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(strip));
    EndPaint(window, &paint);
}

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

namespace {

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

} // namespace

void fillWeekList(HWND window)
{
    HWND list = GetDlgItem(window, IDC_WEEK_LIST);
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

void weekCursorMoved(int oldCell, HWND window)
{
    const int cursor = monthGrid.cursor;
    if (cursor != oldCell) {
        if (cursor < 0) {
            previousMonth(oldCell, ModeWeekKeyStep);
        } else if (cursor >= cellCount) {
            nextMonth(oldCell, ModeWeekKeyStep);
        } else if (monthGrid.cells[cursor].kind != CellInMonth) {
            const int inMonth = firstInMonthCell(cursor / 7);
            if (inMonth >= 0)
                monthGrid.cursor = static_cast<short>(inMonth);
            else if (monthGrid.cells[cursor].kind == CellLeading)
                previousMonth(oldCell, ModeWeekKeyStep);
            else
                nextMonth(oldCell, ModeWeekKeyStep);
        }
    }
    render(window);
}

int hitTestWeek(HWND window, int x, int y)
{
    RECT frame;
    GetWindowRect(window, &frame);
    if (x <= 0 || x >= frame.right - frame.left)
        return 0;
    // The cursor's row of the strip, which stands below the heading.
    const int stripTop = monthLayout().headingHeight;
    const WeekStripLayout strip = weekStripLayout(Settings.MDayCellWidth);
    const int rowTop = stripTop + strip.rowTop(strip.cursorRow);
    if (y <= scaleY(rowTop) || y >= scaleY(rowTop + strip.cellHeight))
        return 0;
    const int column = x / scaleX(weekColumnWidth(isLandscape(), isLongScreen()));
    const int cursor = monthGrid.cursor;
    if (column == cursor % 7)
        return 1;
    if (column > 6)
        return 0;
    const int cell = cursor - cursor % 7 + column;
    if (monthGrid.cells[cell].kind != CellInMonth)
        return 0;
    const int oldCell = cursor;
    monthGrid.cursor = static_cast<short>(cell);
    weekCursorMoved(oldCell, window);
    return 1;
}

LRESULT CALLBACK weekWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return dispatchWeekMessage(window, message, wParam, lParam);
    } catch (...) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK weekListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return dispatchWeekListMessage(list, message, wParam, lParam);
    } catch (...) {
        return CallWindowProcW(weekListSavedProc, list, message, wParam, lParam);
    }
}
