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

// Gives a bitmap static an image (nullptr: none); `own` is the one image the
// caller ever gives it. The static answers with the image it showed before:
// `own`, or a copy it made of it (a version 6 static copies a bitmap that
// has alpha) and leaves to the caller, which is deleted here.
void handImage(HWND control, HBITMAP image, HBITMAP own);
