#include "app/calendar_window.h"

#include "app/calendar_watching.h"
#include "app/day_list.h"
#include "app/jump_dialog.h"
#include "app/navigation.h"
#include "app/sync_runner.h"
#include "base/handles.h"
#include "base/japanese_eras.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "dialogs/settings_sheet.h"
#include "render/backgrounds.h"
#include "render/image_lists.h"
#include "render/month_layout.h"
#include "render/scaling.h"
#include "res/resource.h"
#include "settings/settings.h"
#include "store/appointment_ops.h"
#include "store/poom_session.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cstdint>
#include <string>

namespace {

// The heading's font: the size and weight the device's own window font has,
// in the program's face, scaled with the screen like everything else.
const int headingWeight = 700;
const int headingPoints = 9;

HINSTANCE instanceOf(HWND window)
{
    return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
}

// The calendar window a top-level window or its list belongs to.
CalendarWindow* calendarOf(HWND window)
{
    return reinterpret_cast<CalendarWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// InvalidateRect without erasing, then UpdateWindow. The window clips its
// children, so the picture, into whose bitmap the view has painted, is
// invalidated with it.
void repaint(CalendarWindow& calendar)
{
    InvalidateRect(calendar.window, nullptr, FALSE);
    InvalidateRect(calendar.picture, nullptr, FALSE);
    UpdateWindow(calendar.window);
}

void repaintList(CalendarWindow& calendar)
{
    InvalidateRect(calendar.list, nullptr, FALSE);
    UpdateWindow(calendar.list);
}

// The edit commands act on the list's selected row, so they are enabled
// exactly while the focus is in the list, whatever moved it there or away:
// VK_RETURN, a tap on a row, a tap on the picture, the arrow buttons, a jump,
// a command, another window.
void followListFocus(CalendarWindow& calendar)
{
    setEditCommandsEnabled(calendar.menuBar, calendar.list && GetFocus() == calendar.list);
    DrawMenuBar(calendar.menuBar);
}

// "ペースト" is offered while the clipboard holds an appointment, and only
// then: a copy or a cut with nothing selected leaves it as it was.
void followClipboard(CalendarWindow& calendar)
{
    setPasteEnabled(calendar.menuBar, poomSession.clipboardState != 0);
    DrawMenuBar(calendar.menuBar);
}

// What the list tells its parent about its focus.
void onListNotify(CalendarWindow& calendar, UINT code)
{
    if (code == LBN_KILLFOCUS) {
        // Sent while the list still has the focus.
        setEditCommandsEnabled(calendar.menuBar, false);
        DrawMenuBar(calendar.menuBar);
    } else if (code == LBN_SETFOCUS) {
        followListFocus(calendar);
    }
}

// Back from the list to the picture: nothing selected, the edit commands grey.
void leaveList(CalendarWindow& calendar)
{
    SendMessageW(calendar.list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetFocus(calendar.window);
    setEditCommandsEnabled(calendar.menuBar, false);
    DrawMenuBar(calendar.menuBar);
}

// The picture control is handed its bitmap only when that may have changed
// (it is created, the window is laid out or shown again, the settings were
// changed): handing it over makes the control size itself to the bitmap and
// draw itself again.
void handPicture(CalendarWindow& calendar)
{
    const HBITMAP image = calendar.view.pictureImage();
    SendMessageW(calendar.picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
}

// The view paints what a change of the grid touched, and the window shows it.
void show(CalendarWindow& calendar, int oldCell, bool rebuilt)
{
    calendar.view.render(calendar.window, oldCell, rebuilt);
    repaint(calendar);
}

// After a move of the cursor or the month made from the window: shown, and
// the keys back with the window.
void showMove(CalendarWindow& calendar, int oldCell, bool rebuilt)
{
    calendar.view.render(calendar.window, oldCell, rebuilt);
    SetFocus(calendar.window);
    repaint(calendar);
}

// The store changed (a command, a sync): the month read again, and the
// view's pictures and list made again from it.
void refreshFromStore(CalendarWindow& calendar)
{
    rebuildMonth();
    calendar.view.render(calendar.window, noCursor, true);
}

// The appointment a list row stands for, to find its row again once the
// list is filled anew.
struct RowIdentity {
    bool appointment = false;  // false: the empty last row
    std::uint32_t oid = 0;
    SYSTEMTIME start{};
};

bool sameRow(const RowIdentity& a, const RowIdentity& b)
{
    return a.appointment == b.appointment && a.oid == b.oid && a.start.wYear == b.start.wYear &&
           a.start.wMonth == b.start.wMonth && a.start.wDay == b.start.wDay && a.start.wHour == b.start.wHour &&
           a.start.wMinute == b.start.wMinute && a.start.wSecond == b.start.wSecond;
}

RowIdentity rowIdentity(CalendarWindow& calendar, LRESULT row)
{
    RowIdentity identity;
    const LRESULT data = SendMessageW(calendar.list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    if (data == LB_ERR || data == 0)
        return identity;
    if (const Appointment* appointment = calendar.view.rowAppointment(data)) {
        identity.appointment = true;
        identity.oid = appointment->oid;
        identity.start = appointment->start;
    }
    return identity;
}

// Another program changed the store (a sync, the companion, an editor): the
// view shows it as it is now, the cursor where it was and, while the list
// has the keys, the same appointment selected, or, when it is gone, nothing
// (the keys back with the picture, the edit commands greyed).
void showStoreAsItIsNow(CalendarWindow& calendar)
{
    const bool inList = GetFocus() == calendar.list;
    const LRESULT selected = SendMessageW(calendar.list, LB_GETCURSEL, 0, 0);
    const LRESULT top = SendMessageW(calendar.list, LB_GETTOPINDEX, 0, 0);
    const RowIdentity chosen = selected == LB_ERR ? RowIdentity{} : rowIdentity(calendar, selected);
    refreshFromStore(calendar);
    if (inList && selected != LB_ERR) {
        const LRESULT count = SendMessageW(calendar.list, LB_GETCOUNT, 0, 0);
        LRESULT found = LB_ERR;
        for (LRESULT row = 0; row < count && found == LB_ERR; ++row)
            if (sameRow(rowIdentity(calendar, row), chosen))
                found = row;
        if (found == LB_ERR) {
            leaveList(calendar);
        } else {
            SendMessageW(calendar.list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
            SendMessageW(calendar.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
        }
    }
    repaint(calendar);
}

void showDate(CalendarWindow& calendar, const SYSTEMTIME& date)
{
    const int oldCell = monthGrid.cursor;
    goToDate(date, date.wDay);
    showMove(calendar, oldCell, true);
}

// The window's own painting, into the DC of WM_PAINT or of WM_PRINTCLIENT:
// the base colour under the children, which clip themselves out of it, and
// the displayed month's heading between the arrow buttons.
void paintHeading(HWND window, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    {
        SelectGuard brush(dc, baseBrush);
        PatBlt(dc, 0, 0, client.right, client.bottom, PATCOPY);
    }
    const std::wstring heading =
        yearMonthHeading(monthGrid.displayedMonth.wYear, monthGrid.displayedMonth.wMonth, Settings.YMHeadEra != 0);
    RECT line = {client.left, 0, client.right, scaleY(monthLayout().headingHeight)};
    OwnedFont font(createPointFont(dc, Settings.BaseFontName, headingWeight, headingPoints));
    SelectGuard selectedFont(dc, font);
    TextColourGuard colour(dc, Settings.YMHeadFg);
    const int background = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, heading.c_str(), -1, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetBkMode(dc, background);
}

void onPaint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    paintHeading(window, dc);
    EndPaint(window, &paint);
}

LRESULT CALLBACK calendarListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// The arrow buttons stand at the ends of the heading line.
RECT buttonPlace(bool previous, int width)
{
    const MonthLayout layout = monthLayout();
    const int buttonWidth = scaleX(layout.buttonWidth), buttonHeight = scaleY(layout.headingHeight);
    const int left = previous ? 0 : width - buttonWidth;
    return {left, 0, left + buttonWidth, buttonHeight};
}

void placeChildren(CalendarWindow& calendar, int width, int height)
{
    const CalendarControls& controls = calendar.view.controls;
    for (bool previous : {true, false}) {
        const RECT place = buttonPlace(previous, width);
        MoveWindow(GetDlgItem(calendar.window, previous ? controls.previousButton : controls.nextButton), place.left,
                   place.top, place.right - place.left, place.bottom - place.top, TRUE);
    }
    calendar.view.layout(calendar, width, height);
    // A turned screen may want the other week strip.
    handPicture(calendar);
}

// Each child is made at a place of its size (a button made empty and sized
// afterwards keeps a wrong frame at 192 dpi); the view's layout then puts the
// picture and the list where they belong.
void createChildren(CalendarWindow& calendar)
{
    const HWND window = calendar.window;
    RECT client;
    GetClientRect(window, &client);
    auto child = [&](const wchar_t* cls, DWORD style, int id, const RECT& place) {
        return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                               place.right - place.left, place.bottom - place.top, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instanceOf(window), nullptr);
    };
    const CalendarControls& controls = calendar.view.controls;
    child(L"Button", WS_BORDER | BS_OWNERDRAW, controls.previousButton, buttonPlace(true, client.right));
    child(L"Button", WS_BORDER | BS_OWNERDRAW, controls.nextButton, buttonPlace(false, client.right));
    calendar.picture = child(L"Static", SS_BITMAP, controls.picture, client);
    calendar.list =
        child(L"Listbox",
              WS_BORDER | WS_VSCROLL | LBS_WANTKEYBOARDINPUT | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
              controls.list, client);
    SetWindowLongPtrW(calendar.list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&calendar));
    calendar.listSavedProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(calendar.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(calendarListProc)));
    placeChildren(calendar, client.right, client.bottom);
}

void onCreate(CalendarWindow& calendar, HWND window)
{
    calendar.window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&calendar));
    calendar.softKeyMenu = LoadMenuW(instanceOf(window), MAKEINTRESOURCEW(IDR_SOFT_KEY_MENU));
    SHMENUBARINFO bar = {};
    bar.cbSize = sizeof bar;
    bar.hwndParent = window;
    bar.dwFlags = SHCMBF_HMENU;
    bar.nToolBarId = static_cast<UINT>(reinterpret_cast<UINT_PTR>(calendar.softKeyMenu));
    bar.hInstRes = instanceOf(window);
    calendar.menuBar = SHCreateMenuBar(&bar) ? bar.hwndMB : nullptr;
    calendar.activateInfo = {};
    calendar.activateInfo.cbSize = sizeof calendar.activateInfo;
    if (calendar.view.leftKeyLabel && calendar.menuBar) {
        std::wstring label = calendar.view.leftKeyLabel;
        TBBUTTONINFOW info = {};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_TEXT;
        info.pszText = label.data();
        info.cchText = static_cast<int>(label.size());
        SendMessageW(calendar.menuBar, TB_SETBUTTONINFOW, IDM_VIEW_SWITCH, reinterpret_cast<LPARAM>(&info));
    }
    createChildren(calendar);
    setEditCommandsEnabled(calendar.menuBar, false);
    followClipboard(calendar);
    if (calendar.view.created)
        calendar.view.created(calendar);
}

void onDestroy(CalendarWindow& calendar)
{
    if (calendar.view.destroyed)
        calendar.view.destroyed();
    DestroyMenu(calendar.softKeyMenu);
    calendar.softKeyMenu = nullptr;
    if (calendar.menuBar)
        DestroyWindow(calendar.menuBar);
    calendar.menuBar = nullptr;
    // The list's subclass keeps its saved procedure for the list's last
    // messages, which come after these.
    calendar.list = nullptr;
    calendar.picture = nullptr;
    calendar.window = nullptr;
}

// Shown again after the other view stood in front: the settings may have
// made the bitmaps again meanwhile, and the clipboard may have changed.
void onShown(CalendarWindow& calendar)
{
    handPicture(calendar);
    followClipboard(calendar);
}

void onDrawItem(CalendarWindow& calendar, const DRAWITEMSTRUCT& item)
{
    const CalendarControls& controls = calendar.view.controls;
    const int control = static_cast<int>(item.CtlID);
    if (control == controls.list) {
        calendar.view.drawListItem(item);
        return;
    }
    const bool previous = control == controls.previousButton;
    if (!previous && control != controls.nextButton)
        return;
    const bool pressed = item.itemState & ODS_SELECTED;
    RECT edge = item.rcItem;
    DrawEdge(item.hDC, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    HIMAGELIST images = previous ? leftArrowImages : rightArrowImages;
    if (images)
        ImageList_Draw(images, pressed ? 0 : 1, item.hDC, edge.left, edge.top, ILD_NORMAL);
}

void onKeyDown(CalendarWindow& calendar, UINT key)
{
    if (key == VK_RETURN) {
        SetFocus(calendar.list);
        SendMessageW(calendar.list, LB_SETCURSEL, 0, 0);
        repaintList(calendar);
        followListFocus(calendar);
        return;
    }
    const int oldCell = monthGrid.cursor;
    switch (key) {
    case VK_LEFT: monthGrid.cursor = static_cast<short>(oldCell - 1); break;
    case VK_UP: monthGrid.cursor = static_cast<short>(oldCell - 7); break;
    case VK_RIGHT: monthGrid.cursor = static_cast<short>(oldCell + 1); break;
    case VK_DOWN: monthGrid.cursor = static_cast<short>(oldCell + 7); break;
    }
    show(calendar, oldCell, calendar.view.followKeyStep(oldCell));
}

// VK_RIGHT on a row of the list: the row's appointment in the store's
// viewer, or on the empty last row a new appointment on the cursor day in its
// editor; then the view again, with the same row selected.
void openCaretRow(CalendarWindow& calendar, int caret)
{
    const LRESULT data = SendMessageW(calendar.list, LB_GETITEMDATA, static_cast<WPARAM>(caret), 0);
    if (data == LB_ERR || data == 0)
        complainOf(calendar.window, newAppointmentOnCursorDay(calendar.window));
    else if (const Appointment* appointment = calendar.view.rowAppointment(data))
        complainOf(calendar.window, showAppointment(calendar.window, Appointment(*appointment)));
    refreshFromStore(calendar);
    SendMessageW(calendar.list, LB_SETCURSEL, static_cast<WPARAM>(caret), 0);
    repaint(calendar);
}

// A key while the list has the focus; the list's own handling for
// everything but these.
LRESULT onVKeyToItem(CalendarWindow& calendar, UINT key, int caret)
{
    if (key == VK_RETURN) {
        leaveList(calendar);
        repaintList(calendar);
        return -2;
    }
    if (key == VK_RIGHT) {
        openCaretRow(calendar, caret);
        return -2;
    }
    return -1;
}

void onLButtonDown(CalendarWindow& calendar, int x, int y)
{
    const CalendarHit hit = calendar.view.hitTest(calendar.window, x, y);
    if (hit.place == CalendarHit::day) {
        const int oldCell = monthGrid.cursor;
        if (hit.cell != oldCell) {
            monthGrid.cursor = static_cast<short>(hit.cell);
            calendar.view.render(calendar.window, oldCell, false);
        }
        leaveList(calendar);
        repaint(calendar);
    }
    if (hit.place == CalendarHit::day || (hit.place == CalendarHit::listArea && isAppointmentRow(calendar.list))) {
        POINT point = {x, y};
        SHRGINFO gesture = {sizeof gesture, calendar.window, point, SHRG_RETURNCMD};
        if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU)
            trackMenuAt(calendar.window, hit.place == CalendarHit::day ? IDR_DAY_POPUP : IDR_APPOINTMENT_POPUP, point);
    }
}

// "指定日へ": the dialog opens on the cursor day; "ジャンプ" shows the chosen
// day's month with the cursor on it.
void jumpToChosenDate(CalendarWindow& calendar)
{
    const int cursor = monthGrid.cursor;
    const int day = cursor >= 0 && cursor < cellCount && monthGrid.cells[cursor].kind == CellInMonth
                        ? monthGrid.cells[cursor].day
                        : 1;
    SYSTEMTIME date = dateAt(monthGrid.displayedMonth.wYear, monthGrid.displayedMonth.wMonth, day);
    if (runJumpDialog(calendar.window, date) == IDOK)
        showDate(calendar, date);
}

// "設定": the sheet, then the view again in whatever it changed, the cursor
// on the same day (a new first weekday puts every day in another cell).
void openSettings(CalendarWindow& calendar)
{
    openSettingsSheet(calendar.window, instanceOf(calendar.window));
    const int oldCell = monthGrid.cursor;
    const SYSTEMTIME shown = monthGrid.displayedMonth;
    goToDate(shown, 0);
    calendar.view.render(calendar.window, oldCell, true);
    // The sheet makes the bitmaps again when it changed something.
    handPicture(calendar);
    repaint(calendar);
}

// The commands of the menus and the buttons.
bool onCommand(CalendarWindow& calendar, UINT command)
{
    HWND window = calendar.window;
    if (calendar.view.command(window, command))
        return true;
    switch (runAppointmentCommand(window, calendar.list, calendar.view.rowAppointment, command)) {
    case AppointmentCommand::clipboardChanged:
        // Back to the picture, and the month again (a cut replaced on the
        // clipboard was deleted).
        leaveList(calendar);
        followClipboard(calendar);
        refreshFromStore(calendar);
        repaint(calendar);
        return true;
    case AppointmentCommand::storeChanged:
        // A paste or a deletion may have emptied the clipboard.
        followClipboard(calendar);
        refreshFromStore(calendar);
        repaint(calendar);
        return true;
    case AppointmentCommand::notOne: break;
    }
    const int oldCell = monthGrid.cursor;
    if (static_cast<int>(command) == calendar.view.controls.previousButton) {
        showMove(calendar, oldCell, previousMonth(oldCell, MonthChangeMode::button));
        return true;
    }
    if (static_cast<int>(command) == calendar.view.controls.nextButton) {
        showMove(calendar, oldCell, nextMonth(oldCell, MonthChangeMode::button));
        return true;
    }
    switch (command) {
    case IDM_PREV_MONTH: showMove(calendar, oldCell, previousMonth(oldCell, MonthChangeMode::button)); return true;
    case IDM_NEXT_MONTH: showMove(calendar, oldCell, nextMonth(oldCell, MonthChangeMode::button)); return true;
    case IDM_JUMP_TODAY:
        goToToday();
        showMove(calendar, oldCell, true);
        return true;
    case IDM_JUMP_PREV_YEAR: showMove(calendar, oldCell, previousYear()); return true;
    case IDM_JUMP_NEXT_YEAR: showMove(calendar, oldCell, nextYear()); return true;
    case IDM_JUMP_DATE: jumpToChosenDate(calendar); return true;
    case IDM_SETTINGS: openSettings(calendar); return true;
    case IDM_SYNC: syncFromMenu(window); return true;
    case IDM_EXIT: SendMessageW(window, WM_CLOSE, 0, 0); return true;
    }
    return false;
}

// The wheel over the month (or the week's strip) turns the months, a notch
// a month, towards the past when turned away from the person; elsewhere (the
// list) it scrolls as it does. `screen` is where the pointer is.
bool onMouseWheel(CalendarWindow& calendar, int delta, POINT screen)
{
    RECT area;
    if (!calendar.picture || !GetWindowRect(calendar.picture, &area) || !PtInRect(&area, screen))
        return false;
    calendar.wheel += delta;
    while (calendar.wheel >= WHEEL_DELTA || calendar.wheel <= -WHEEL_DELTA) {
        const bool back = calendar.wheel > 0;
        calendar.wheel += back ? -WHEEL_DELTA : WHEEL_DELTA;
        const int oldCell = monthGrid.cursor;
        showMove(calendar, oldCell,
                 back ? previousMonth(oldCell, MonthChangeMode::button) : nextMonth(oldCell, MonthChangeMode::button));
    }
    return true;
}

LRESULT dispatchCalendarMessage(CalendarWindow& calendar, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A sync or another program changed the store: a view on the screen
    // shows it (the month window waiting under the week is refreshed by the
    // week's own showing).
    if (message == syncFinishedMessage() || message == calendarChangedElsewhereMessage()) {
        if (IsWindowVisible(window))
            showStoreAsItIsNow(calendar);
        return 0;
    }
    switch (message) {
    case WM_CREATE: onCreate(calendar, window); return 0;
    case WM_DESTROY: onDestroy(calendar); return 0;
    case WM_ACTIVATE: SHHandleWMActivate(window, wParam, lParam, &calendar.activateInfo, 0); return 0;
    case WM_SETTINGCHANGE: SHHandleWMSettingChange(window, wParam, lParam, &calendar.activateInfo); return 0;
    case WM_SHOWWINDOW:
        if (wParam)
            onShown(calendar);
        break;
    case WM_PAINT: onPaint(window); return 0;
    case WM_PRINTCLIENT: paintHeading(window, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SIZE: placeChildren(calendar, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_DRAWITEM: onDrawItem(calendar, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 0;
    case WM_INITMENUPOPUP:
        updateUndoCommands(reinterpret_cast<HMENU>(wParam));
        updateSyncCommand(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_KEYDOWN: onKeyDown(calendar, static_cast<UINT>(wParam)); return 0;
    case WM_VKEYTOITEM: return onVKeyToItem(calendar, LOWORD(wParam), HIWORD(wParam));
    case WM_LBUTTONDOWN: onLButtonDown(calendar, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_COMMAND:
        if (static_cast<int>(LOWORD(wParam)) == calendar.view.controls.list &&
            reinterpret_cast<HWND>(lParam) == calendar.list) {
            onListNotify(calendar, HIWORD(wParam));
            return 0;
        }
        // A key (an accelerator) does what its menu item would, or nothing
        // where the item is greyed.
        if (HIWORD(wParam) == 1 && !commandOffered(calendar.menuBar, LOWORD(wParam)))
            return 0;
        if (onCommand(calendar, LOWORD(wParam)))
            return 0;
        break;
    case WM_MOUSEWHEEL:
        if (onMouseWheel(calendar, GET_WHEEL_DELTA_WPARAM(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
            return 0;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT dispatchListMessage(CalendarWindow& calendar, HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // A row's pop-up menu, tracked over the list, reports to it; its
        // appointment commands are the window's.
        switch (LOWORD(wParam)) {
        case IDM_POP_COPY:
        case IDM_POP_CUT:
        case IDM_POP_EDIT:
        case IDM_POP_DELETE: SendMessageW(calendar.window, WM_COMMAND, wParam, lParam); break;
        }
        return CallWindowProcW(calendar.listSavedProc, list, message, wParam, lParam);
    case WM_MOUSEWHEEL:
        // The wheel goes to the control with the keys; over the month it is
        // the month's.
        if (onMouseWheel(calendar, GET_WHEEL_DELTA_WPARAM(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
            return 0;
        break;
    case WM_LBUTTONDBLCLK:
        // A double tap on a row opens it, as → does.
        CallWindowProcW(calendar.listSavedProc, list, message, wParam, lParam);
        if (isAppointmentRow(list))
            openCaretRow(calendar, static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)));
        return 0;
    case WM_LBUTTONDOWN: {
        CallWindowProcW(calendar.listSavedProc, list, message, wParam, lParam);
        if (!isAppointmentRow(list))
            return 0;
        POINT tap = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SHRGINFO gesture = {sizeof gesture, list, tap, SHRG_RETURNCMD};
        if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU)
            trackMenuAt(list, IDR_APPOINTMENT_POPUP, tap);
        return 0;
    }
    }
    return CallWindowProcW(calendar.listSavedProc, list, message, wParam, lParam);
}

LRESULT CALLBACK calendarListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Set before the subclass, so always there.
    CalendarWindow& calendar = *calendarOf(list);
    try {
        return dispatchListMessage(calendar, list, message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind through the window system.
        return CallWindowProcW(calendar.listSavedProc, list, message, wParam, lParam);
    }
}

}  // namespace

LRESULT calendarWindowProc(CalendarWindow& calendar, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return dispatchCalendarMessage(calendar, window, message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind through the window system: what a message
        // could not finish (memory ran out) is left undone.
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void jumpToDate(HWND window, const SYSTEMTIME& date)
{
    if (CalendarWindow* calendar = calendarOf(window))
        showDate(*calendar, date);
}

void takeNewPicture(HWND window)
{
    if (CalendarWindow* calendar = calendarOf(window))
        handPicture(*calendar);
}

void fitAboveMenuBar(HWND window, HWND menuBar)
{
    if (!menuBar)
        return;
    RECT frame, bar;
    GetWindowRect(window, &frame);
    GetWindowRect(menuBar, &bar);
    MoveWindow(window, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top - (bar.bottom - bar.top), FALSE);
}
