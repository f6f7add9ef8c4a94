// The month view: the program's main window, with its soft-key bar, the two
// arrow buttons, the month picture and the day list.
#pragma once

#include "platform/shell/aygshell.h"

#include <windows.h>

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern HMENU mainSoftKeyMenu;
extern HWND mainMenuBar;
extern SHACTIVATEINFO mainActivateInfo;
extern HWND monthPicture;
// Whether the window is laid out for landscape (its client area wider than
// high), as its last WM_SIZE found; the day list's rows follow it.
extern bool mainLandscape;

// The day list's row height in layout units: one line in portrait, two in
// landscape.
const int portraitRowHeight = 14;
const int landscapeRowHeight = 28;

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void createMainChildren(HWND window);
void paintMainHeader(HWND window);

// Shortens a top-level window so that it ends where its soft-key bar begins.
void fitAboveMenuBar(HWND window, HWND menuBar);
