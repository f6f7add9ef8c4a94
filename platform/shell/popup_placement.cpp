#include "platform/shell/popup_placement.h"

#include "platform/device_screen.h"
#include "platform/shell/message_boxes.h"
#include "platform/shell/popup_frames.h"
#include "platform/shell/window_class.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {

// The pop-up placement's program-wide state: the thread's hook, and the menu
// windows now shown, in the order they opened, so that a sub-menu knows the
// menu it opens beside (the one shown before it).
HHOOK popupHook = nullptr;
std::vector<HWND> openMenus;
const UINT_PTR menuSubclassId = 3;
const UINT_PTR dialogSubclassId = 4;

LRESULT CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);

// The frame a WINDOWPOS asks for: what it leaves out stays as it is.
RECT askedFrame(HWND window, const WINDOWPOS& pos)
{
    RECT frame;
    GetWindowRect(window, &frame);
    if (!(pos.flags & SWP_NOMOVE))
        OffsetRect(&frame, pos.x - frame.left, pos.y - frame.top);
    if (!(pos.flags & SWP_NOSIZE)) {
        frame.right = frame.left + pos.cx;
        frame.bottom = frame.top + pos.cy;
    }
    return frame;
}

// Changes the WINDOWPOS so that the window lands at `frame`'s position.
void moveTo(WINDOWPOS& pos, const RECT& frame, const RECT& asked)
{
    if (frame.left == asked.left && frame.top == asked.top)
        return;
    pos.x = frame.left;
    pos.y = frame.top;
    pos.flags &= ~static_cast<UINT>(SWP_NOMOVE);
}

HWND parentMenuOf(HWND menu)
{
    for (auto it = openMenus.rbegin(); it != openMenus.rend(); ++it) {
        if (*it != menu && IsWindowVisible(*it))
            return *it;
    }
    return nullptr;
}

void forgetMenu(HWND menu)
{
    openMenus.erase(std::remove(openMenus.begin(), openMenus.end(), menu), openMenus.end());
}

void onMenuPosChanging(HWND menu, WINDOWPOS& pos)
{
    bool showing = (pos.flags & SWP_SHOWWINDOW) || IsWindowVisible(menu);
    if (!showing || (pos.flags & SWP_HIDEWINDOW) || !deviceScreenWindow())
        return;
    RECT screen = deviceScreenRect();
    RECT asked = askedFrame(menu, pos);
    RECT placed = keptInside(asked, screen);
    if (HWND parent = parentMenuOf(menu)) {
        RECT parentFrame;
        GetWindowRect(parent, &parentFrame);
        placed = subMenuOnScreen(asked, parentFrame, screen);
    }
    moveTo(pos, placed, asked);
}

void onMenuPosChanged(HWND menu, const WINDOWPOS& pos)
{
    if (pos.flags & SWP_HIDEWINDOW) {
        forgetMenu(menu);
    } else if ((pos.flags & SWP_SHOWWINDOW) && std::find(openMenus.begin(), openMenus.end(), menu) == openMenus.end()) {
        openMenus.push_back(menu);
    }
}

LRESULT CALLBACK menuProc(HWND menu, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    try {
        switch (message) {
        case WM_WINDOWPOSCHANGING: onMenuPosChanging(menu, *reinterpret_cast<WINDOWPOS*>(lParam)); break;
        case WM_WINDOWPOSCHANGED: onMenuPosChanged(menu, *reinterpret_cast<const WINDOWPOS*>(lParam)); break;
        case WM_NCDESTROY:
            forgetMenu(menu);
            RemoveWindowSubclass(menu, menuProc, menuSubclassId);
            break;
        }
    } catch (...) {
    }
    return DefSubclassProc(menu, message, wParam, lParam);
}

// Centres a dialog the first time it is shown: the desktop centres a message
// box on the monitor, and a dialog stands where its template or its owner
// put it, both far from a small device screen. A message box wider than
// the screen is narrowed to it first.
void onDialogShowing(HWND dialog, WINDOWPOS& pos)
{
    if (deviceScreenWindow()) {
        const RECT asked = askedFrame(dialog, pos);
        RECT fitted = asked;
        if (fitMessageBox(dialog, deviceScreenRect(), fitted)) {
            pos.cx = fitted.right - fitted.left;
            pos.cy = fitted.bottom - fitted.top;
            pos.flags &= ~static_cast<UINT>(SWP_NOSIZE);
        }
        moveTo(pos, centredOn(fitted, deviceScreenRect()), asked);
    }
    RemoveWindowSubclass(dialog, dialogProc, dialogSubclassId);
}

LRESULT CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    try {
        if (message == WM_WINDOWPOSCHANGING && (reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW))
            onDialogShowing(dialog, *reinterpret_cast<WINDOWPOS*>(lParam));
        else if (message == WM_NCDESTROY)
            RemoveWindowSubclass(dialog, dialogProc, dialogSubclassId);
    } catch (...) {
    }
    return DefSubclassProc(dialog, message, wParam, lParam);
}

void onWindowMade(HWND window, const CREATESTRUCTW& create)
{
    if (create.style & WS_CHILD)
        return;
    if (hasClass(window, L"#32768"))
        SetWindowSubclass(window, menuProc, menuSubclassId, 0);
    else if (hasClass(window, L"#32770"))
        SetWindowSubclass(window, dialogProc, dialogSubclassId, 0);
}

LRESULT CALLBACK popupHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    try {
        if (code == HCBT_CREATEWND)
            onWindowMade(reinterpret_cast<HWND>(wParam), *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs);
    } catch (...) {
    }
    return CallNextHookEx(popupHook, code, wParam, lParam);
}

}  // namespace

bool keepPopupsOnScreen()
{
    if (!popupHook)
        popupHook = SetWindowsHookExW(WH_CBT, popupHookProc, nullptr, GetCurrentThreadId());
    return popupHook != nullptr;
}

void leaveDialogInPlace(HWND dialog)
{
    RemoveWindowSubclass(dialog, dialogProc, dialogSubclassId);
}
