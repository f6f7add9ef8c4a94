#include "dialogs/category_page.h"

#include "base/handles.h"
#include "dialogs/colour_picker.h"
#include "dialogs/colour_swatch.h"
#include "dialogs/sheet_state.h"
#include "render/scaling.h"
#include "res/resource.h"

#include <commctrl.h>

#include <cwchar>

namespace {

// Rows draw at most this many characters of a name.
const size_t longestDrawnName = 99;
// The patch at the left of each row, and where the name starts.
const int patchWidth = 30;
const int nameLeft = 33;

const wchar_t chooseMessage[] = L"色を変更するカテゴリを一覧から選んでください。";

// The patch of 未設定時の色.
ColourSwatch& defaultSwatch(SheetState& state)
{
    return state.swatches[IDC_DEFAULT_COLOUR_SWATCH];
}

HWND categoryList(HWND page)
{
    return GetDlgItem(page, IDC_CATEGORY_LIST);
}

// The rows are the working entries themselves; the list keeps no strings.
void fillList(HWND page, SheetState& state)
{
    HWND list = categoryList(page);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (CategoryColour& entry : state.categoryColours)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&entry));
}

void initialise(HWND page, SheetState& state)
{
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(page, GWLP_HINSTANCE));
    HWND list = CreateWindowExW(0, L"Listbox", L"",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_WANTKEYBOARDINPUT |
                                    LBS_OWNERDRAWFIXED | LBS_NOTIFY,
                                0, 0, scaleX(240), scaleY(180), page,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_CATEGORY_LIST)), instance, nullptr);
    // The rows write in the page's own font, which has the Japanese letters.
    SendMessageW(list, WM_SETFONT, SendMessageW(page, WM_GETFONT, 0, 0), FALSE);
    defaultSwatch(state).create(page, IDC_DEFAULT_COLOUR_SWATCH, IDC_CHANGE_DEFAULT_COLOUR);
    fillList(page, state);
    defaultSwatch(state).draw(state.settings.YoteiDefFg);
}

// Portrait: the button under the list; landscape: beside it. The list is
// never wider than the page, so that its scroll bar stays in view.
void layOut(HWND page, int width, int height)
{
    const bool portrait = height >= width;
    MoveWindow(GetDlgItem(page, IDC_CHANGE_CATEGORY), scaleX(portrait ? 100 : 250), scaleY(portrait ? 190 : 70),
               scaleX(40), scaleY(20), TRUE);
    const int listWidth = scaleX(240) < width ? scaleX(240) : width;
    MoveWindow(categoryList(page), 0, scaleY(20), listWidth, scaleY(portrait ? 160 : 140), TRUE);
}

void drawRow(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    const COLORREF text = GetTextColor(dc);
    const COLORREF background = GetBkColor(dc);
    COLORREF fill = background;
    if (item.itemState & ODS_SELECTED) {
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        fill = GetSysColor(COLOR_HIGHLIGHT);
    }
    {
        OwnedBrush brush(CreateSolidBrush(fill));
        FillRect(dc, &item.rcItem, brush);
    }
    const auto* entry = reinterpret_cast<const CategoryColour*>(item.itemData);
    if (item.itemID != static_cast<UINT>(-1) && entry) {
        // A pixel of the row's own background above and below keeps the
        // patches of neighbouring rows apart.
        RECT patch = {0, item.rcItem.top + scaleY(1), scaleX(patchWidth), item.rcItem.bottom - scaleY(1)};
        OwnedBrush brush(CreateSolidBrush(entry->colour));
        FillRect(dc, &patch, brush);
        wchar_t name[longestDrawnName + 1] = {};
        const std::wstring& full = entry->name.value_or(std::wstring());
        std::wmemcpy(name, full.c_str(), full.size() < longestDrawnName ? full.size() : longestDrawnName);
        RECT clip = {scaleX(nameLeft), item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
        const int mode = SetBkMode(dc, TRANSPARENT);
        ExtTextOutW(dc, scaleX(nameLeft), item.rcItem.top, ETO_CLIPPED, &clip, name,
                    static_cast<UINT>(std::wcslen(name)), nullptr);
        SetBkMode(dc, mode);
    }
    SetTextColor(dc, text);
    SetBkColor(dc, background);
}

// "変更" under the list: the picker on the selected category; with none
// selected the user is told to choose one first.
void changeCategory(HWND page, SheetState& state)
{
    const LRESULT selected = SendMessageW(categoryList(page), LB_GETCURSEL, 0, 0);
    if (selected < 0 || static_cast<size_t>(selected) >= state.categoryColours.size()) {
        MessageBoxW(GetParent(page), chooseMessage, L"カテゴリ色", MB_OK | MB_ICONINFORMATION);
        return;
    }
    pickColour(page, &state.categoryColours[static_cast<size_t>(selected)].colour);
    fillList(page, state);
    InvalidateRect(page, nullptr, FALSE);
    UpdateWindow(page);
}

void changeDefault(HWND page, SheetState& state)
{
    pickColour(page, &state.settings.YoteiDefFg);
    defaultSwatch(state).draw(state.settings.YoteiDefFg);
    InvalidateRect(page, nullptr, FALSE);
    UpdateWindow(page);
}

INT_PTR categoryPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The layout and the rows need nothing of the sheet's state.
    switch (message) {
    case WM_SIZE: layOut(page, LOWORD(lParam), HIWORD(lParam)); return FALSE;
    case WM_DRAWITEM:
        if (wParam != IDC_CATEGORY_LIST)
            return FALSE;
        drawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_VKEYTOITEM: SetWindowLongPtrW(page, DWLP_MSGRESULT, -1); return -1;
    }
    SheetState* state = message == WM_INITDIALOG ? keepSheetState(page, lParam) : sheetStateOf(page);
    if (!state)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: initialise(page, *state); return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(page, &paint);
        defaultSwatch(*state).show();
        EndPaint(page, &paint);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CHANGE_CATEGORY: changeCategory(page, *state); return TRUE;
        case IDC_CHANGE_DEFAULT_COLOUR: changeDefault(page, *state); return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
        // Every notification is answered 0: the -1 left by WM_VKEYTOITEM
        // would otherwise keep the sheet on this page. A picked colour is in
        // the working copy already.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case WM_DESTROY: defaultSwatch(*state).release(); return FALSE;
    }
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK categoryPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return categoryPageMessage(page, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}
