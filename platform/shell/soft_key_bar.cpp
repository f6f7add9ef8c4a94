// The soft-key bar: a pop-up window owned by its parent, laid over a strip
// that the parent's frame keeps free under the client area (see aygshell.h).

#include "platform/shell/soft_key_bar.h"

#include "base/dpi.h"
#include "base/handles.h"
#include "platform/device_screen.h"
#include "platform/shell/screen_resolution.h"
#include "platform/shell/screen_windows.h"

#include <windowsx.h>

#include <string>

namespace {

// The same text names the window class and the property on the parent window that holds the bar's
// handle. softKeyBarOf finds a bar through that property.
const wchar_t barClassName[] = L"MirovelSoftKeyBar";
const wchar_t barProperty[] = L"MirovelSoftKeyBar";
const UINT_PTR frameSubclassId = 1;
const UINT_PTR stateTimerId = 1;
const UINT stateCheckInterval = 200;

// Posted to a bar when the program's windows may have been laid over it or
// taken away from it (see stripCovered).
const UINT barRecheckMessage = WM_USER + 501;

// The thread's hook that hears of activations and windows going away, and
// has the bars look again whether they are covered.
HHOOK activationHook = nullptr;

// The device's bar is 26 layout units high.
const int barHeightUnits = 26;
const int labelPoints = 9;

struct SoftKeyBar {
    HWND window = nullptr;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    bool ownsMenu = false;
    bool hidden = false;
    bool ownBackground = false;
    COLORREF background = 0;
    std::wstring relabelled[2];
    bool isRelabelled[2] = {false, false};
    int heldKey = -1;       // key under the stylus while it is down
    bool tracking = false;  // a key's pop-up is open
    // What the last painting showed, compared by the timer with the menu's present state.
    bool paintedEnabled[2] = {true, true};
};

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it.
SoftKeyBar* barState(HWND bar)
{
    return reinterpret_cast<SoftKeyBar*>(GetWindowLongPtrW(bar, GWLP_USERDATA));
}

// The bar's frame message, posted to the parent when the bar goes away so that
// a surviving parent gives the strip back to its client area.
UINT barGoneMessage()
{
    // The system returns the same number for the same string, so the bar that posts and the frame
    // that receives agree without sharing a variable.
    return RegisterWindowMessageW(L"MirovelSoftKeyBarGone");
}

// Limits the menu to the bar's two keys: a count of 5 gives 2, while an invalid menu's -1 or a
// missing menu gives 0. The other key helpers rely on this for their range checks.
int keyCount(const SoftKeyBar& bar)
{
    if (!bar.menu)
        return 0;
    int count = GetMenuItemCount(bar.menu);
    return count < 0 ? 0 : (count > 2 ? 2 : count);
}

// A key that does not exist counts as disabled, so callers may pass -1 or a key beyond the menu's
// items.
bool keyEnabled(const SoftKeyBar& bar, int key)
{
    if (key < 0 || key >= keyCount(bar))
        return false;
    UINT state = GetMenuState(bar.menu, key, MF_BYPOSITION);
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

HMENU keyPopup(const SoftKeyBar& bar, int key)
{
    return key >= 0 && key < keyCount(bar) ? GetSubMenu(bar.menu, key) : nullptr;
}

// Gives -1 for a pop-up item as well as for a missing key; pressKey asks only after it has found
// no pop-up.
UINT keyCommand(const SoftKeyBar& bar, int key)
{
    return key >= 0 && key < keyCount(bar) ? GetMenuItemID(bar.menu, key) : static_cast<UINT>(-1);
}

std::wstring keyLabel(const SoftKeyBar& bar, int key)
{
    if (key < 0 || key >= keyCount(bar))
        return {};
    // A label set through TB_SETBUTTONINFOW wins over the menu's text, which itself stays
    // unchanged.
    if (bar.isRelabelled[key])
        return bar.relabelled[key];
    wchar_t text[100] = {};
    GetMenuStringW(bar.menu, key, text, 100, MF_BYPOSITION);
    return text;
}

// The identifier of a key's item; a pop-up item's is the one its menu gives it.
UINT keyIdentifier(const SoftKeyBar& bar, int key)
{
    // GetMenuItemID would answer -1 for an item with a sub-menu, so the identifier is read from
    // the item's own record.
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID;
    return GetMenuItemInfoW(bar.menu, key, TRUE, &item) ? item.wID : static_cast<UINT>(-1);
}

// The key whose item has this identifier, or -1.
int keyOfCommand(const SoftKeyBar& bar, UINT command)
{
    // If both items carry the same identifier, the left key is found.
    for (int key = 0; key < keyCount(bar); ++key) {
        if (keyIdentifier(bar, key) == command)
            return key;
    }
    return -1;
}

// Splits the client area in half, the right key taking the odd pixel: a width of 241 gives 0 to
// 120 and 120 to 241.
RECT keyRect(HWND bar, int key)
{
    RECT client;
    GetClientRect(bar, &client);
    int middle = (client.left + client.right) / 2;
    if (key == 0)
        client.right = middle;
    else
        client.left = middle;
    return client;
}

int keyAt(HWND bar, POINT point)
{
    for (int key = 0; key < 2; ++key) {
        RECT rect = keyRect(bar, key);
        // PtInRect leaves out the right and bottom edges, so a point on the middle line belongs to
        // the right key only.
        if (PtInRect(&rect, point))
            return key;
    }
    return -1;
}

// The strip under the parent's client area, on the screen.
RECT stripOf(const SoftKeyBar& bar)
{
    RECT client;
    GetClientRect(bar.parent, &client);
    MapWindowPoints(bar.parent, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return {client.left, client.bottom, client.right, client.bottom + scaleToScreenY(barHeightUnits)};
}

// True when another window of the program lies above the bar and covers all
// of its strip, as a full-screen dialog or a second full-screen window does.
// The bar is then hidden, as the window over it would hide it: a desktop's
// window manager stacks the windows it manages (such a dialog) among
// themselves, and the window system only ever raises the bar, an unmanaged
// pop-up, above them, never lowers it under them. Pop-ups such as menus,
// other bars and tool windows cover nothing, nor does the parent, whose
// frame holds the strip.
bool stripCovered(const SoftKeyBar& bar, const RECT& strip)
{
    DWORD thread = GetWindowThreadProcessId(bar.window, nullptr);
    for (HWND above = GetWindow(bar.window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        if (above == bar.parent || GetWindowThreadProcessId(above, nullptr) != thread || !IsWindowVisible(above) ||
            (GetWindowLongPtrW(above, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
            continue;
        RECT frame, common;
        GetWindowRect(above, &frame);
        if (IntersectRect(&common, &frame, &strip) && EqualRect(&common, &strip))
            return true;
    }
    return false;
}

bool barShown(const SoftKeyBar& bar, const RECT& strip)
{
    return !bar.hidden && IsWindowVisible(bar.parent) && !IsIconic(bar.parent) && !stripCovered(bar, strip);
}

// True when `window` lies above `other` in the window stack.
bool isAbove(HWND window, HWND other)
{
    for (HWND above = GetWindow(other, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        if (above == window)
            return true;
    }
    return false;
}

// Keeps the bar over the strip under the parent's client area, shown exactly
// while the parent is shown, not minimised and not covered. A bar that was
// hidden may have stayed behind when its parent came to the front; it comes
// back just above the parent, under whatever lies over the parent.
void placeBar(const SoftKeyBar& bar)
{
    RECT strip = stripOf(bar);
    bool shown = barShown(bar, strip);
    UINT flags = SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    HWND after = nullptr;
    if (shown && isAbove(bar.parent, bar.window)) {
        after = GetWindow(bar.parent, GW_HWNDPREV);
        if (!after)
            after = HWND_TOP;
    } else {
        flags |= SWP_NOZORDER;
    }
    SetWindowPos(bar.window, after, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top, flags);
}

// Shows or hides the bar when whether it is covered has changed.
void recheckBar(const SoftKeyBar& bar)
{
    if (barShown(bar, stripOf(bar)) != (IsWindowVisible(bar.window) != FALSE))
        placeBar(bar);
}

// Common end of a tap and of the soft-key message from the input hook. A pop-up item opens its
// menu, and a plain item posts its command to the parent.
void pressKey(SoftKeyBar& bar, int key)
{
    if (bar.tracking || !keyEnabled(bar, key))
        return;
    if (HMENU popup = keyPopup(bar, key)) {
        RECT keyArea = keyRect(bar.window, key);
        MapWindowPoints(bar.window, nullptr, reinterpret_cast<POINT*>(&keyArea), 2);
        // The pop-up stands on the bar, at the key's outer edge.
        UINT align = key == 0 ? TPM_LEFTALIGN : TPM_RIGHTALIGN;
        int x = key == 0 ? keyArea.left : keyArea.right;
        // TrackPopupMenuEx runs its own message loop until the menu closes, and the bar still
        // receives messages meanwhile. The flag turns away a second press during that time.
        bar.tracking = true;
        // Aligned by its bottom, the menu grows upwards from the key's top. Without TPM_RETURNCMD,
        // the choice reaches the parent as WM_COMMAND, just as a plain key's does.
        TrackPopupMenuEx(popup, align | TPM_BOTTOMALIGN, x, keyArea.top, bar.parent, nullptr);
        bar.tracking = false;
    } else {
        // The high word of 0 marks the command as coming from a menu.
        PostMessageW(bar.parent, WM_COMMAND, MAKEWPARAM(keyCommand(bar, key), 0), 0);
    }
}

void paintBar(HDC dc, const SoftKeyBar& bar, const RECT& area)
{
    {
        OwnedBrush fill(bar.ownBackground ? CreateSolidBrush(bar.background) : nullptr);
        FillRect(dc, &area, fill ? fill.get() : GetSysColorBrush(COLOR_BTNFACE));
    }
    RECT top = area;
    top.bottom = top.top + 1;
    FillRect(dc, &top, GetSysColorBrush(COLOR_BTNSHADOW));

    OwnedFont font(CreateFontW(-pointsToPixels(labelPoints, GetDeviceCaps(dc, LOGPIXELSY)), 0, 0, 0, FW_NORMAL, FALSE,
                               FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH, L"MS UI Gothic"));
    SelectGuard selectFont(dc, font);
    TextColourGuard keepColour(dc, GetSysColor(COLOR_BTNTEXT));
    int oldMode = SetBkMode(dc, TRANSPARENT);

    int count = keyCount(bar);
    for (int key = 0; key < count; ++key) {
        RECT rect = keyRect(bar.window, key);
        rect.top += 1;
        if (key == bar.heldKey)
            DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT);
        SetTextColor(dc, GetSysColor(keyEnabled(bar, key) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        std::wstring label = keyLabel(bar, key);
        DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &rect,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_HIDEPREFIX | DT_END_ELLIPSIS | DT_NOCLIP);
    }
    if (count == 2) {
        // A short divider between the keys, as on the device.
        int middle = (area.left + area.right) / 2;
        int inset = (area.bottom - area.top) / 4;
        RECT divider = {middle, area.top + inset, middle + 1, area.bottom - inset};
        FillRect(dc, &divider, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    SetBkMode(dc, oldMode);
}

// Repaints when a key was greyed or enabled since the last painting: the
// program changes the menu and calls DrawMenuBar, which on the desktop only
// redraws a window's own menu.
void checkKeyStates(SoftKeyBar& bar)
{
    // One difference is enough, since the whole bar is repainted. onBarPaint then records the new
    // states, which ends the repainting.
    for (int key = 0; key < 2; ++key) {
        if (keyEnabled(bar, key) != bar.paintedEnabled[key]) {
            InvalidateRect(bar.window, nullptr, TRUE);
            return;
        }
    }
}

LRESULT relabelKey(SoftKeyBar& bar, WPARAM wParam, const TBBUTTONINFOW* info)
{
    if (!info)
        return -1;
    int key = (info->dwMask & TBIF_BYINDEX)
                  ? (wParam < 2 && wParam < static_cast<WPARAM>(keyCount(bar)) ? static_cast<int>(wParam) : -1)
                  : keyOfCommand(bar, static_cast<UINT>(wParam));
    if (key < 0)
        return -1;
    if ((info->dwMask & TBIF_TEXT) && info->pszText) {
        bar.relabelled[key] = info->pszText;
        bar.isRelabelled[key] = true;
        InvalidateRect(bar.window, nullptr, TRUE);
    }
    return key;
}

LRESULT readKey(const SoftKeyBar& bar, WPARAM wParam, TBBUTTONINFOW* info)
{
    if (!info)
        return -1;
    int key = (info->dwMask & TBIF_BYINDEX)
                  ? (wParam < static_cast<WPARAM>(keyCount(bar)) ? static_cast<int>(wParam) : -1)
                  : keyOfCommand(bar, static_cast<UINT>(wParam));
    if (key < 0)
        return -1;
    if (info->dwMask & TBIF_COMMAND)
        info->idCommand = static_cast<int>(keyIdentifier(bar, key));
    if (info->dwMask & TBIF_STATE)
        info->fsState = keyEnabled(bar, key) ? TBSTATE_ENABLED : 0;
    if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
        std::wstring label = keyLabel(bar, key);
        lstrcpynW(info->pszText, label.c_str(), info->cchText);
    }
    return key;
}

HMENU keyMenu(const SoftKeyBar& bar, LPARAM key)
{
    // The values 0 and 1 are taken as key positions, anything else as an identifier. An item whose
    // identifier is 0 or 1 is thus not looked up by it.
    int position = key == 0 || key == 1 ? static_cast<int>(key) : keyOfCommand(bar, static_cast<UINT>(key));
    return keyPopup(bar, position);
}

// BeginPaint and EndPaint around the bar's painting, whatever happens in it.
class BarPaint {
public:
    explicit BarPaint(HWND bar) : window_(bar), dc_(BeginPaint(bar, &paint_)) {}
    ~BarPaint() { EndPaint(window_, &paint_); }
    BarPaint(const BarPaint&) = delete;
    BarPaint& operator=(const BarPaint&) = delete;

    HDC get() const { return dc_; }

private:
    HWND window_;
    // Must stay declared before dc_. Members are initialised in this order, and BeginPaint fills
    // this structure while dc_ is being initialised.
    PAINTSTRUCT paint_ = {};
    HDC dc_;
};

void onBarPaint(SoftKeyBar& bar)
{
    // BeginPaint also validates the window's update region; without it the system would keep
    // sending WM_PAINT.
    BarPaint paint(bar.window);
    RECT area;
    GetClientRect(bar.window, &area);
    paintBar(paint.get(), bar, area);
    for (int key = 0; key < 2; ++key)
        bar.paintedEnabled[key] = keyEnabled(bar, key);
}

// Holds an enabled key down without acting yet. A tap on a greyed key or outside the keys leaves
// none held.
void onBarButtonDown(SoftKeyBar& bar, POINT point)
{
    bar.heldKey = keyAt(bar.window, point);
    if (bar.heldKey >= 0 && keyEnabled(bar, bar.heldKey)) {
        // With the capture, the release reaches the bar even when the stylus has left it.
        SetCapture(bar.window);
        InvalidateRect(bar.window, nullptr, TRUE);
    } else {
        bar.heldKey = -1;
    }
}

void onBarButtonUp(SoftKeyBar& bar, POINT point)
{
    // Saved first, because ReleaseCapture sends WM_CAPTURECHANGED at once, and that handler resets
    // heldKey.
    int key = bar.heldKey;
    bar.heldKey = -1;
    if (GetCapture() == bar.window)
        ReleaseCapture();
    InvalidateRect(bar.window, nullptr, TRUE);
    // Sliding off the key before lifting cancels the press.
    if (key >= 0 && keyAt(bar.window, point) == key)
        pressKey(bar, key);
}

void onBarDestroy(SoftKeyBar& bar)
{
    KillTimer(bar.window, stateTimerId);
    // The parent may already be gone or have dropped its property; its strip is given back only
    // while it still names this bar.
    if (IsWindow(bar.parent) && GetPropW(bar.parent, barProperty) == bar.window) {
        // Removed before the message is posted, since the frame gives the strip back only when it
        // finds no bar.
        RemovePropW(bar.parent, barProperty);
        setDeviceScreenStrip(bar.parent, 0);
        PostMessageW(bar.parent, barGoneMessage(), 0, 0);
    }
    if (bar.ownsMenu && bar.menu)
        DestroyMenu(bar.menu);
}

LRESULT onBarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* bar = static_cast<SoftKeyBar*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        bar->window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bar));
    }
    SoftKeyBar* bar = barState(window);
    if (!bar)
        return DefWindowProcW(window, message, wParam, lParam);

    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT: onBarPaint(*bar); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONDOWN: onBarButtonDown(*bar, point); return 0;
    case WM_LBUTTONUP: onBarButtonUp(*bar, point); return 0;
    case WM_CAPTURECHANGED:
        bar->heldKey = -1;
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_TIMER:
        checkKeyStates(*bar);
        recheckBar(*bar);
        return 0;
    case barRecheckMessage: recheckBar(*bar); return 0;
    case barPressKeyMessage: pressKey(*bar, static_cast<int>(wParam)); return 0;
    case SHCMBM_GETSUBMENU: return reinterpret_cast<LRESULT>(keyMenu(*bar, lParam));
    case SHCMBM_GETMENU: return reinterpret_cast<LRESULT>(bar->menu);
    case TB_SETBUTTONINFOW: return relabelKey(*bar, wParam, reinterpret_cast<const TBBUTTONINFOW*>(lParam));
    case TB_GETBUTTONINFOW: return readKey(*bar, wParam, reinterpret_cast<TBBUTTONINFOW*>(lParam));
    case WM_DESTROY: onBarDestroy(*bar); return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete bar;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK barProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An exception must not leave a window procedure, since its caller is the system.
    try {
        return onBarMessage(window, message, wParam, lParam);
    } catch (...) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The parent's side: the strip kept free under the client area, and the bar
// following the frame.
LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);

LRESULT onFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCALCSIZE) {
        LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        int strip = 0;
        if (HWND bar = softKeyBarOf(window); bar && !barState(bar)->hidden)
            strip = scaleToScreenY(barHeightUnits);
        RECT& client =
            wParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : *reinterpret_cast<RECT*>(lParam);
        client.bottom = client.bottom - strip > client.top ? client.bottom - strip : client.top;
        return result;
    }
    if (message == WM_WINDOWPOSCHANGED) {
        LRESULT result = inQuietFrameChange() ? 0 : DefSubclassProc(window, message, wParam, lParam);
        if (HWND bar = softKeyBarOf(window))
            placeBar(*barState(bar));
        return result;
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, frameProc, frameSubclassId);
        RemovePropW(window, barProperty);
        setDeviceScreenStrip(window, 0);
    } else if (message == barGoneMessage() && !softKeyBarOf(window)) {
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    try {
        return onFrameMessage(window, message, wParam, lParam);
    } catch (...) {
        return DefSubclassProc(window, message, wParam, lParam);
    }
}

// Only a menu loaded from a resource is owned by the bar; one handed over as a handle stays the
// caller's. Null is expected for an empty bar and means failure for the others.
HMENU barMenu(const SHMENUBARINFO& info, bool& owned)
{
    owned = false;
    if (info.dwFlags & SHCMBF_EMPTYBAR)
        return nullptr;
    if (info.dwFlags & SHCMBF_HMENU) {
        // The handle travels in a 32-bit field; window-system handles keep
        // their meaning when widened back with sign extension.
        auto menu = static_cast<HMENU>(LongToHandle(static_cast<LONG>(info.nToolBarId)));
        return IsMenu(menu) ? menu : nullptr;
    }
    owned = true;
    return LoadMenuW(info.hInstRes, MAKEINTRESOURCEW(info.nToolBarId));
}

// The bar's window class, registered by the first bar made.
bool registerBarClass()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW barClass = {};
    // Registering a name twice in one module fails, so a class that already exists counts as
    // success.
    if (GetClassInfoW(instance, barClassName, &barClass))
        return true;
    // The keys are centred in the bar: a new width repaints all of it.
    barClass.style = CS_HREDRAW | CS_VREDRAW;
    barClass.lpfnWndProc = barProc;
    barClass.hInstance = instance;
    barClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    barClass.lpszClassName = barClassName;
    return RegisterClassW(&barClass) != 0;
}

BOOL CALLBACK askBarToRecheck(HWND window, LPARAM)
{
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (lstrcmpW(name, barClassName) == 0)
        PostMessageW(window, barRecheckMessage, 0, 0);
    return TRUE;
}

// An activation or a window going away may uncover a bar or cover one; the
// bars look once the change is made.
LRESULT CALLBACK activationHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    auto window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE || (code == HCBT_DESTROYWND && !(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)))
        EnumThreadWindows(GetCurrentThreadId(), askBarToRecheck, 0);
    return CallNextHookEx(activationHook, code, wParam, lParam);
}

}  // namespace

