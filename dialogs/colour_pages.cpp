/*
 * Runs two settings pages with one message handler, told apart only by the table of rows passed to
 * it. Each row ties a button to a field of the shared working settings and to a swatch.
 * Initialisation creates and draws the swatches, a button press lets the picker write straight
 * into the field, and painting shows what was last drawn.
 */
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
    // A member pointer, so the constant table can name a field before any record exists; it is
    // applied to the sheet's settings when used.
    COLORREF SettingsRecord::*field;
    // Also the key into state.swatches, which other pages of the sheet share, so an id must not be
    // used for two swatches.
    int swatchId;
};

// Every loop runs to this count. A table with fewer entries would still compile, its last rows
// having a null field pointer.
const int rowCount = 7;

const ColourRow backgroundRows[rowCount] = {
    {IDC_CHANGE_BASE_BG, &SettingsRecord::BaseBg, IDC_BASE_BG_SWATCH},
    {IDC_CHANGE_WEEK_BG_TOP, &SettingsRecord::WeekBgTop, IDC_WEEK_BG_TOP_SWATCH},
    {IDC_CHANGE_WEEK_BG_BTM, &SettingsRecord::WeekBgBtm, IDC_WEEK_BG_BTM_SWATCH},
    {IDC_CHANGE_DAY_BG_TOP, &SettingsRecord::DayBgTop, IDC_DAY_BG_TOP_SWATCH},
    {IDC_CHANGE_DAY_BG_BTM, &SettingsRecord::DayBgBtm, IDC_DAY_BG_BTM_SWATCH},
    {IDC_CHANGE_TODAY_BG_TOP, &SettingsRecord::TodayBgTop, IDC_TODAY_BG_TOP_SWATCH},
    {IDC_CHANGE_TODAY_BG_BTM, &SettingsRecord::TodayBgBtm, IDC_TODAY_BG_BTM_SWATCH},
};

const ColourRow textRows[rowCount] = {
    {IDC_CHANGE_WEEKDAY_FG, &SettingsRecord::WeekDayFg, IDC_WEEKDAY_FG_SWATCH},
    {IDC_CHANGE_SATURDAY_FG, &SettingsRecord::SatdayFg, IDC_SATURDAY_FG_SWATCH},
    {IDC_CHANGE_SUNDAY_FG, &SettingsRecord::SundayFg, IDC_SUNDAY_FG_SWATCH},
    {IDC_CHANGE_HOLIDAY_FG, &SettingsRecord::HolidayFg, IDC_HOLIDAY_FG_SWATCH},
    {IDC_CHANGE_DAY_INFO_FG, &SettingsRecord::DayInfFg, IDC_DAY_INFO_FG_SWATCH},
    {IDC_CHANGE_CURSOR, &SettingsRecord::Cursor, IDC_CURSOR_SWATCH},
    {IDC_CHANGE_HEADING_FG, &SettingsRecord::YMHeadFg, IDC_HEADING_FG_SWATCH},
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
    case WM_SIZE: fitPageScroll(page, HIWORD(lParam)); return FALSE;
    case WM_VSCROLL: scrollPage(page, wParam); return TRUE;
    }
    // Only WM_INITDIALOG carries the state in lParam; later messages look up what was kept then.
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
            // The picker is modal and writes through this pointer only on confirmation, so its
            // result can be ignored: after a cancel the same colours are drawn again. With
            // backgroundRows, IDC_CHANGE_WEEK_BG_TOP matches at i = 1 and passes the address of
            // WeekBgTop.
            pickColour(page, &(state->settings.*rows[i].field));
            drawSwatches(*state, rows);
            InvalidateRect(page, nullptr, FALSE);
            // Sends the WM_PAINT at once, so the new swatches are shown before this command
            // returns.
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

}  // namespace

INT_PTR CALLBACK backgroundPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No exception may unwind into the dialog manager that calls this; the message then counts as
    // unhandled.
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
