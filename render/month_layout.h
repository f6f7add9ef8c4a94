// The month view's geometry in layout units, worked out from the settings in
// this one place and read by the painters, the hit-testing, the main
// window's layout and the tests: where the month picture lies in the main
// window, and inside the picture the weekday header, the 42 day cells, the
// day information panel, the hour scale and the day time bar.
//
// With W, H, Hd and T the settings MDayCellWidth, MDayCellHeight,
// MHeadCellHeight and TimeBarHeight, the picture is 7W x (Hd + 6H + T):
//
//     header cells       row 0 .. Hd, one per column, W wide
//     day cells          Hd + rH .. Hd + (r + 1)H, row r = 0 .. 5
//     day panel          columns 2 to 6 of the sixth row
//     hour scale         Hd + 6H .. Hd + 6H + T, the whole width
//     day time bar       inside the hour scale, 17 to 27 units down
//
// The picture stands at (25, 20) in the main window, under the heading and
// between the two arrow buttons; in portrait the day list starts where the
// picture ends, in landscape it stands beside it.
#pragma once

// A rectangle in layout units; right and bottom lie just outside it.
struct Box {
    int left;
    int top;
    int right;
    int bottom;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct MonthLayout {
    // The main window's client area.
    int headingHeight;    // the heading line with the arrow buttons
    int buttonWidth;      // of each arrow button, headingHeight high
    int screenWidth;      // the device screen's portrait width
    Box picture;          // the month picture
    int portraitListTop;  // the day list's top under the picture

    // Inside the picture, from its top-left corner.
    int cellWidth;     // W
    int cellHeight;    // H
    int headerHeight;  // Hd
    Box panel;         // the day information panel
    Box hourScale;     // the strip under the grid
    Box dayBar;        // the day time bar's band in the hour scale

    Box headerCell(int column) const;
    Box dayCell(int index) const;  // index = row x 7 + column, 0 to 41
    // The inverse of dayCell for a tap: the cell whose box, scaled to a
    // screen of dpiX x dpiY dots per inch as the painter scales it, holds
    // the pixel (x, y) of the picture; -1 outside the six rows.
    int dayCellAt(int x, int y, int dpiX, int dpiY) const;
};

// Which of `count` boxes side by side, the first from `first` and each
// `size` layout units long, holds `pixel` at `dpi` dots per inch, each edge
// scaled as a whole; -1 before the first and after the last.
int spanAt(int pixel, int first, int size, int count, int dpi);

// The layout for the current settings.
MonthLayout monthLayout();
