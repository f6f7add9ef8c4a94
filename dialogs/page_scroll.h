// A settings page taller than the room the sheet leaves it (the device
// turned to landscape) scrolls vertically, so that every row stays in reach.
#pragma once

#include <windows.h>

// On WM_SIZE: shows, adjusts or takes away the page's scroll bar for a
// client area this high, keeping the rows where they are as far as it can.
void fitPageScroll(HWND page, int height);

// On WM_VSCROLL: moves the rows as the scroll bar asks.
void scrollPage(HWND page, WPARAM request);
