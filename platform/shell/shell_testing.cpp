// Closing pop-up menus from a test: a message hook watches for the menu loop
// going idle, reads the menu, ends it and delivers the chosen command.

#include "platform/shell/shell_testing.h"

#include "platform/shell/window_class.h"

namespace {

// The menu closer's state: armed from closeNextMenu until a menu was closed.
HHOOK menuHook = nullptr;
bool armed = false;
UINT wantedCommand = 0;
// The outermost menu of the current menu loop, or null while none has been seen. Sub-menus opened
// later do not replace it.
HMENU openedMenu = nullptr;
ShownMenu closedMenu;
// Guarding: every menu closes at once, and those nobody asked for are counted.
bool guarding = false;
bool held = false;
int unasked = 0;

// Searches depth first. A greyed item is skipped before its sub-menu is looked at, so a command
// that is enabled inside a greyed pop-up still counts as not found.
bool findEnabled(HMENU menu, UINT command)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        UINT state = GetMenuState(menu, i, MF_BYPOSITION);
        if (state & (MF_GRAYED | MF_DISABLED))
            continue;
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (findEnabled(sub, command))
                return true;
        } else if (GetMenuItemID(menu, i) == command) {
            return true;
        }
    }
    return false;
}

BOOL CALLBACK findMenuWindow(HWND window, LPARAM found)
{
    // #32768 is the window system's own class for pop-up menu windows. FALSE ends the enumeration
    // at the first visible one.
    if (hasClass(window, L"#32768") && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Has to run while the menu is still on the screen, because the frame is read from its visible
// window. If no such window is found, the frame stays empty.
ShownMenu describe(HMENU menu, HWND owner)
{
    ShownMenu shown;
    shown.owner = owner;
    HWND menuWindow = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findMenuWindow, reinterpret_cast<LPARAM>(&menuWindow));
    if (menuWindow)
        GetWindowRect(menuWindow, &shown.frame);
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        ShownMenuItem item;
        wchar_t text[100] = {};
        GetMenuStringW(menu, i, text, 100, MF_BYPOSITION);
        item.text = text;
        item.greyed = (GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) != 0;
        item.popup = GetSubMenu(menu, i) != nullptr;
        UINT id = GetMenuItemID(menu, i);
        // GetMenuItemID gives -1 for an item that opens a pop-up, which is recorded as 0; an
        // ordinary item with identifier 101 keeps 101.
        item.command = item.popup || id == static_cast<UINT>(-1) ? 0 : id;
        shown.items.push_back(item);
    }
    return shown;
}

void closeOpenedMenu(HWND owner)
{
    if (!armed) {
        // A menu no step of the test waits for: its loop would never end.
        ++unasked;
        EndMenu();
        openedMenu = nullptr;
        return;
    }
    closedMenu = describe(openedMenu, owner);
    // A wanted command of 0 skips the search, so separators, whose identifier is also 0, can never
    // match.
    bool chosen = wantedCommand && findEnabled(openedMenu, wantedCommand);
    EndMenu();
    if (chosen)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(wantedCommand, 0), 0);
    armed = false;
    // While guarding, the hook stays in place to catch later menus; otherwise it goes, and the
    // next closeNextMenu installs it again.
    if (!guarding) {
        UnhookWindowsHookEx(menuHook);
        menuHook = nullptr;
    }
    openedMenu = nullptr;
}

// WM_INITMENUPOPUP supplies the menu handle, and the later WM_ENTERIDLE, sent to the owner once
// the loop waits for input, triggers the closing.
void onMenuMessage(const CWPSTRUCT& sent)
{
    if (held)
        return;
    if (sent.message == WM_INITMENUPOPUP && !openedMenu)
        openedMenu = reinterpret_cast<HMENU>(sent.wParam);
    else if (sent.message == WM_ENTERIDLE && sent.wParam == MSGF_MENU && openedMenu)
        closeOpenedMenu(sent.hwnd);
}

LRESULT CALLBACK menuHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // Copied first, since closing a menu may unhook and clear menuHook before the call below.
    HHOOK self = menuHook;
    try {
        if (code == HC_ACTION)
            onMenuMessage(*reinterpret_cast<const CWPSTRUCT*>(lParam));
    } catch (...) {
    }
    return CallNextHookEx(self, code, wParam, lParam);
}

}  // namespace

void closeNextMenu(UINT command)
{
    armed = true;
    wantedCommand = command;
    openedMenu = nullptr;
    closedMenu = ShownMenu();
    if (!menuHook)
        menuHook = SetWindowsHookExW(WH_CALLWNDPROC, menuHookProc, nullptr, GetCurrentThreadId());
}

void guardMenus()
{
    guarding = true;
    unasked = 0;
    if (!menuHook)
        menuHook = SetWindowsHookExW(WH_CALLWNDPROC, menuHookProc, nullptr, GetCurrentThreadId());
}

int menusNobodyAskedFor()
{
    return unasked;
}

void holdMenus(bool hold)
{
    held = hold;
}

ShownMenu lastClosedMenu()
{
    return closedMenu;
}
