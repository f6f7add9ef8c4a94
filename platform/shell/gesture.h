// Tap-and-hold's side for the input filter: a right press that became a left
// press is answered at once.
#pragma once

#include <windows.h>

// The next SHRecognizeGesture call for this window and point answers
// GN_CONTEXTMENU at once.
void armContextPress(HWND window, POINT point);
void disarmContextPress();
