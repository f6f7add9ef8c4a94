/*
 * Derives the month picture's boxes from the cell sizes in Settings and finds the cell under a
 * tapped pixel. monthLayout reads the settings anew on each call, and the member functions work
 * from the fields it filled in, so a layout kept across a settings change still describes the old
 * picture.
 */
#include "render/month_layout.h"

#include "base/dpi.h"
#include "render/time_layout.h"
#include "settings/settings.h"

namespace {

const int headingHeight = 20;
const int buttonWidth = 40;
const int screenWidth = 240;
const int pictureLeft = 25;

// The band of the day time bar within the hour scale.
const int dayBarTop = 17;
const int dayBarBottom = 27;

}  // namespace

Box MonthLayout::headerCell(int column) const
{
    return {column * cellWidth, 0, (column + 1) * cellWidth, headerHeight};
}

Box MonthLayout::dayCell(int index) const
{
    const int row = index / 7, column = index % 7;
    const int top = headerHeight + row * cellHeight;
    return {column * cellWidth, top, (column + 1) * cellWidth, top + cellHeight};
}

int MonthLayout::dayCellAt(int x, int y, int dpiX, int dpiY) const
{
    const int row = spanAt(y, headerHeight, cellHeight, 6, dpiY);
    const int column = spanAt(x, 0, cellWidth, 7, dpiX);
    return row < 0 || column < 0 ? -1 : 7 * row + column;
}

// One box's end and the next one's start come from the same expression, so neighbours meet without
// gap or overlap at any dpi. With first 20 and size 30 at 144 dpi, box 0 holds pixels 30 to 74 and
// pixel 75 falls to box 1.
int spanAt(int pixel, int first, int size, int count, int dpi)
{
    for (int index = 0; index < count; ++index)
        if (scaleForDpi(first + index * size, dpi) <= pixel && pixel < scaleForDpi(first + (index + 1) * size, dpi))
            return index;
    return -1;
}

MonthLayout monthLayout()
{
    const int W = Settings.MDayCellWidth;
    const int H = Settings.MDayCellHeight;
    const int Hd = Settings.MHeadCellHeight;
    const int T = Settings.TimeBarHeight;
    const int grid = Hd + 6 * H;  // the bottom of the sixth row

    MonthLayout layout{};
    layout.headingHeight = headingHeight;
    layout.buttonWidth = buttonWidth;
    layout.screenWidth = screenWidth;
    layout.picture = {pictureLeft, headingHeight, pictureLeft + 7 * W, headingHeight + grid + T};
    layout.portraitListTop = headingHeight + grid + T;
    layout.cellWidth = W;
    layout.cellHeight = H;
    layout.headerHeight = Hd;
    // The sixth row starts at Hd + 5H, which is grid - H.
    layout.panel = {2 * W, grid - H, 7 * W, grid};
    layout.hourScale = {0, grid, 7 * W, grid + T};
    // The band's offsets count from the hour scale's top, so it stays inside the picture while T
    // is at least 27.
    layout.dayBar = {hourScaleInset, grid + dayBarTop, 7 * W - hourScaleInset, grid + dayBarBottom};
    return layout;
}
