#include "platform/shell/input_filter.h"

#include "platform/shell/gesture.h"
#include "platform/shell/soft_key_bar.h"
#include "platform/shell/window_class.h"

#include <windowsx.h>

namespace {

// The input filter's program-wide state: its hook, and the window whose right
// press came as a left one, so that its release does too.
HHOOK inputHook = nullptr;
HWND rightPressWindow = nullptr;

// The point where the context-menu key acts in a window: the selected row of
// a list box, or the caret; false when the window has neither.
bool focusPoint(HWND window, POINT& point)
{
    if (hasClass(window, L"ListBox")) {
        LRESULT row = SendMessageW(window, LB_GETCURSEL, 0, 0);
        RECT rect;
        if (row == LB_ERR || SendMessageW(window, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect)) == LB_ERR)
            return false;
        point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        return true;
    }
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetCurrentThreadId(), &thread) || thread.hwndCaret != window)
        return false;
    point = {(thread.rcCaret.left + thread.rcCaret.right) / 2, (thread.rcCaret.top + thread.rcCaret.bottom) / 2};
    return true;
}

bool inMenu()
{
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    return GetGUIThreadInfo(GetCurrentThreadId(), &thread) && (thread.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE));
}

void toNothing(MSG& msg)
{
    msg.message = WM_NULL;
    msg.wParam = 0;
    msg.lParam = 0;
}

// A right press on a window that takes taps becomes a left press there, which
// the window's tap-and-hold code answers with its menu at once.
void turnIntoContextPress(MSG& msg, POINT point)
{
    msg.message = WM_LBUTTONDOWN;
    msg.wParam = (msg.wParam & ~static_cast<WPARAM>(MK_RBUTTON)) | MK_LBUTTON;
    msg.lParam = MAKELPARAM(point.x, point.y);
    armContextPress(msg.hwnd, point);
}

void filterKey(MSG& msg, HWND bar)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (msg.wParam == VK_F1 || msg.wParam == VK_F2) {
        if (inMenu()) {
            EndMenu();
            toNothing(msg);
            return;
        }
        msg.lParam = 0;
        msg.wParam = msg.wParam == VK_F1 ? 0 : 1;
        msg.message = barPressKeyMessage;
        msg.hwnd = bar;
    } else if (msg.wParam == VK_APPS || (msg.wParam == VK_F10 && shift)) {
        POINT point;
        if (focusPoint(msg.hwnd, point)) {
            turnIntoContextPress(msg, point);
            PostMessageW(msg.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
        }
    }
}

void filterInput(MSG& msg)
{
    disarmContextPress();
    HWND bar = msg.hwnd ? softKeyBarOf(GetAncestor(msg.hwnd, GA_ROOT)) : nullptr;
    if (!bar || msg.hwnd == bar)
        return;

    switch (msg.message) {
    case WM_KEYDOWN: filterKey(msg, bar); return;
    case WM_RBUTTONDOWN:
        if (!hasClass(msg.hwnd, L"Button")) {
            rightPressWindow = msg.hwnd;
            turnIntoContextPress(msg, {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)});
        }
        return;
    case WM_RBUTTONUP:
        if (msg.hwnd == rightPressWindow) {
            rightPressWindow = nullptr;
            msg.message = WM_LBUTTONUP;
            msg.wParam &= ~static_cast<WPARAM>(MK_RBUTTON);
        }
        return;
    }
}

LRESULT CALLBACK inputHookProc(int code, WPARAM removal, LPARAM lParam)
{
    try {
        if (code == HC_ACTION && removal == PM_REMOVE)
            filterInput(*reinterpret_cast<MSG*>(lParam));
    } catch (...) {
    }
    return CallNextHookEx(inputHook, code, removal, lParam);
}

}  // namespace

bool filterThreadInput()
{
    if (!inputHook)
        inputHook = SetWindowsHookExW(WH_GETMESSAGE, inputHookProc, nullptr, GetCurrentThreadId());
    return inputHook != nullptr;
}
