#include "app/main_window.h"

#include "app/commands.h"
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
#include "render/day_info.h"
#include "render/image_lists.h"
#include "render/month_layout.h"
#include "render/scaling.h"
#include "res/resource.h"
#include "settings/settings.h"
#include "store/appointment_ops.h"
#include "store/poom_session.h"

#include <commctrl.h>
#include <windowsx.h>

#include <string>
#include <vector>

HINSTANCE appInstance = nullptr;
HWND mainWindow = nullptr;
HMENU mainSoftKeyMenu = nullptr;
HWND mainMenuBar = nullptr;
SHACTIVATEINFO mainActivateInfo = {};
HWND monthPicture = nullptr;

namespace {

// The heading's font: the size and weight the device's own window font has,
// in the program's face, scaled with the screen like everything else.
const int headingWeight = 700;
const int headingPoints = 9;

int menuBarHeight()
{
    RECT bar{};
    if (mainMenuBar)
        GetWindowRect(mainMenuBar, &bar);
    return bar.bottom - bar.top;
}

// InvalidateRect without erasing, then UpdateWindow.
void repaint(HWND window)
{
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// The edit commands act on the day list's selected row, so they are enabled
// exactly while the focus is in the list, whatever moved it there or away:
// VK_RETURN, a tap on a row, a tap on the grid, the arrow buttons, a jump, a
// command, another window.
void followDayListFocus()
{
    setEditCommandsEnabled(mainMenuBar, dayList && GetFocus() == dayList);
    DrawMenuBar(mainMenuBar);
}

void leaveDayList(HWND window)
{
    SendMessageW(dayList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetFocus(window);
    setEditCommandsEnabled(mainMenuBar, false);
    DrawMenuBar(mainMenuBar);
}

// What the list tells its parent about its focus.
void onDayListNotify(UINT code)
{
    if (code == LBN_KILLFOCUS) {
        // Sent while the list still has the focus.
        setEditCommandsEnabled(mainMenuBar, false);
        DrawMenuBar(mainMenuBar);
    } else if (code == LBN_SETFOCUS) {
        followDayListFocus();
    }
}

void onCreate(HWND window)
{
    mainSoftKeyMenu = LoadMenuW(appInstance, MAKEINTRESOURCEW(IDR_SOFT_KEY_MENU));
    SHMENUBARINFO bar = {};
    bar.cbSize = sizeof bar;
    bar.hwndParent = window;
    bar.dwFlags = SHCMBF_HMENU;
    bar.nToolBarId = static_cast<UINT>(reinterpret_cast<UINT_PTR>(mainSoftKeyMenu));
    bar.hInstRes = appInstance;
    mainMenuBar = SHCreateMenuBar(&bar) ? bar.hwndMB : nullptr;
    mainActivateInfo = {};
    mainActivateInfo.cbSize = sizeof mainActivateInfo;
    createMainChildren(window);
    setEditCommandsEnabled(mainMenuBar, false);
    setPasteEnabled(mainMenuBar, false);
    DrawMenuBar(mainMenuBar);
}

void onDestroy()
{
    setDayListRefill(nullptr);
    dayList = nullptr;
    DestroyMenu(mainSoftKeyMenu);
    mainSoftKeyMenu = nullptr;
    if (mainMenuBar)
        DestroyWindow(mainMenuBar);
    mainMenuBar = nullptr;
    PostQuitMessage(0);
}

void onSize(int width, int height)
{
    const MonthLayout layout = monthLayout();
    MoveWindow(GetDlgItem(mainWindow, IDC_NEXT_MONTH), width - scaleX(layout.buttonWidth), 0,
               scaleX(layout.buttonWidth), scaleY(layout.headingHeight), TRUE);
    // The rows are drawn for the same orientation as the list is placed.
    if (width > height)
        placeDayList({scaleX(layout.screenWidth), scaleY(layout.headingHeight), width, height}, true);
    else
        placeDayList({0, scaleY(layout.portraitListTop), scaleX(layout.screenWidth), height}, false);
}

void onDrawItem(const DRAWITEMSTRUCT& item)
{
    if (item.CtlID == IDC_DAY_LIST) {
        drawDayListItem(item);
        return;
    }
    if (item.CtlID != IDC_PREV_MONTH && item.CtlID != IDC_NEXT_MONTH)
        return;
    const bool pressed = item.itemState & ODS_SELECTED;
    RECT edge = item.rcItem;
    DrawEdge(item.hDC, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    HIMAGELIST images = item.CtlID == IDC_PREV_MONTH ? leftArrowImages : rightArrowImages;
    if (images)
        ImageList_Draw(images, pressed ? 0 : 1, item.hDC, edge.left, edge.top, ILD_NORMAL);
}

void onKeyDown(HWND window, UINT key)
{
    if (key == VK_RETURN) {
        SetFocus(dayList);
        SendMessageW(dayList, LB_SETCURSEL, 0, 0);
        repaint(dayList);
        followDayListFocus();
        return;
    }
    const int old = monthGrid.cursor;
    switch (key) {
    case VK_LEFT: monthGrid.cursor = static_cast<short>(old - 1); break;
    case VK_UP: monthGrid.cursor = static_cast<short>(old - 7); break;
    case VK_RIGHT: monthGrid.cursor = static_cast<short>(old + 1); break;
    case VK_DOWN: monthGrid.cursor = static_cast<short>(old + 7); break;
    }
    cursorMoved(old);
    repaint(window);
}

// VK_RIGHT on a row of the day list: the row's appointment in the store's
// viewer, or on the empty last row a new appointment on the day in its
// editor; then the month again, with the same row selected.
void openCaretRow(HWND window, int caret)
{
    const int cursor = monthGrid.cursor;
    if (cursor < 0 || cursor >= cellCount)
        return;
    const std::vector<DayEntry>& entries = monthGrid.cells[cursor].appointments;
    if (caret >= 0 && static_cast<size_t>(caret) < entries.size())
        showAppointment(window, entries[static_cast<size_t>(caret)]);
    else
        newAppointmentOnCursorDay(window);
    refreshMonth(false);
    SendMessageW(dayList, LB_SETCURSEL, static_cast<WPARAM>(caret), 0);
    repaint(window);
}

// A key while the day list has the focus; the list's own handling for
// everything but these.
LRESULT onVKeyToItem(HWND window, UINT key, int caret)
{
    if (key == VK_RETURN) {
        leaveDayList(window);
        repaint(dayList);
        return -2;
    }
    if (key == VK_RIGHT) {
        openCaretRow(window, caret);
        return -2;
    }
    return -1;
}

void onLButtonDown(HWND window, int x, int y)
{
    const int tap = hitTestMonth(window, x, y);
    if (tap == 1) {
        leaveDayList(window);
        repaint(window);
    }
    if (tap == 1 || (tap == 2 && isAppointmentRow(dayList))) {
        POINT point = {x, y};
        SHRGINFO gesture = {sizeof gesture, window, point, SHRG_RETURNCMD};
        if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU)
            trackMenuAt(window, tap == 1 ? IDR_DAY_POPUP : IDR_APPOINTMENT_POPUP, point);
    }
}

// After "コピー" and "カット": back to the grid, "ペースト" as the clipboard
// now is, and the month again (a cut replaced on the clipboard was deleted).
void afterClipboardCommand(HWND window)
{
    leaveDayList(window);
    setPasteEnabled(mainMenuBar, poomSession.clipboardState != 0);
    DrawMenuBar(mainMenuBar);
    refreshMonth(false);
    repaint(window);
}

void afterStoreCommand(HWND window)
{
    refreshMonth(false);
    repaint(window);
}

// "指定日へ": the dialog opens on the cursor day; "ジャンプ" shows the chosen
// day's month with the cursor on it.
void jumpToChosenDate(HWND window)
{
    const int cursor = monthGrid.cursor;
    const int day = cursor >= 0 && cursor < cellCount && monthGrid.cells[cursor].kind == CellInMonth
                        ? monthGrid.cells[cursor].day
                        : 1;
    SYSTEMTIME date = dateAt(monthGrid.displayedMonth.wYear, monthGrid.displayedMonth.wMonth, day);
    if (runJumpDialog(window, date) == IDOK)
        jumpToDate(window, date, false);
    repaint(window);
}

// "週表示": the week window opens over this one, which hides until the
// user comes back. The window class is the week view's, registered at
// start-up; without it the month view simply stays.
void openWeekWindow(HWND window)
{
    wchar_t title[100], weekClass[100];
    LoadStringW(appInstance, IDS_TITLE, title, 100);
    LoadStringW(appInstance, IDS_WEEK_CLASS, weekClass, 100);
    HWND week = CreateWindowExW(0, weekClass, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, appInstance, nullptr);
    if (!week)
        return;
    fitAboveMenuBar(week, SHFindMenuBar(week));
    ShowWindow(week, SW_SHOW);
    eraseCursorFrame(monthGrid.cursor);
    ShowWindow(window, SW_HIDE);
}

// "設定": the sheet, then the month again in whatever it changed, the cursor
// on the same day (a new first weekday puts every day in another cell).
void openSettings(HWND window)
{
    openSettingsSheet(window, appInstance);
    goToDate(monthGrid.cursor, monthGrid.displayedMonth, false, 0);
    repaint(window);
}

// The commands of the menus and the buttons.
bool onCommand(HWND window, UINT command)
{
    switch (runAppointmentCommand(window, dayList, false, mainMenuBar, command)) {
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
    case IDM_VIEW_SWITCH:
        openWeekWindow(window);
        return true;
    case IDM_JUMP_DATE:
        jumpToChosenDate(window);
        return true;
    case IDC_PREV_MONTH:
        previousMonth(monthGrid.cursor, ModeButton);
        SetFocus(window);
        repaint(window);
        return true;
    case IDC_NEXT_MONTH:
        nextMonth(monthGrid.cursor, ModeButton);
        SetFocus(window);
        repaint(window);
        return true;
    case IDM_JUMP_TODAY:
        goToToday(window, false);
        repaint(window);
        return true;
    case IDM_JUMP_PREV_YEAR:
        previousYear(window, false);
        repaint(window);
        return true;
    case IDM_JUMP_NEXT_YEAR:
        nextYear(window, false);
        repaint(window);
        return true;
    case IDM_SETTINGS:
        openSettings(window);
        return true;
    case IDM_SYNC:
        syncFromMenu(window);
        return true;
    case IDM_EXIT:
        SendMessageW(window, WM_CLOSE, 0, 0);
        return true;
    }
    return false;
}

} // namespace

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

void createMainChildren(HWND window)
{
    const MonthLayout layout = monthLayout();
    auto child = [&](const wchar_t* cls, DWORD style, int x, int y, int w, int h, int id) {
        return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), appInstance, nullptr);
    };
    const int buttonWidth = scaleX(layout.buttonWidth), buttonHeight = scaleY(layout.headingHeight);
    child(L"Button", WS_BORDER | BS_OWNERDRAW, 0, 0, buttonWidth, buttonHeight, IDC_PREV_MONTH);
    child(L"Button", WS_BORDER | BS_OWNERDRAW, scaleX(layout.screenWidth - layout.buttonWidth), 0, buttonWidth,
          buttonHeight, IDC_NEXT_MONTH);
    const Box& picture = layout.picture;
    monthPicture = child(L"Static", SS_BITMAP, scaleX(picture.left), scaleY(picture.top), scaleX(picture.width()),
                         scaleY(picture.height()), IDC_MONTH_PICTURE);
    RECT frame;
    GetWindowRect(window, &frame);
    const int top = scaleY(layout.portraitListTop);
    dayList = child(L"Listbox",
                    WS_BORDER | WS_VSCROLL | LBS_WANTKEYBOARDINPUT | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                    0, top, scaleX(layout.screenWidth), (frame.bottom - frame.top) - menuBarHeight() - top, IDC_DAY_LIST);
    dayListSavedProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(dayList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dayListProc)));
    setDayListRefill(refillDayList);
}

