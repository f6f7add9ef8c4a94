/*
 * Runs two property pages through one message handler: each page procedure passes its own
 * ColourPage, a row table with its swatches, to colourPageMessage. A button press gives the picker
 * the address of that row's field in workingSettings, and the swatches are then redrawn from the
 * working copy. PSN_APPLY only compares the fields with Settings and raises settingsChanged on a
 * difference; no colour is copied here. Swatches are created at WM_INITDIALOG and released at
 * WM_DESTROY.
 */
#include "dialogs/colour_pages.h"

#include "dialogs/colour_picker.h"
#include "dialogs/colour_swatch.h"
#include "dialogs/page_scroll.h"
#include "dialogs/working_copy.h"
#include "res/resource.h"

#include <commctrl.h>

namespace {

// One row: its button, the colour it changes, and the swatch beside the
// button.
struct ColourRow {
    int button;
    // A member pointer, not an address, so that one row reads the same field from both
    // workingSettings and Settings.
    COLORREF SettingsRecord::*field;
    int swatchId;
};

// A table with fewer rows than this would still compile, leaving button 0 and a null field that
// drawSwatches would follow.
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

// The swatch ids jump from 1059 to 1062 at the last row, so an id cannot be worked out from the
// row's index.
const ColourRow textRows[rowCount] = {
    {IDC_CHANGE_WEEKDAY_FG, &SettingsRecord::WeekDayFg, 1054},
    {IDC_CHANGE_SATURDAY_FG, &SettingsRecord::SatdayFg, 1055},
    {IDC_CHANGE_SUNDAY_FG, &SettingsRecord::SundayFg, 1056},
    {IDC_CHANGE_HOLIDAY_FG, &SettingsRecord::HolidayFg, 1057},
    {IDC_CHANGE_DAY_INFO_FG, &SettingsRecord::DayInfFg, 1058},
    {IDC_CHANGE_CURSOR, &SettingsRecord::Cursor, 1059},
    {IDC_CHANGE_HEADING_FG, &SettingsRecord::YMHeadFg, 1062},
};

// A page: its rows and the swatches it owns while the sheet runs.
struct ColourPage {
    const ColourRow* rows;
    ColourSwatch swatches[rowCount];
};

ColourPage backgroundPage{backgroundRows, {}};
ColourPage textColourPage{textRows, {}};

void drawSwatches(ColourPage& page)
{
    for (int i = 0; i < rowCount; ++i)
        page.swatches[i].draw(workingSettings.*page.rows[i].field);
}

INT_PTR colourPageMessage(ColourPage& state, HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        for (int i = 0; i < rowCount; ++i)
            state.swatches[i].create(page, state.rows[i].swatchId, state.rows[i].button);
        drawSwatches(state);
        return TRUE;
    case WM_SIZE:
        fitPageScroll(page, HIWORD(lParam));
        return FALSE;
    case WM_VSCROLL:
        scrollPage(page, wParam);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(page, &paint);
        for (ColourSwatch& swatch : state.swatches)
            swatch.show();
        EndPaint(page, &paint);
        return TRUE;
    }
    case WM_COMMAND:
        for (int i = 0; i < rowCount; ++i) {
            if (LOWORD(wParam) != state.rows[i].button)
                continue;
            // The picker writes through this pointer only when confirmed; after a cancel the
            // redraw below shows the old colours, so its result is not needed.
            pickColour(page, &(workingSettings.*state.rows[i].field));
            drawSwatches(state);
            // UpdateWindow sends WM_PAINT at once, and its handler shows the redrawn swatches.
            InvalidateRect(page, nullptr, FALSE);
            UpdateWindow(page);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
        // Every notification is answered 0, whatever an earlier message left.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        // The flag is only raised, so a page without differences keeps what another page reported.
        // A colour changed and then changed back compares equal.
        if (reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY)
            for (int i = 0; i < rowCount; ++i)
                if (workingSettings.*state.rows[i].field != Settings.*state.rows[i].field)
                    settingsChanged = true;
        return TRUE;
    case WM_DESTROY:
        // The swatches go with the sheet, whichever way it closed.
        for (ColourSwatch& swatch : state.swatches)
            swatch.release();
        return FALSE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK backgroundPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An exception must not unwind into the system code that called this procedure; FALSE reports
    // the message as not handled.
    try {
        return colourPageMessage(backgroundPage, page, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

INT_PTR CALLBACK textColourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return colourPageMessage(textColourPage, page, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}
