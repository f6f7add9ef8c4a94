#include "app/day_list.h"

#include "base/handles.h"
#include "calendar/appointment.h"
#include "render/scaling.h"
#include "store/appointment_ops.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

HWND dayList = nullptr;
bool dayListLandscape = false;

namespace {

// One piece of the time part: opaque, clipped from its x to the row's end.
void drawPiece(HDC dc, const RECT& row, int x, const wchar_t* text)
{
    RECT clip = row;
    clip.left = row.left + scaleX(x);
    // ETO_OPAQUE fills the clip rectangle with the background colour first, so a piece wipes
    // whatever stands to its right. Pieces must therefore be drawn from left to right: 0, 36, 40.
    ExtTextOutW(dc, clip.left, row.top, ETO_OPAQUE | ETO_CLIPPED, &clip, text, static_cast<UINT>(std::wcslen(text)),
                nullptr);
}

void drawTimes(HDC dc, const RECT& row, const DayEntry& entry)
{
    const Appointment& a = *entry.appointment;
    wchar_t start[13], end[13];
    std::swprintf(start, 13, L"%02d:%02d", a.start.wHour, a.start.wMinute);
    std::swprintf(end, 13, L"%02d:%02d", a.end.wHour, a.end.wMinute);
    const bool before = entry.continuedFromPreviousDay, after = entry.continuesToNextDay;
    if (a.allDay)
        return;
    // Only a time that falls on this day is shown. An appointment from 22:00 to 02:00 gives
    // "22:00" on its first day and "-02:00" on its second; a day wholly inside a longer one shows
    // no time.
    if (!before && !after) {
        drawPiece(dc, row, 0, start);
        drawPiece(dc, row, 36, L"-");
        drawPiece(dc, row, 40, end);
    } else if (!before) {
        drawPiece(dc, row, 0, start);
    } else if (!after) {
        drawPiece(dc, row, 36, L"-");
        drawPiece(dc, row, 40, end);
    }
}

// The subject, then the location in fullwidth parentheses; at most 99
// characters, as the row's buffer holds.
std::wstring rowText(const Appointment& a)
{
    std::wstring text = shownSubject(a);
    if (text.size() > 99)
        text.resize(99);
    return text;
}

}  // namespace

bool isAppointmentRow(HWND list)
{
    LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    // With no selection the row is LB_ERR, which is -1, and fails the first test. With three
    // appointments the count is 4, so rows 0 to 2 pass and row 3, the empty one, does not.
    return row >= 0 && row < count - 1;
}

void trackMenuAt(HWND owner, int menuId, POINT point)
{
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    HMENU menu = LoadMenuW(instance, MAKEINTRESOURCEW(menuId));
    if (!menu)
        return;
    ClientToScreen(owner, &point);
    // The call returns once the pop-up has closed, so the menu can be destroyed right after it. It
    // belongs to no window, and nothing else would free it.
    TrackPopupMenuEx(GetSubMenu(menu, 0), 0, point.x, point.y, owner, nullptr);
    DestroyMenu(menu);
}

void placeDayList(const RECT& place, bool landscape)
{
    dayListLandscape = landscape;
    // In a list with rows of fixed height, the height given for index 0 holds for all rows.
    SendMessageW(dayList, LB_SETITEMHEIGHT, 0, scaleY(landscape ? landscapeRowHeight : portraitRowHeight));
    MoveWindow(dayList, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

void refillDayList(const DayCell& cursorDay)
{
    if (!dayList)
        return;
    // The rows the list already has take the new entries, so that a day
    // with as many appointments as the last one costs no row made or
    // removed; the list is drawn once when all rows are in place. It then
    // shows the day from its first row, with nothing selected, as a list
    // emptied and filled again would.
    std::vector<LPARAM> rows;
    // The entries are taken by reference because the list keeps their addresses; a copy made in
    // the loop would be gone after its turn.
    if (cursorDay.appointmentCount >= 1)
        for (const DayEntry& entry : cursorDay.appointments)
            rows.push_back(reinterpret_cast<LPARAM>(&entry));
    rows.push_back(0);  // the empty last row
    LRESULT count = SendMessageW(dayList, LB_GETCOUNT, 0, 0);
    if (count < 0)
        count = 0;
    // With 6 rows present and 4 wanted, kept is 4 and rows 5 and 4 are deleted; with 4 present and
    // 6 wanted, two are added.
    const size_t kept = std::min(rows.size(), static_cast<size_t>(count));
    const bool resized = kept != rows.size() || kept != static_cast<size_t>(count);
    if (resized)
        SendMessageW(dayList, WM_SETREDRAW, FALSE, 0);
    SendMessageW(dayList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    for (size_t row = 0; row < kept; ++row)
        SendMessageW(dayList, LB_SETITEMDATA, row, rows[row]);
    // Deleting from the end leaves the indices of the remaining rows unchanged. The signed counter
    // lets the loop end at once when the list is empty.
    for (LRESULT row = count - 1; row >= static_cast<LRESULT>(kept); --row)
        SendMessageW(dayList, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    // The list is created without LBS_HASSTRINGS, so the value passed as the string is stored as
    // the row's item data, and without LBS_SORT, so rows keep the order of the entries.
    for (size_t row = kept; row < rows.size(); ++row)
        SendMessageW(dayList, LB_ADDSTRING, 0, rows[row]);
    SendMessageW(dayList, LB_SETTOPINDEX, 0, 0);
    if (resized)
        SendMessageW(dayList, WM_SETREDRAW, TRUE, 0);
    // LB_SETITEMDATA does not repaint a row, so the whole list is invalidated even when the number
    // of rows stayed the same.
    InvalidateRect(dayList, nullptr, TRUE);
}

void drawDayListItem(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    const RECT& row = item.rcItem;
    const COLORREF savedText = GetTextColor(dc);
    const COLORREF savedBack = GetBkColor(dc);
    const DayEntry* entry = reinterpret_cast<const DayEntry*>(item.itemData);
    if (item.itemID == static_cast<UINT>(-1))
        entry = nullptr;

    COLORREF fill;
    if (item.itemState & ODS_SELECTED) {
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        fill = GetSysColor(COLOR_HIGHLIGHT);
    } else {
        // A cut appointment waiting for its paste is drawn greyed.
        const bool cut = entry && isWaitingCut(*entry->appointment);
        SetTextColor(dc, cut ? GetSysColor(COLOR_GRAYTEXT) : entry ? entry->appointment->colour : savedText);
        fill = savedBack;
    }
    OwnedBrush brush(CreateSolidBrush(fill));
    FillRect(dc, &row, brush.get());

    if (entry) {
        drawTimes(dc, row, *entry);
        std::wstring text = rowText(*entry->appointment);
        RECT clip = row;
        int y = row.top;
        if (!dayListLandscape) {
            clip.left = row.left + scaleX(80);
        } else {
            clip.left = row.left + scaleX(10);
            y = row.top + (row.bottom - row.top) / 2;
            clip.top = y;
        }
        // A subject longer than the row ends in "…" at its edge.
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &clip,
                  DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_TOP);
    }
    SetTextColor(dc, savedText);
    SetBkColor(dc, savedBack);
}
