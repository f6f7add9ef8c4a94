// The soft-key bar as the rest of the shell sees it: making one, finding the
// bar of a top-level window, and the message that presses one of its keys.
#pragma once

#include "platform/shell/aygshell.h"

// SHCreateMenuBar's work (see aygshell.h); registers the bar's window class
// on first use.
BOOL createSoftKeyBar(SHMENUBARINFO* info);

// The soft-key bar of a top-level window, or nullptr.
HWND softKeyBarOf(HWND topLevel);

// Posted to a bar: press key wParam (0 left, 1 right) as the hardware soft
// key does.
constexpr UINT barPressKeyMessage = WM_USER + 500;
