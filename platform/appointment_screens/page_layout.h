// The layout of a page of the editor: rows from the top, each an optional
// label at the left and controls side by side, in layout units scaled to the
// screen, so that one description serves portrait and landscape at any
// resolution.
#pragma once

#include <windows.h>

#include <vector>

// In layout units.
const int rowHeight = 20, rowGap = 4, labelWidth = 44, pageMargin = 6;

struct LayoutCell {
    HWND control = nullptr;
    int width = 0;      // layout units; 0 shares what the row has left with the other such cells
    bool shown = true;  // a cell not shown keeps its place empty
    int widest = 0;     // a sharing cell's largest width (0: no limit), so that a wide screen does not stretch it
};

struct LayoutRow {
    HWND label = nullptr;
    std::vector<LayoutCell> cells;
    int height = rowHeight;  // 0: what the rows after it leave of the page
    bool indented = false;   // no label, but the cells start where the others' do
    bool shown = true;
};

// Places the rows of a page in `area` (pixels) and shows their controls, or
// hides every control of the page when it is not the one showing. Rows that
// do not fit are cut at the bottom of the area.
void layOutRows(const std::vector<LayoutRow>& rows, const RECT& area, bool showing);

// A row of one label and the given cells.
LayoutRow labelledRow(HWND label, std::vector<LayoutCell> cells);
