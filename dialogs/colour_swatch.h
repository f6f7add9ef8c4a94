// The small colour patches of the settings pages: an off-screen image of
// 30 x 15 layout units filled with a colour and outlined in black, shown by a
// bitmap static of the same size.
#pragma once

#include <windows.h>

class ColourSwatch {
public:
    ColourSwatch() = default;
    ~ColourSwatch() { release(); }
    ColourSwatch(const ColourSwatch&) = delete;
    ColourSwatch& operator=(const ColourSwatch&) = delete;

    // Makes the image, compatible with the page's screen, and the static that
    // shows it just left of the row's button, centred on it.
    void create(HWND page, int controlId, int button);
    // Fills the image with the colour and outlines it.
    void draw(COLORREF colour);
    // Hands the image to its static again, as every paint of the page does.
    void show();
    void release();

private:
    HWND control_ = nullptr;
    HBITMAP image_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Hands an image to a bitmap static. A static that kept a copy of the image
// before (as version 6 statics do with some images) gives the copy back
// here, and it is deleted; the image itself stays the caller's.
void showImage(HWND control, HBITMAP image);
