/*
 * Turns a page's description in layout units into window positions in pixels. layOutRows walks the
 * rows downwards, giving a row of height 0 what the later rows leave and dividing a row's free
 * width among its cells of width 0. It also shows and hides controls, so calling it with showing
 * false takes a page off the screen.
 */
#include "platform/appointment_screens/page_layout.h"

#include "platform/appointment_screens/screen_dialog.h"

#include <algorithm>

namespace {

// The height a control is given: a drop-down list's includes its list.
int controlHeight(HWND control, int rowPixels)
{
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    // The answer applies to the control alone: the row keeps its own height in layOutRows, so the
    // opened list lies over the rows below.
    return lstrcmpiW(name, L"ComboBox") == 0 ? std::max(rowPixels, px(160)) : rowPixels;
}

// By the control's own style: the dialog itself is not yet shown while it
// lays out its first page.
void show(HWND control, bool visible)
{
    // A row without a label passes null here. Comparing first avoids needless calls, and SW_SHOWNA
    // shows without activating.
    if (control && ((GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0) != visible)
        ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

}  // namespace

LayoutRow labelledRow(HWND label, std::vector<LayoutCell> cells)
{
    LayoutRow row;
    row.label = label;
    row.cells = std::move(cells);
    return row;
}

void layOutRows(const std::vector<LayoutRow>& rows, const RECT& area, bool showing)
{
    int y = area.top;
    for (size_t at = 0; at < rows.size(); ++at) {
        const LayoutRow& row = rows[at];
        const bool visible = showing && row.shown;
        show(row.label, visible);
        for (const LayoutCell& cell : row.cells)
            show(cell.control, visible && cell.shown);
        // A hidden row takes no height and the next moves up, whereas a hidden cell in a visible
        // row keeps its place.
        if (!visible)
            continue;
        int height = px(row.height);
        if (row.height == 0) {
            // What the rows after it leave.
            int below = 0;
            for (size_t later = at + 1; later < rows.size(); ++later)
                if (rows[later].shown && rows[later].height > 0)
                    below += px(rows[later].height) + px(rowGap);
            // With the bottom at 300, y at 100 and one later row of 20 with a gap of 4, the height
            // is 300 - 100 - 24 = 176.
            height = std::max(0, static_cast<int>(area.bottom) - y - below);
        }
        int x = area.left;
        if (row.label || row.indented) {
            if (row.label)
                SetWindowPos(row.label, nullptr, x, y, px(labelWidth), px(rowHeight), SWP_NOZORDER | SWP_NOACTIVATE);
            x += px(labelWidth);
        }
        int fixed = 0, sharing = 0;
        for (const LayoutCell& cell : row.cells) {
            fixed += cell.width ? px(cell.width) : 0;
            sharing += cell.width ? 0 : 1;
        }
        const int gaps = px(rowGap) * (static_cast<int>(row.cells.size()) - 1);
        // With one pixel to a unit, cells of 40, 14 and 0 between x = 50 and 314 leave 314 - 50 -
        // 54 - 8 = 202 for the last.
        const int share = sharing ? std::max(0, (static_cast<int>(area.right) - x - fixed - gaps) / sharing) : 0;
        for (const LayoutCell& cell : row.cells) {
            // A capped cell does not pass on what it gives up; the space stays empty at the right.
            const int width = cell.width ? px(cell.width) : cell.widest ? std::min(share, px(cell.widest)) : share;
            SetWindowPos(cell.control, nullptr, x, y, width, controlHeight(cell.control, height),
                         SWP_NOZORDER | SWP_NOACTIVATE);
            x += width + px(rowGap);
        }
        y += height + px(rowGap);
    }
}
