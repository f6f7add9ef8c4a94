// The month view's geometry in layout units, for the default settings and for
// cells of another size.

#include "base/dpi.h"
#include "render/month_layout.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

std::string text(const Box& box)
{
    return std::to_string(box.left) + "," + std::to_string(box.top) + "-" + std::to_string(box.right) + "," +
           std::to_string(box.bottom);
}

}  // namespace

TEST(MonthLayout, RegionsFollowTheCellSizes)
{
    struct Case {
        int W, H, Hd, T;
        const char* picture;  // in the main window
        const char* panel;    // the rest in the picture
        const char* hourScale;
        const char* dayBar;
        const char* cell10;
        const char* header6;
        int listTop;
    } cases[] = {
        // The defaults: a 210 x 170 picture at (25, 20).
        {30, 21, 14, 30, "25,20-235,190", "60,119-210,140", "0,140-210,170", "9,157-201,167", "90,35-120,56",
         "180,0-210,14", 190},
        {40, 30, 20, 24, "25,20-305,244", "80,170-280,200", "0,200-280,224", "9,217-271,227", "120,50-160,80",
         "240,0-280,20", 244},
    };
    for (const Case& c : cases) {
        setDefaultSettings();
        Settings.MDayCellWidth = static_cast<BYTE>(c.W);
        Settings.MDayCellHeight = static_cast<BYTE>(c.H);
        Settings.MHeadCellHeight = static_cast<BYTE>(c.Hd);
        Settings.TimeBarHeight = static_cast<BYTE>(c.T);
        const MonthLayout layout = monthLayout();
        EXPECT_EQ(text(layout.picture), c.picture) << c.W;
        EXPECT_EQ(text(layout.panel), c.panel) << c.W;
        EXPECT_EQ(text(layout.hourScale), c.hourScale) << c.W;
        EXPECT_EQ(text(layout.dayBar), c.dayBar) << c.W;
        EXPECT_EQ(text(layout.dayCell(10)), c.cell10) << c.W;
        EXPECT_EQ(text(layout.headerCell(6)), c.header6) << c.W;
        EXPECT_EQ(layout.portraitListTop, c.listTop) << c.W;
        // The panel covers columns 2 to 6 of the sixth row exactly.
        EXPECT_EQ(text(layout.panel), text({layout.dayCell(37).left, layout.dayCell(37).top, layout.dayCell(41).right,
                                            layout.dayCell(41).bottom}));
    }
    setDefaultSettings();
}

// A tap finds the cell painted under it. Each cell's box, scaled edge by edge
// as the painter scales it, answers that cell from its first pixel to its
// last, at the tests' resolutions and at ones that scale by a fraction (where
// dividing by a scaled cell size misses by a pixel); the weekday header, the
// hour scale and the sides of the picture answer none.
TEST(MonthLayout, TheCellUnderAPixelIsTheOnePaintedThere)
{
    setDefaultSettings();
    const MonthLayout layout = monthLayout();
    const struct {
        int dpiX, dpiY;
    } screens[] = {{96, 96}, {192, 192}, {144, 144}, {120, 144}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.dpiX << " x " << screen.dpiY << " dpi");
        auto x = [&](int units) { return scaleForDpi(units, screen.dpiX); };
        auto y = [&](int units) { return scaleForDpi(units, screen.dpiY); };
        auto cellAt = [&](int px, int py) { return layout.dayCellAt(px, py, screen.dpiX, screen.dpiY); };
        for (int index = 0; index < 42; ++index) {
            const Box box = layout.dayCell(index);
            EXPECT_EQ(cellAt(x(box.left), y(box.top)), index);
            EXPECT_EQ(cellAt(x(box.right) - 1, y(box.bottom) - 1), index);
        }
        const int middle = y(layout.dayCell(21).top) + 1;
        EXPECT_EQ(cellAt(x(10), y(layout.headerHeight) - 1), -1);
        EXPECT_EQ(cellAt(x(10), y(layout.hourScale.top)), -1);
        EXPECT_EQ(cellAt(-1, middle), -1);
        EXPECT_EQ(cellAt(x(layout.hourScale.right), middle), -1);
    }
}
