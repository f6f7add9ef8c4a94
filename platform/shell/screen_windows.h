// The program's full-screen windows, which make the device screen: the
// thread's window-creation hook that recognises them, gives them their frame
// and places their client area on the device screen, and follows which of
// them is the device screen's window (see aygshell.h).
#pragma once

#include <windows.h>

// Installs the creation hook for this thread, once; false when it cannot be had.
bool watchScreenWindows();

// SetWindowPos for a change of frame that the window procedure must not hear
// of as WM_SIZE: one made before its creation code has run, or one that keeps
// its client area as it is.
void setFrameQuietly(HWND window, int x, int y, int width, int height, UINT flags);

// True during such a change: a subclass of the window that would pass
// WM_WINDOWPOSCHANGED on to the window procedure holds it back instead.
bool inQuietFrameChange();
