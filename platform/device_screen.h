// The device screen. On the device it is the whole display; here it is the
// client area of the program's top-level window, so that making the window
// wider than high is turning the device to landscape. Until that window
// exists the screen is the size the first window opens at: 240 x 320 layout
// units at the screen's resolution.
#pragma once

#include <windows.h>

// Layout units of the screen before the program's window exists.
const int defaultScreenWidth = 240;
const int defaultScreenHeight = 320;

// The window whose client area is the device screen; nullptr forgets it.
void setDeviceScreenWindow(HWND window);

// The window set above while it exists, otherwise nullptr.
HWND deviceScreenWindow();

// The device screen's size in pixels, as GetSystemMetrics(SM_CXSCREEN) and
// (SM_CYSCREEN) give it on the device.
SIZE deviceScreenSize();

// A strip docked inside the window's frame under its client area (the
// soft-key bar) is part of the screen too; whoever docks it records its
// height in pixels here (0 removes it).
void setDeviceScreenStrip(HWND window, int height);

// The device screen in screen coordinates: the window's client area and the
// strip under it; before the window exists, the default size at (0, 0).
RECT deviceScreenRect();
