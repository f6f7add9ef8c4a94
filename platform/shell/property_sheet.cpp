// The device's property sheet on the desktop's: the flags translated, the
// sheet laid over the device screen with its buttons hidden.

#include "platform/shell/property_sheet.h"

#include "platform/device_screen.h"
#include "platform/shell/popup_placement.h"
#include "platform/shell/screen_resolution.h"

namespace {

const UINT_PTR sheetSubclassId = 1;

// The desktop's own buttons; the device's sheet has none.
const int desktopButtons[] = {IDOK, IDCANCEL, 0x3021 /* Apply */, IDHELP};

// The program's callback of the sheet being run; sheets do not nest.
PFNPROPSHEETCALLBACK programCallback = nullptr;
bool fillsScreen = false;
UINT pageCount = 0;
UINT startPage = 0;

bool isPage(HWND window)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return lstrcmpW(name, L"#32770") == 0;
}

// The tab control over the whole client area, every page over its display
// area, the buttons out of sight.
void layOutSheet(HWND sheet)
{
    for (int id : desktopButtons)
        if (HWND button = GetDlgItem(sheet, id))
            ShowWindow(button, SW_HIDE);
    HWND tabs = PropSheet_GetTabControl(sheet);
    if (!tabs)
        return;
    RECT client;
    GetClientRect(sheet, &client);
    SetWindowPos(tabs, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT display = client;
    TabCtrl_AdjustRect(tabs, FALSE, &display);
    for (HWND child = GetWindow(sheet, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (isPage(child))
            SetWindowPos(child, nullptr, display.left, display.top, display.right - display.left,
                         display.bottom - display.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Whether the last tab ends inside the tab control: every tab whole in one
// row. (The rectangle of a tab scrolled out of view is given, though the
// call says it failed.)
bool tabsFitOneRow(HWND tabs)
{
    const int count = TabCtrl_GetItemCount(tabs);
    RECT last = {}, area = {};
    if (count <= 0)
        return true;
    TabCtrl_GetItemRect(tabs, count - 1, &last);
    GetClientRect(tabs, &area);
    return last.right <= area.right;
}

LRESULT CALLBACK sheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    try {
        switch (message) {
        case WM_SIZE: {
            LRESULT result = DefSubclassProc(sheet, message, wParam, lParam);
            layOutSheet(sheet);
            return result;
        }
        case WM_NOTIFY: {
            // A page shown for the first time is placed by the desktop's rule.
            LRESULT result = DefSubclassProc(sheet, message, wParam, lParam);
            if (reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE)
                layOutSheet(sheet);
            return result;
        }
        case WM_NCDESTROY: RemoveWindowSubclass(sheet, sheetProc, sheetSubclassId); break;
        }
    } catch (...) {
    }
    return DefSubclassProc(sheet, message, wParam, lParam);
}

int CALLBACK deviceCallback(HWND sheet, UINT message, LPARAM lParam)
{
    try {
        if (message != PSCB_INITIALIZED)
            return 0;
        if (programCallback)
            programCallback(sheet, message, lParam);
        // Every page exists from the start, as PSP_PREMATURE makes it on the
        // device (the desktop's sheet makes a page when it is first shown):
        // each one is shown once before the sheet appears.
        for (UINT page = 0; page < pageCount; ++page)
            PropSheet_SetCurSel(sheet, nullptr, page);
        PropSheet_SetCurSel(sheet, nullptr, startPage);
        if (fillsScreen) {
            RECT screen = deviceScreenRect();
            SetWindowPos(sheet, nullptr, screen.left, screen.top, screen.right - screen.left,
                         screen.bottom - screen.top, SWP_NOZORDER | SWP_NOACTIVATE);
            leaveDialogInPlace(sheet);
            // The device's tabs keep to one row where they fit; where they
            // do not (six tabs on a narrow screen), a second row shows every
            // tab whole, rather than some under the arrows that scroll to them.
            if (HWND tabs = PropSheet_GetTabControl(sheet)) {
                LONG_PTR style = GetWindowLongPtrW(tabs, GWL_STYLE);
                SetWindowLongPtrW(tabs, GWL_STYLE, style & ~static_cast<LONG_PTR>(TCS_MULTILINE));
                SendMessageW(tabs, TCM_SETPADDING, 0, MAKELPARAM(scaleToScreenY(2), scaleToScreenY(3)));
                SetWindowSubclass(sheet, sheetProc, sheetSubclassId, 0);
                layOutSheet(sheet);
                if (!tabsFitOneRow(tabs))
                    SetWindowLongPtrW(tabs, GWL_STYLE, style | TCS_MULTILINE);
            }
            SetWindowSubclass(sheet, sheetProc, sheetSubclassId, 0);
            layOutSheet(sheet);
        }
    } catch (...) {
    }
    return 0;
}

}  // namespace

INT_PTR devicePropertySheet(const PROPSHEETHEADERW* header)
{
    if (!header)
        return -1;
    PROPSHEETHEADERW desktop = *header;
    const PFNPROPSHEETCALLBACK outerCallback = programCallback;
    const bool outerFills = fillsScreen;
    const UINT outerPages = pageCount, outerStart = startPage;
    pageCount = header->nPages;
    startPage = (header->dwFlags & PSH_USEPSTARTPAGE) ? 0 : header->nStartPage;
    programCallback = (header->dwFlags & PSH_USECALLBACK) ? header->pfnCallback : nullptr;
    fillsScreen = (header->dwFlags & PSH_MAXIMIZE) != 0;
    desktop.dwFlags = (header->dwFlags & ~PSH_MAXIMIZE) | PSH_USECALLBACK | PSH_NOAPPLYNOW;
    desktop.pfnCallback = deviceCallback;
    INT_PTR result = PropertySheetW(&desktop);
    programCallback = outerCallback;
    fillsScreen = outerFills;
    pageCount = outerPages;
    startPage = outerStart;
    return result;
}