HWND softKeyBarOf(HWND topLevel)
{
    HWND bar = topLevel ? static_cast<HWND>(GetPropW(topLevel, barProperty)) : nullptr;
    // A property may outlast its bar or name one whose state is already cleared; both count as
    // having no bar.
    return bar && IsWindow(bar) && barState(bar) ? bar : nullptr;
}

BOOL createSoftKeyBar(SHMENUBARINFO* info)
{
    if (!info || !IsWindow(info->hwndParent) || softKeyBarOf(info->hwndParent) || !registerBarClass())
        return FALSE;

    bool ownsMenu = false;
    HMENU menu = barMenu(*info, ownsMenu);
    if (!menu && !(info->dwFlags & SHCMBF_EMPTYBAR))
        return FALSE;

    auto* bar = new SoftKeyBar;
    bar->parent = info->hwndParent;
    bar->menu = menu;
    bar->ownsMenu = ownsMenu;
    bar->hidden = (info->dwFlags & SHCMBF_HIDDEN) != 0;
    bar->ownBackground = (info->dwFlags & SHCMBF_COLORBK) != 0;
    bar->background = info->clrBk;
    HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, barClassName, L"", WS_POPUP | WS_CLIPSIBLINGS, 0,
                                  0, 0, 0, info->hwndParent, nullptr, GetModuleHandleW(nullptr), bar);
    if (!window) {
        if (ownsMenu)
            DestroyMenu(menu);
        delete bar;
        return FALSE;
    }
    SetPropW(info->hwndParent, barProperty, window);
    SetWindowSubclass(info->hwndParent, frameProc, frameSubclassId, 0);
    SetTimer(window, stateTimerId, stateCheckInterval, nullptr);
    if (!activationHook)
        activationHook = SetWindowsHookExW(WH_CBT, activationHookProc, nullptr, GetCurrentThreadId());

    // The frame grows by the strip, so the client area keeps its size until
    // the program shortens the window by the bar's height.
    int strip = bar->hidden ? 0 : scaleToScreenY(barHeightUnits);
    setDeviceScreenStrip(info->hwndParent, strip);
    RECT frame;
    GetWindowRect(info->hwndParent, &frame);
    setFrameQuietly(info->hwndParent, 0, 0, frame.right - frame.left, frame.bottom - frame.top + strip,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    placeBar(*bar);

    info->hwndMB = window;
    return TRUE;
}
