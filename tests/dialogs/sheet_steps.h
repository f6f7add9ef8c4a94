// Steps of a dialog script for the settings sheet: its pages, its soft keys
// and the colour picker, played as a person would.
#pragma once

#include "res/resource.h"
#include "tests/support/dialog_script.h"

#include <windows.h>

#include <commctrl.h>

namespace sheetsteps {

using dialogscript::on;
using dialogscript::postKey;
using dialogscript::press;
using dialogscript::shownDialog;
using dialogscript::Step;

inline const wchar_t sheetTitle[] = L"設定";
inline const wchar_t pickerTitle[] = L"ダイアログ";
inline const wchar_t errorTitle[] = L"エラー";

enum Page { behaviourPage, backgroundPage, textColourPage, categoryPage, syncPage, aboutPage };

inline HWND pageOf(HWND sheet, Page page)
{
    return PropSheet_IndexToHwnd(sheet, page);
}

// The page's tab chosen, as a tap on it does.
inline HWND showPage(HWND sheet, Page page)
{
    PropSheet_SetCurSel(sheet, nullptr, page);
    HWND shown = pageOf(sheet, page);
    UpdateWindow(shown);
    return shown;
}

// A tap on the tab of a page whose tab is in view: the page in front is
// asked first whether it may go.
inline HWND tapTab(HWND sheet, Page page)
{
    HWND tabs = PropSheet_GetTabControl(sheet);
    RECT tab = {};
    TabCtrl_GetItemRect(tabs, page, &tab);
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tabs, WM_LBUTTONUP, 0, at);
    return PropSheet_GetCurrentPageHwnd(sheet);
}

// A step on one page of the sheet, its tab chosen first.
inline Step onPage(Page page, std::function<void(HWND)> act)
{
    return on(sheetTitle, [page, act](HWND sheet) { act(showPage(sheet, page)); });
}

// The sheet's soft keys, pressed as the hardware keys come.
inline Step pressOk()
{
    return on(sheetTitle, [](HWND sheet) { postKey(sheet, VK_F1); });
}

inline Step pressCancel()
{
    return on(sheetTitle, [](HWND sheet) { postKey(sheet, VK_F2); });
}

// "変更" of a page: the picker opens from the button's own message.
inline Step pressChange(Page page, int button)
{
    return onPage(page, [button](HWND p) { press(p, button); });
}

// The picker, given a colour by its red, green and blue fields, confirmed.
inline Step pickRgb(COLORREF colour)
{
    return on(pickerTitle, [colour](HWND picker) {
        const int ids[] = {IDC_PICK_RED, IDC_PICK_GREEN, IDC_PICK_BLUE};
        const BYTE parts[] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
        for (int i = 0; i < 3; ++i) {
            SetFocus(GetDlgItem(picker, ids[i]));
            SetDlgItemInt(picker, ids[i], parts[i], FALSE);
        }
        // On to the button: a hue, saturation or lightness field left would
        // turn the colour back from those numbers, one step off.
        SetFocus(GetDlgItem(picker, IDC_PICK_CONFIRM));
        press(picker, IDC_PICK_CONFIRM);
    });
}

// Waits until no dialog of that title is shown.
inline Step closed(const wchar_t* title)
{
    return [title] { return shownDialog(title) == nullptr; };
}

// A step that only looks.
inline Step check(std::function<void(HWND)> look)
{
    return on(sheetTitle, std::move(look));
}

}  // namespace sheetsteps
