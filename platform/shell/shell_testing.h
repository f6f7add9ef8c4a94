// Test hooks of the shell stand-in: answering the next tap-and-hold without
// waiting, and closing the next pop-up menu with a chosen command. The
// program never calls these.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The next SHRecognizeGesture call answers this (GN_CONTEXTMENU or 0) at once.
void answerNextGesture(DWORD answer);

struct ShownMenuItem {
    UINT command = 0;   // 0 for a pop-up item or a separator
    std::wstring text;  // empty for a separator
    bool greyed = false;
    bool popup = false;
};

struct ShownMenu {
    HWND owner = nullptr;
    RECT frame = {};  // the menu's window, in screen coordinates
    std::vector<ShownMenuItem> items;
};

// The next pop-up menu that this thread opens (the bar's, or one the program
// tracks itself) closes as soon as it is up. If `command` is an enabled item of
// it or of one of its enabled sub-menus, its WM_COMMAND reaches the menu's
// owner as if the user had chosen it; otherwise (0, greyed, missing) the menu
// is dismissed without a command.
void closeNextMenu(UINT command);

// From now on, a menu this thread opens while closeNextMenu is not waiting
// for one is dismissed at once instead of waiting for a user, and counted:
// a test that presses the wrong key then fails instead of hanging.
void guardMenus();
// How many menus were dismissed that way since guardMenus was called.
int menusNobodyAskedFor();
// While held, menus are left to the test, which walks and ends them itself.
void holdMenus(bool hold);

// What the last menu closed by closeNextMenu showed; empty items and no owner
// while none has been closed since the call.
ShownMenu lastClosedMenu();
