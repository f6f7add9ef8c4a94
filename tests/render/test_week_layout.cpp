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
    } cases[] = {
        {17, 30, 96},
        {17, 50, 192},
        {3, 40, 144},
        {40, 30, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << ", columns " << c.columnWidth << ", " << c.dpi
                                        << " dpi");
        monthGrid.cursor = static_cast<short>(c.cursor);
        const WeekStripLayout strip = weekStripLayout(c.columnWidth);
        ASSERT_EQ(strip.cursorRow, c.cursor / 7);
        auto scaled = [&](int units) { return scaleForDpi(units, c.dpi); };
        auto cellAt = [&](int x, int y) { return strip.dayCellAt(x, y, c.dpi, c.dpi); };
        for (int index = 0; index < 42; ++index) {
            const Box box = strip.dayCell(index);
            EXPECT_EQ(box.height(), index / 7 == strip.cursorRow ? strip.cellHeight : squeezedRowHeight) << index;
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
