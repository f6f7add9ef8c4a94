// Tap-and-hold: the left button held still for half a second.

#include "platform/shell/gesture.h"

#include "platform/shell/aygshell.h"
#include "platform/shell/shell_testing.h"

#include <windowsx.h>

#include <cstdlib>
#include <optional>

namespace {

const DWORD holdTime = 500;

// The gesture's program-wide state: a right press waiting for its call, and
// the answer a test gave for the next call.
HWND contextPressWindow = nullptr;
POINT contextPressPoint = {};
std::optional<DWORD> testAnswer;

bool endsHold(const MSG& msg, HWND window, POINT down)
{
    switch (msg.message) {
    case WM_MOUSEMOVE: {
        POINT point = {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        if (msg.hwnd != window)
            MapWindowPoints(msg.hwnd, window, &point, 1);
        return std::abs(point.x - down.x) > GetSystemMetrics(SM_CXDRAG) ||
               std::abs(point.y - down.y) > GetSystemMetrics(SM_CYDRAG);
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CANCELMODE:
    case WM_QUIT: return true;
    }
    return false;
}

bool isInput(UINT message)
{
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_KEYFIRST && message <= WM_KEYLAST);
}

// The modal loop while the button is down. The message that ends the hold
// stays in the queue, so the window still sees its button going up.
DWORD waitForHold(HWND window, POINT down)
{
    bool tookCapture = GetCapture() != window;
    if (tookCapture)
        SetCapture(window);
    DWORD start = GetTickCount();
    DWORD answer = GN_CONTEXTMENU;
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= holdTime)
            break;
        if (GetCapture() != window) {
            answer = 0;
            break;
        }
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, holdTime - elapsed, QS_ALLINPUT);
            continue;
        }
        if (endsHold(msg, window, down)) {
            answer = 0;
            break;
        }
        PeekMessageW(&msg, msg.hwnd, msg.message, msg.message, PM_REMOVE);
        // Small moves of the held stylus are swallowed; the rest goes on.
        if (!isInput(msg.message)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (tookCapture && GetCapture() == window)
        ReleaseCapture();
    return answer;
}

void notifyHold(const SHRGINFO& info)
{
    HWND target = (info.dwFlags & SHRG_NOTIFYPARENT) ? GetParent(info.hwndClient) : info.hwndClient;
    if (!target)
        return;
    NMRGINFO note = {};
    note.hdr.hwndFrom = info.hwndClient;
    note.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(info.hwndClient));
    note.hdr.code = GN_CONTEXTMENU;
    note.ptAction = info.ptDown;
    ClientToScreen(info.hwndClient, &note.ptAction);
    SendMessageW(target, WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
}

}  // namespace

void armContextPress(HWND window, POINT point)
{
    contextPressWindow = window;
    contextPressPoint = point;
}

void disarmContextPress()
{
    contextPressWindow = nullptr;
}

void answerNextGesture(DWORD answer)
{
    testAnswer = answer;
}

DWORD SHRecognizeGesture(SHRGINFO* info)
{
    if (!info || !IsWindow(info->hwndClient))
        return 0;
    DWORD answer;
    if (testAnswer) {
        answer = *testAnswer;
        testAnswer.reset();
    } else if (contextPressWindow == info->hwndClient && contextPressPoint.x == info->ptDown.x &&
               contextPressPoint.y == info->ptDown.y) {
        disarmContextPress();
        answer = GN_CONTEXTMENU;
    } else {
        answer = waitForHold(info->hwndClient, info->ptDown);
    }
    if (answer == GN_CONTEXTMENU && !(info->dwFlags & SHRG_RETURNCMD))
        notifyHold(*info);
    return answer;
}
