// The month view's geometry in layout units, for the default settings and for
// cells of another size.

#include "render/month_layout.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

std::string text(const Box& box)
{
    return std::to_string(box.left) + "," + std::to_string(box.top) + "-" + std::to_string(box.right) + "," +
           std::to_string(box.bottom);
}

} // namespace

TEST(MonthLayout, RegionsFollowTheCellSizes)
{
    struct Case {
        int W, H, Hd, T;
        const char* picture;   // in the main window
        const char* panel;     // the rest in the picture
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
        EXPECT_EQ(text(layout.panel), text({layout.dayCell(37).left, layout.dayCell(37).top,
                                            layout.dayCell(41).right, layout.dayCell(41).bottom}));
    }
    setDefaultSettings();
}
