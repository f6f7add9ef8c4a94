// Reading pictures back for the painting tests, and counting the process's
// GDI objects.
#pragma once

#include <windows.h>

#include <vector>

// The pixels of a bitmap (not selected into any device context), top row
// first, as COLORREF values.
class Pixels {
public:
    explicit Pixels(HBITMAP bitmap);

    int width() const { return w_; }
    int height() const { return h_; }
    COLORREF at(int x, int y) const;
    // Pixels of exactly this colour in [x0, x1) x [y0, y1).
    int count(const RECT& box, COLORREF colour) const;
    // Pixels of any other colour in the box.
    int countOther(const RECT& box, COLORREF colour) const;
    // Pixels that differ from `other`'s (same size) outside every box given.
    int differencesOutside(const Pixels& other, const std::vector<RECT>& allowed) const;
    // Pixels that differ inside the box.
    int differencesInside(const Pixels& other, const RECT& box) const;

private:
    int w_ = 0;
    int h_ = 0;
    std::vector<COLORREF> colours_;
};

// Live GDI objects of this process. Wine does not count them for
// GetGuiResources, so there the handle table the platform shares with the
// process is counted instead.
int gdiObjectCount();
