#include "platform/shell/screen_windows.h"

#include "platform/device_screen.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {

// The screen windows' program-wide state: the thread's creation hook, the
// full-screen windows it placed (oldest first), and whether the shell is
// changing a frame the window procedure is not to hear of.
HHOOK creationHook = nullptr;
std::vector<HWND> screenWindows;
bool quietFrameChange = false;
const UINT_PTR placementSubclassId = 2;

bool isScreenWindow(HWND window)
{
    return std::find(screenWindows.begin(), screenWindows.end(), window) != screenWindows.end();
}

// The placed window that should be the device screen once `leaving` is gone:
// the newest one still shown, else the newest one.
HWND successorOf(HWND leaving)
{
    HWND fallback = nullptr;
    for (auto it = screenWindows.rbegin(); it != screenWindows.rend(); ++it) {
        if (*it == leaving || !IsWindow(*it))
            continue;
        if (IsWindowVisible(*it))
            return *it;
        if (!fallback)
            fallback = *it;
    }
    return fallback;
}

// An overlapped top-level window without an owner is one of the program's
// full-screen windows, which ask for the default place and size. The desktop
// has already turned CW_USEDEFAULT into its own cascade when the creation hook
// runs, and takes no new size from the hook, so the hook only marks the window
// and gives it its frame and styles; its place and size follow on WM_CREATE,
// before the window's own creation code measures it.
bool isFullScreenKind(const CREATESTRUCTW& create)
{
    return !(create.style & (WS_CHILD | WS_POPUP)) && !create.hwndParent &&
           !(create.dwExStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE));
}

// The client area on the device screen, over the current full-screen window
// when there is one.
void placeOnScreen(HWND window)
{
    POINT origin = {0, 0};
    SIZE screen = deviceScreenSize();
    if (HWND current = deviceScreenWindow(); current && current != window) {
        RECT frame;
        GetWindowRect(current, &frame);
        origin = {frame.left, frame.top};
    } else {
        RECT work;
        if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
            origin = {work.left, work.top};
    }
    RECT frame = {0, 0, screen.cx, screen.cy};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    setFrameQuietly(window, origin.x, origin.y, frame.right - frame.left, frame.bottom - frame.top,
                    SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK placementProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    try {
        if (message == WM_WINDOWPOSCHANGED && quietFrameChange)
            return 0;
        if (message == WM_CREATE) {
            placeOnScreen(window);
            setDeviceScreenWindow(window);
            screenWindows.push_back(window);
            RemoveWindowSubclass(window, placementProc, placementSubclassId);
        }
    } catch (...) {
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// On the device, a window never paints over its children: a full-screen
// window clips them, so that its own painting (which may fill all of it)
// leaves them alone and they do not flicker.
const LONG_PTR screenWindowStyles = WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;

void markScreenWindow(HWND window, const CREATESTRUCTW& create)
{
    if (!isFullScreenKind(create))
        return;
    SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | screenWindowStyles);
    SetWindowSubclass(window, placementProc, placementSubclassId, 0);
}

void forgetScreenWindow(HWND window)
{
    if (!isScreenWindow(window))
        return;
    if (deviceScreenWindow() == window)
        setDeviceScreenWindow(successorOf(window));
    screenWindows.erase(std::remove(screenWindows.begin(), screenWindows.end(), window), screenWindows.end());
}

void onCreationHook(int code, HWND window, LPARAM lParam)
{
    if (code == HCBT_CREATEWND)
        markScreenWindow(window, *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs);
    else if (code == HCBT_ACTIVATE && isScreenWindow(window))
        setDeviceScreenWindow(window);
    else if (code == HCBT_DESTROYWND)
        forgetScreenWindow(window);
}

LRESULT CALLBACK creationHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    try {
        onCreationHook(code, reinterpret_cast<HWND>(wParam), lParam);
    } catch (...) {
    }
    return CallNextHookEx(creationHook, code, wParam, lParam);
}

}  // namespace

bool watchScreenWindows()
{
    if (!creationHook)
        creationHook = SetWindowsHookExW(WH_CBT, creationHookProc, nullptr, GetCurrentThreadId());
    return creationHook != nullptr;
}

void setFrameQuietly(HWND window, int x, int y, int width, int height, UINT flags)
{
    bool wasQuiet = quietFrameChange;
    quietFrameChange = true;
    SetWindowPos(window, nullptr, x, y, width, height, flags);
    quietFrameChange = wasQuiet;
}

bool inQuietFrameChange()
{
    return quietFrameChange;
}
