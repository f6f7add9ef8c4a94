#include "dialogs/colour_pages.h"

#include "dialogs/colour_picker.h"
#include "dialogs/colour_swatch.h"
#include "dialogs/page_scroll.h"
#include "dialogs/sheet_state.h"
#include "res/resource.h"

#include <commctrl.h>

namespace {

// One row: its button, the colour it changes, and the swatch beside the
// button.
struct ColourRow {
    int button;
    COLORREF SettingsRecord::*field;
    int swatchId;
};

const int rowCount = 7;

const ColourRow backgroundRows[rowCount] = {
    {IDC_CHANGE_BASE_BG, &SettingsRecord::BaseBg, 1047},
    {IDC_CHANGE_WEEK_BG_TOP, &SettingsRecord::WeekBgTop, 1048},
    {IDC_CHANGE_WEEK_BG_BTM, &SettingsRecord::WeekBgBtm, 1049},
    {IDC_CHANGE_DAY_BG_TOP, &SettingsRecord::DayBgTop, 1050},
    {IDC_CHANGE_DAY_BG_BTM, &SettingsRecord::DayBgBtm, 1051},
    {IDC_CHANGE_TODAY_BG_TOP, &SettingsRecord::TodayBgTop, 1052},
    {IDC_CHANGE_TODAY_BG_BTM, &SettingsRecord::TodayBgBtm, 1053},
};

const ColourRow textRows[rowCount] = {
    {IDC_CHANGE_WEEKDAY_FG, &SettingsRecord::WeekDayFg, 1054},
    {IDC_CHANGE_SATURDAY_FG, &SettingsRecord::SatdayFg, 1055},
    {IDC_CHANGE_SUNDAY_FG, &SettingsRecord::SundayFg, 1056},
    {IDC_CHANGE_HOLIDAY_FG, &SettingsRecord::HolidayFg, 1057},
    {IDC_CHANGE_DAY_INFO_FG, &SettingsRecord::DayInfFg, 1058},
    {IDC_CHANGE_CURSOR, &SettingsRecord::Cursor, 1059},
    {IDC_CHANGE_HEADING_FG, &SettingsRecord::YMHeadFg, 1062},
};

void drawSwatches(SheetState& state, const ColourRow* rows)
{
    for (int i = 0; i < rowCount; ++i)
        state.swatches[rows[i].swatchId].draw(state.settings.*rows[i].field);
}

INT_PTR colourPageMessage(const ColourRow* rows, HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Scrolling needs nothing of the sheet's state.
    switch (message) {
    case WM_SIZE:
        fitPageScroll(page, HIWORD(lParam));
        return FALSE;
    case WM_VSCROLL:
        scrollPage(page, wParam);
        return TRUE;
    }
    SheetState* state = message == WM_INITDIALOG ? keepSheetState(page, lParam) : sheetStateOf(page);
    if (!state)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        for (int i = 0; i < rowCount; ++i)
            state->swatches[rows[i].swatchId].create(page, rows[i].swatchId, rows[i].button);
        drawSwatches(*state, rows);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(page, &paint);
        for (int i = 0; i < rowCount; ++i)
            state->swatches[rows[i].swatchId].show();
        EndPaint(page, &paint);
        return TRUE;
    }
    case WM_COMMAND:
        for (int i = 0; i < rowCount; ++i) {
            if (LOWORD(wParam) != rows[i].button)
                continue;
            pickColour(page, &(state->settings.*rows[i].field));
            drawSwatches(*state, rows);
            InvalidateRect(page, nullptr, FALSE);
            UpdateWindow(page);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
        // Every notification is answered 0, whatever an earlier message left;
        // a picked colour is in the working copy already.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case WM_DESTROY:
        // The swatches go with the sheet, whichever way it closed.
        for (int i = 0; i < rowCount; ++i)
            state->swatches[rows[i].swatchId].release();
        return FALSE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK backgroundPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return colourPageMessage(backgroundRows, page, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

INT_PTR CALLBACK textColourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return colourPageMessage(textRows, page, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}
