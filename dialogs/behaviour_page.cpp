#include "dialogs/behaviour_page.h"

#include "dialogs/sheet_state.h"
#include "platform/shell/message_boxes.h"
#include "res/resource.h"

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <optional>

namespace {

const wchar_t* const weekdayNames[] = {L"日", L"月", L"火", L"水", L"木", L"金", L"土"};
// The headings' years, in the order of the setting's values.
const wchar_t* const yearStyleNames[] = {L"西暦", L"和暦"};

const int lastHour = 23;

const wchar_t hoursMessage[] = L"タイムバーの時刻は0から23までの数字で入力し、開始時刻を終了時刻より前にしてください。";

void showHour(HWND page, int id, BYTE hour)
{
    wchar_t text[3];
    std::swprintf(text, 3, L"%d", hour);
    SetDlgItemTextW(page, id, text);
}

// The hour typed into an edit: up to five digits, an empty field being 0;
// nothing when the text is not a whole hour of the day.
std::optional<BYTE> typedHour(HWND page, int id)
{
    wchar_t text[6] = {};
    GetDlgItemTextW(page, id, text, 6);
    int hour = 0;
    for (const wchar_t* c = text; *c; ++c) {
        if (*c < L'0' || *c > L'9')
            return std::nullopt;
        hour = hour * 10 + (*c - L'0');
    }
    if (hour > lastHour)
        return std::nullopt;
    return static_cast<BYTE>(hour);
}

void initialise(HWND page, const SettingsRecord& working)
{
    HWND weekdays = GetDlgItem(page, IDC_FIRST_WEEKDAY);
    for (const wchar_t* name : weekdayNames)
        SendMessageW(weekdays, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(weekdays, CB_SETCURSEL, working.FirstDayWeek, 0);
    showHour(page, IDC_BAR_START, working.BarStartTime);
    showHour(page, IDC_BAR_END, working.BarEndTime);
    CheckDlgButton(page, IDC_SHOW_ROKUYO, working.ShowRokuyo ? BST_CHECKED : BST_UNCHECKED);
    HWND years = GetDlgItem(page, IDC_HEADING_YEARS);
    for (const wchar_t* name : yearStyleNames)
        SendMessageW(years, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(years, CB_SETCURSEL, working.YMHeadEra, 0);
}

// OK: the page's values into the working copy. Hours the views cannot divide
// the bar by are refused and the sheet stays open on this page.
LRESULT apply(HWND page, SettingsRecord& working)
{
    std::optional<BYTE> start = typedHour(page, IDC_BAR_START);
    std::optional<BYTE> end = typedHour(page, IDC_BAR_END);
    if (!start || !end || *start >= *end) {
        showError(GetParent(page), hoursMessage);
        SetFocus(GetDlgItem(page, start && !end ? IDC_BAR_END : IDC_BAR_START));
        return PSNRET_INVALID;
    }
    // No weekday is selected only when the stored one named none; the views
    // then start on Sunday.
    LRESULT selected = SendDlgItemMessageW(page, IDC_FIRST_WEEKDAY, CB_GETCURSEL, 0, 0);
    working.FirstDayWeek = selected >= 0 && selected < 7 ? static_cast<BYTE>(selected) : 0;
    working.BarStartTime = *start;
    working.BarEndTime = *end;
    working.ShowRokuyo = IsDlgButtonChecked(page, IDC_SHOW_ROKUYO) == BST_CHECKED ? 1 : 0;
    working.YMHeadEra = SendDlgItemMessageW(page, IDC_HEADING_YEARS, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
    return PSNRET_NOERROR;
}

}  // namespace

INT_PTR CALLBACK behaviourPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    try {
        SheetState* state = message == WM_INITDIALOG ? keepSheetState(page, lParam) : sheetStateOf(page);
        if (!state)
            return FALSE;
        switch (message) {
        case WM_INITDIALOG: initialise(page, state->settings); return TRUE;
        case WM_NOTIFY:
            // The answer of every notification is set: one left over from an
            // earlier message would keep the sheet from changing pages.
            SetWindowLongPtrW(page, DWLP_MSGRESULT,
                              reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY ? apply(page, state->settings) : 0);
            return TRUE;
        }
    } catch (...) {
    }
    return FALSE;
}
