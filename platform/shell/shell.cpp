// The shell's set-up for the program's thread: the window-creation hook that
// makes CW_USEDEFAULT windows the device screen, the input hook that turns the
// soft keys and right presses into the device's paths, and the activation and
// dialog helpers (see aygshell.h).

#include "platform/shell/aygshell.h"
#include "platform/shell/shell_internal.h"

#include "platform/device_screen.h"

#include <algorithm>
#include <vector>

namespace {

// The shell's program-wide state: the thread's hooks and the full-screen
// windows placed by the creation hook, oldest first.
HHOOK creationHook = nullptr;
HHOOK inputHook = nullptr;
HHOOK createdHook = nullptr;

// The device's list boxes write in its small system font; a desktop list box
// would use the large "System" font, in which the rows' texts overlap.
HFONT deviceListFont = nullptr;
const int deviceListFontPoints = 9;
std::vector<HWND> screenWindows;
HWND rightPressWindow = nullptr;   // its right press came as a left one
bool quietFrameChange = false;     // the shell moves a frame the window has not seen yet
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
// and gives it a sizing frame; its place and size follow on WM_CREATE, before
// the window's own creation code measures it.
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
    quietFrameChange = true;
    SetWindowPos(window, nullptr, origin.x, origin.y, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    quietFrameChange = false;
}

LRESULT CALLBACK placementProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_WINDOWPOSCHANGED && quietFrameChange)
        return 0;
    if (message == WM_CREATE) {
        placeOnScreen(window);
        screenWindows.push_back(window);
        setDeviceScreenWindow(window);
        RemoveWindowSubclass(window, placementProc, placementSubclassId);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void markScreenWindow(HWND window, const CREATESTRUCTW& create)
{
    if (!isFullScreenKind(create))
        return;
    SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_CAPTION | WS_THICKFRAME);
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

LRESULT CALLBACK creationHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_CREATEWND)
        markScreenWindow(window, *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs);
    else if (code == HCBT_ACTIVATE && isScreenWindow(window))
        setDeviceScreenWindow(window);
    else if (code == HCBT_DESTROYWND)
        forgetScreenWindow(window);
    return CallNextHookEx(creationHook, code, wParam, lParam);
}

bool isButton(HWND window)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return lstrcmpiW(name, L"Button") == 0;
}

bool isListBox(HWND window)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return lstrcmpiW(name, L"ListBox") == 0;
}

// The point where the context-menu key acts in a window: the selected row of
// a list box, or the caret; false when the window has neither.
bool focusPoint(HWND window, POINT& point)
{
    if (isListBox(window)) {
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

void filterInput(MSG& msg)
{
    disarmContextPress();
    HWND bar = msg.hwnd ? softKeyBarOf(GetAncestor(msg.hwnd, GA_ROOT)) : nullptr;
    if (!bar || msg.hwnd == bar)
        return;

    bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (msg.message) {
    case WM_KEYDOWN:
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
        return;
    case WM_RBUTTONDOWN:
        if (!isButton(msg.hwnd)) {
            rightPressWindow = msg.hwnd;
            turnIntoContextPress(msg, {static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))});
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
    if (code == HC_ACTION && removal == PM_REMOVE)
        filterInput(*reinterpret_cast<MSG*>(lParam));
    return CallNextHookEx(inputHook, code, removal, lParam);
}

} // namespace

bool inQuietFrameChange()
{
    return quietFrameChange;
}

void setQuietFrameChange(bool quiet)
{
    quietFrameChange = quiet;
}

int shellScaleY(int units)
{
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return (units * dpi + 48) / 96;
}

// A list box of one of the program's windows (not of a dialog, whose
// template names its own font) gets the device's list font once created.
LRESULT CALLBACK createdHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT& call = *reinterpret_cast<CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call.message == WM_CREATE && call.lResult == 0 && isListBox(call.hwnd)) {
        wchar_t parentClass[16] = {};
        GetClassNameW(GetParent(call.hwnd), parentClass, 16);
        if (lstrcmpW(parentClass, L"#32770") != 0) {
            if (!deviceListFont) {
                LOGFONTW font = {};
                font.lfHeight = -shellScaleY(deviceListFontPoints * 96 / 72);
                font.lfCharSet = SHIFTJIS_CHARSET;
                lstrcpyW(font.lfFaceName, L"MS UI Gothic");
                deviceListFont = CreateFontIndirectW(&font);
            }
            SendMessageW(call.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(deviceListFont), FALSE);
        }
    }
    return CallNextHookEx(createdHook, code, wParam, lParam);
}

void startShell()
{
    if (inputHook)
        return;
    registerSoftKeyBarClass();
    DWORD thread = GetCurrentThreadId();
    creationHook = SetWindowsHookExW(WH_CBT, creationHookProc, nullptr, thread);
    inputHook = SetWindowsHookExW(WH_GETMESSAGE, inputHookProc, nullptr, thread);
    createdHook = SetWindowsHookExW(WH_CALLWNDPROCRET, createdHookProc, nullptr, thread);
}

BOOL SHInitExtraControls()
{
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_DATE_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_TAB_CLASSES;
    BOOL loaded = InitCommonControlsEx(&controls);
    startShell();
    return loaded && inputHook && creationHook;
}

BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM, SHACTIVATEINFO* info, DWORD)
{
    if (!info)
        return FALSE;
    bool active = LOWORD(wParam) != WA_INACTIVE;
    info->fActive = active ? 1 : 0;
    if (!active) {
        HWND focus = GetFocus();
        if (focus && (focus == window || IsChild(window, focus)))
            info->hwndLastFocus = focus;
    } else if (!HIWORD(wParam)) {
        HWND last = info->hwndLastFocus;
        SetFocus(last && IsWindow(last) && (last == window || IsChild(window, last)) ? last : window);
    }
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND, WPARAM, LPARAM, SHACTIVATEINFO* info)
{
    return info ? TRUE : FALSE;
}

BOOL SHInitDialog(SHINITDLGINFO* info)
{
    if (!info || !IsWindow(info->hDlg))
        return FALSE;
    const DWORD fullScreen = SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG | SHIDIF_FULLSCREENNOMENUBAR;
    if ((info->dwMask & SHIDIM_FLAGS) && (info->dwFlags & fullScreen)) {
        RECT screen = deviceScreenRect();
        SetWindowPos(info->hDlg, nullptr, screen.left, screen.top, screen.right - screen.left,
                     screen.bottom - screen.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}
