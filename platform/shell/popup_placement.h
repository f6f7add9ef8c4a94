// Pop-ups kept on the device screen: pop-up menus (sub-menus included) are
// moved inside it as they open, and dialogs that are not full screen, message
// boxes among them, are centred on it when they are first shown. Desktop
// Windows keeps them on the monitor only, which is far larger than the device
// screen. Before the program's window exists they keep their desktop places.
#pragma once

#include <windows.h>

// Installs the thread's hook that finds menus and dialogs as they are made,
// once; false when it cannot be had.
bool keepPopupsOnScreen();

// A dialog that sized itself to the device screen (SHInitDialog) stays where
// it is when it is shown.
void leaveDialogInPlace(HWND dialog);
