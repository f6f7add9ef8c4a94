// Button images from bitmap resources, resampled when the screen's
// resolution differs from the one the bitmap was drawn for.
#pragma once

#include <windows.h>

#include <commctrl.h>

// The arrow buttons' images (image 0 pressed, image 1 normal), made from
// bitmaps 130 and 131 at start-up and kept until the process ends.
extern HIMAGELIST leftArrowImages;
extern HIMAGELIST rightArrowImages;

// The arrow buttons' image width in the bitmaps, in pixels at 96 dpi.
const int arrowImageWidth = 36;

// Loads both arrow image lists; a list that cannot be made stays nullptr and
// its button shows only its edge.
void loadArrowImages(HINSTANCE instance);

// A bitmap's recorded pixels per metre as dots per inch; nothing recorded,
// or less than 96 dpi, counts as 96.
int dpiOfPelsPerMeter(LONG pelsPerMeter);

// The resolution a bitmap resource records. False, with both 0, when the
// resource is missing.
bool readBitmapDpi(HINSTANCE instance, int id, int& dpiX, int& dpiY);

// Resamples a bitmap holding across x down equal images so that each becomes
// targetW x targetH pixels; one of the two may be 0 to keep the images'
// shape. When nothing needs stretching *result is the source itself;
// otherwise it is a new bitmap the caller deletes. False leaves *result as it
// was.
bool stretchImageStrip(HBITMAP source, HBITMAP* result, int targetW, int targetH, int across, int down);

// ImageList_LoadImage, except that a bitmap is resampled to the screen's
// resolution. nullptr when the resource is missing or cannot be loaded,
// stretched or put into a list.
HIMAGELIST loadScaledImageList(HINSTANCE instance, int id, int imageW, int grow, COLORREF mask, UINT type, UINT flags);