void paintMainHeader(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    // The whole client area: the children clip themselves out of it.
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
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Settings.YMHeadFg);
    DrawTextW(dc, heading.c_str(), -1, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SendMessageW(monthPicture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(monthImage));
    EndPaint(window, &paint);
}

namespace {

LRESULT dispatchMainMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A sync changed the store: the month shows it, unless the week view
    // stands in front (it refreshes the month itself).
    if (message == syncFinishedMessage()) {
        if (IsWindowVisible(window))
            afterStoreCommand(window);
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        mainWindow = window;
        onCreate(window);
        return 0;
    case WM_DESTROY:
        onDestroy();
        return 0;
    case WM_ACTIVATE:
        SHHandleWMActivate(window, wParam, lParam, &mainActivateInfo, 0);
        return 0;
    case WM_SETTINGCHANGE:
        SHHandleWMSettingChange(window, wParam, lParam, &mainActivateInfo);
        return 0;
    case WM_PAINT:
        paintMainHeader(window);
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
        if (LOWORD(wParam) == IDC_DAY_LIST && reinterpret_cast<HWND>(lParam) == dayList) {
            onDayListNotify(HIWORD(wParam));
            return 0;
        }
        if (onCommand(window, LOWORD(wParam)))
            return 0;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return dispatchMainMessage(window, message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind through the window system: what a message
        // could not finish (memory ran out) is left undone.
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
