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

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void createMainChildren(HWND window);
void paintMainHeader(HWND window);

// Shortens a top-level window so that it ends where its soft-key bar begins.
void fitAboveMenuBar(HWND window, HWND menuBar);
