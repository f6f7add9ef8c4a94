// One font serves every list box that has it: made for the first, deleted
// when the last of them is destroyed, so that no font outlives its windows.

#include "platform/shell/list_font.h"

#include "base/dpi.h"
#include "base/handles.h"
#include "platform/shell/screen_resolution.h"
#include "platform/shell/window_class.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {

// The list font's program-wide state: the thread's creation hook, the font
// while a list box uses it, and those list boxes.
HHOOK listFontHook = nullptr;
HFONT listFont = nullptr;
std::vector<HWND> listFontUsers;

const int listFontPoints = 9;

// A list box of one of the program's windows; a dialog's template names its
// own font.
bool takesListFont(HWND window, HWND parent)
{
    return hasClass(window, L"ListBox") && !hasClass(parent, L"#32770");
}

HFONT makeListFont()
{
    LOGFONTW font = {};
    font.lfHeight = -pointsToPixels(listFontPoints, screenDpiY());
    font.lfCharSet = SHIFTJIS_CHARSET;
    lstrcpyW(font.lfFaceName, L"MS UI Gothic");
    return CreateFontIndirectW(&font);
}

void giveListFont(HWND list)
{
    if (!listFont)
        listFont = makeListFont();
    if (!listFont)
        return;
    listFontUsers.push_back(list);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(listFont), FALSE);
}

// After WM_NCDESTROY the list box draws nothing more.
void takeListFontBack(HWND list)
{
    auto user = std::find(listFontUsers.begin(), listFontUsers.end(), list);
    if (user == listFontUsers.end())
        return;
    listFontUsers.erase(user);
    if (listFontUsers.empty())
        replaceObject(listFont, HFONT{});
}

const UINT_PTR listFontSubclassId = 3;

// Each list box that takes the font carries this subclass from its creation
// to its destruction: it needs to see only those two messages. (A hook that
// saw every message sent on the thread would make each of them cost a trip
// through the hook chain.)
LRESULT CALLBACK listFontSubclass(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    try {
        if (message == WM_CREATE) {
            LRESULT result = DefSubclassProc(list, message, wParam, lParam);
            if (result == 0)
                giveListFont(list);
            return result;
        }
        if (message == WM_NCDESTROY) {
            takeListFontBack(list);
            RemoveWindowSubclass(list, listFontSubclass, listFontSubclassId);
        }
    } catch (...) {
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

LRESULT CALLBACK listFontHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    try {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_CREATEWND &&
            takesListFont(window, reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->hwndParent))
            SetWindowSubclass(window, listFontSubclass, listFontSubclassId, 0);
    } catch (...) {
    }
    return CallNextHookEx(listFontHook, code, wParam, lParam);
}

}  // namespace

bool giveListsTheDeviceFont()
{
    if (!listFontHook)
        listFontHook = SetWindowsHookExW(WH_CBT, listFontHookProc, nullptr, GetCurrentThreadId());
    return listFontHook != nullptr;
}
