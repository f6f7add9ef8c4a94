// Where pop-ups stand on the device screen: the arithmetic only, in screen
// coordinates, used by the pop-up placement and tested without windows.
#pragma once

#include <windows.h>

// The frame moved in from the screen edges it crosses, keeping its size; one
// larger than the screen keeps its left or top edge on the screen.
RECT keptInside(const RECT& frame, const RECT& screen);

// A sub-menu's frame: one that would cross the screen's right edge opens on
// the left of its parent menu instead, overlapping it by as much as it would
// have on the right; then it is kept inside.
RECT subMenuOnScreen(const RECT& frame, const RECT& parentMenu, const RECT& screen);

// The frame centred on the screen, then kept inside.
RECT centredOn(const RECT& frame, const RECT& screen);
