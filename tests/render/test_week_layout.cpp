// The week strip's geometry in layout units: which cell a tap on the strip is
// on, for the cursor in one row and another, and for the portrait and the
// landscape column widths.

#include "base/dpi.h"
#include "calendar/month_grid.h"
#include "render/week_layout.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

TEST(WeekStripLayout, TheCellUnderAPixelIsTheOnePaintedThere)
{
    setDefaultSettings();
    const struct {
        int cursor;  // the grid's cursor, whose row keeps its height
        int columnWidth;
        int dpi;
        bool rokuyo;  // shown: the cursor's row has the 六曜's band too
    } cases[] = {
        {17, 30, 96, false},  {17, 50, 192, false}, {3, 40, 144, false},
        {40, 30, 120, false}, {17, 30, 96, true},   {40, 50, 192, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << ", columns " << c.columnWidth << ", " << c.dpi
                                        << " dpi" << (c.rokuyo ? ", 六曜" : ""));
        monthGrid.cursor = static_cast<short>(c.cursor);
        Settings.ShowRokuyo = c.rokuyo;
        const WeekStripLayout strip = weekStripLayout(c.columnWidth);
        Settings.ShowRokuyo = 0;
        ASSERT_EQ(strip.cursorRow, c.cursor / 7);
        EXPECT_EQ(strip.height(), 2 * (strip.cellHeight + strip.headerHeight) + (c.rokuyo ? rokuyoBandHeight : 0));
        auto scaled = [&](int units) { return scaleForDpi(units, c.dpi); };
        auto cellAt = [&](int x, int y) { return strip.dayCellAt(x, y, c.dpi, c.dpi); };
        for (int index = 0; index < 42; ++index) {
            const Box box = strip.dayCell(index);
            EXPECT_EQ(box.height(),
                      index / 7 == strip.cursorRow ? strip.cellHeight + strip.rokuyoBand : squeezedRowHeight)
                << index;
            EXPECT_EQ(cellAt(scaled(box.left), scaled(box.top)), index);
            EXPECT_EQ(cellAt(scaled(box.right) - 1, scaled(box.bottom) - 1), index);
        }
        const int middle = scaled(strip.rowTop(strip.cursorRow)) + 1;
        EXPECT_EQ(cellAt(scaled(3), scaled(strip.headerHeight) - 1), -1);
        EXPECT_EQ(cellAt(scaled(strip.width()), middle), -1);
        EXPECT_EQ(cellAt(scaled(3), scaled(strip.height())), -1);
    }
    monthGrid.cursor = noCursor;
}
