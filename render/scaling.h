// Layout units and device pixels. Everything the program places itself is
// laid out in units of 1/96 inch and scaled to the screen when it is used: a
// coordinate is always scaled as a whole, never as a sum of scaled parts.
#pragma once

#include "base/dpi.h"
#include "render/month_layout.h"

#include <windows.h>

#include <string>

// The screen's resolution in dots per inch, read once and kept; -1 when the
// screen's device context could not be had.
int logPixelsX();
int logPixelsY();

// Layout units to device pixels: horizontal quantities with scaleX,
// vertical ones with scaleY.
int scaleX(int n);
int scaleY(int n);

// A box of layout units in pixels, each edge scaled as a whole.
RECT pixelsOf(const Box& box);

// The shape of the device screen (its size in pixels) that picks a layout.
bool isLandscape();   // at least as wide as high
bool isLongScreen();  // the long side exceeds 320 layout units
bool isLandscapeSize(SIZE screen);
bool isLongScreenSize(SIZE screen, int dpiX, int dpiY);

// The longest face name a font can be asked for.
const size_t maxFaceNameLength = LF_FACESIZE - 1;

// A new font of the given face, weight and size in points for the device
// context's resolution; the caller selects and deletes it. A face name longer
// than maxFaceNameLength is cut there, as the font list reports such faces.
HFONT createPointFont(HDC dc, const std::wstring& face, int weight, int points);
