// Telling windows apart by their class: the shell treats buttons, list boxes,
// menus and dialogs of the desktop's own classes in the device's ways.
#pragma once

#include <windows.h>

// True when the window's class is `name` (compared without case).
bool hasClass(HWND window, const wchar_t* name);
