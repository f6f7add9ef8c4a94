// One font serves every list box that has it: made for the first, deleted
// when the last of them is destroyed, so that no font outlives its windows.

#include "platform/shell/list_font.h"

#include "base/dpi.h"
#include "base/handles.h"
#include "platform/shell/screen_resolution.h"
#include "platform/shell/window_class.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// The list font's program-wide state: the thread's hook, the font while a
// list box uses it, and those list boxes.
HHOOK listFontHook = nullptr;
HFONT listFont = nullptr;
std::vector<HWND> listFontUsers;

const int listFontPoints = 9;

// A list box of one of the program's windows; a dialog's template names its
// own font.
bool takesListFont(HWND window)
{
    return hasClass(window, L"ListBox") && !hasClass(GetParent(window), L"#32770");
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

void onMessageDone(const CWPRETSTRUCT& call)
{
    if (call.message == WM_CREATE && call.lResult == 0 && takesListFont(call.hwnd))
        giveListFont(call.hwnd);
    else if (call.message == WM_NCDESTROY && !listFontUsers.empty())
        takeListFontBack(call.hwnd);
}

LRESULT CALLBACK listFontHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    try {
        if (code == HC_ACTION)
            onMessageDone(*reinterpret_cast<const CWPRETSTRUCT*>(lParam));
    } catch (...) {
    }
    return CallNextHookEx(listFontHook, code, wParam, lParam);
}

} // namespace

bool giveListsTheDeviceFont()
{
    if (!listFontHook)
        listFontHook = SetWindowsHookExW(WH_CALLWNDPROCRET, listFontHookProc, nullptr, GetCurrentThreadId());
    return listFontHook != nullptr;
}
