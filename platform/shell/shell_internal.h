// What the parts of the shell stand-in share: the thread's set-up, the bar of
// a top-level window, and the right-press path into tap-and-hold.
#pragma once

#include <windows.h>

// Registers the bar's class and installs the thread's hooks, once.
void startShell();

// Layout units to pixels at the screen's vertical resolution.
int shellScaleY(int units);

void registerSoftKeyBarClass();

// The soft-key bar of a top-level window, or nullptr.
HWND softKeyBarOf(HWND topLevel);

// Posted to a bar by the key hook: press key wParam (0 left, 1 right).
constexpr UINT barPressKeyMessage = WM_USER + 500;

// The next SHRecognizeGesture call for this window and point answers
// GN_CONTEXTMENU at once (a right press turned into a left one).
void armContextPress(HWND window, POINT point);
void disarmContextPress();

// While the shell changes a frame before the window's creation code has run
// (or without changing its client area), the change is not reported to the
// window procedure as WM_SIZE.
bool inQuietFrameChange();
void setQuietFrameChange(bool quiet);
