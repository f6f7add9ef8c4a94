// The prepared pictures every view is painted from: the base brush, the
// gradient backgrounds of the cells, and the off-screen pictures of the month
// view and the week strips. The rounded cell frame, drawn in the cursor
// colour, is also the cursor.
#pragma once

#include <windows.h>

// Replaced on every buildBackgrounds, kept until the process ends.
extern HBRUSH baseBrush;
extern HBITMAP headerCellImage;     // W x Hd, the weekday header's gradient
extern HBITMAP dayCellImage;        // W x H, rounded
extern HBITMAP todayCellImage;      // W x H, rounded, today's gradient
extern HBITMAP monthImage;          // 7W x (Hd + 6H + T), the month view
extern HBITMAP weekStripImage;      // 7W x 2(H + Hd)
extern HBITMAP wideWeekStripImage;  // 350 or 280 x 2(H + Hd), the landscape strip

// Makes all of the above afresh from the settings, compatible with the
// window's device context (nullptr: the screen). The month and week pictures
// come out blank, so the views must be painted again. Always true.
bool buildBackgrounds(HWND window);

// The rounded frame of a day cell whose top-left corner is (x, y) in layout
// units, below the weekday header when belowHeader is set. Always true.
bool drawCellFrame(HDC dc, int x, int y, COLORREF colour, bool belowHeader);

// Moves the cursor frame on monthImage from the cell `previous` (noCursor:
// none) to the grid's cursor.
void moveCursorFrame(int previous);

// Takes the cursor frame off a cell of monthImage.
void eraseCursorFrame(int cell);
