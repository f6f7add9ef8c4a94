// Laying out the 42 cells: leading, in-month and trailing cells, the cursor on
// today, holidays, and the lookup of a day's cell.

#include "base/clock.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

SYSTEMTIME date(int year, int month, int day)
{
    return dateAt(year, month, day);
}

class MonthGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDefaultSettings();
        SYSTEMTIME today = date(2009, 3, 18);
        fixLocalNow(&today);
        monthGrid.cursor = noCursor;
    }
    void TearDown() override { fixLocalNow(nullptr); }

    void build(int year, int month, int firstDay = 0)
    {
        Settings.FirstDayWeek = static_cast<BYTE>(firstDay);
        layoutMonth(date(year, month, 1));
    }

    // Every cell against the layout rule: leading, days in order, trailing.
    void expectLayout(int lead, int days)
    {
        for (int i = 0; i < cellCount; ++i) {
            const DayCell& cell = monthGrid.cells[i];
            EXPECT_EQ(cell.weekday, (firstDayOfWeek() + i % 7) % 7) << i;
            if (i < lead) {
                EXPECT_EQ(cell.kind, CellLeading) << i;
            } else if (i < lead + days) {
                EXPECT_EQ(cell.kind, CellInMonth) << i;
                EXPECT_EQ(cell.day, i - lead + 1) << i;
            } else {
                EXPECT_EQ(cell.kind, CellTrailing) << i;
            }
            if (cell.kind != CellInMonth) {
                EXPECT_EQ(cell.day, 0);
                EXPECT_EQ(cell.isHoliday | cell.isToday, 0);
                EXPECT_EQ(cell.holidayName, nullptr);
            }
        }
    }
};

}  // namespace

TEST_F(MonthGridTest, LayoutOfMonths)
{
    struct Case {
        int year, month, firstDay, lead, days;
    } cases[] = {
        {2009, 3, 0, 0, 31},  // the 1st is a Sunday: no leading cell
        {2009, 3, 1, 6, 31},  // Monday first: six leading cells
        {2009, 2, 0, 0, 28},  // the last two rows are trailing
        {2010, 5, 0, 6, 31},  // a 31-day month starting in the last column
        {2009, 3, 7, 0, 31},  // an out-of-range first day counts as Sunday
        {2009, 3, 200, 0, 31}, {1601, 1, 0, 1, 31}, {9999, 12, 0, 3, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << " first " << c.firstDay);
        build(c.year, c.month, c.firstDay);
        expectLayout(c.lead, c.days);
        EXPECT_EQ(monthGrid.displayedMonth.wDay, 1);
        EXPECT_EQ(monthGrid.displayedMonth.wDayOfWeek, (c.lead + firstDayOfWeek()) % 7);
    }
}

TEST_F(MonthGridTest, CursorLandsOnTodayOnlyFromNone)
{
    build(2009, 3);
    EXPECT_EQ(monthGrid.cursor, 17);
    EXPECT_EQ(monthGrid.cells[17].isToday, 1);

    monthGrid.cursor = 3;
    build(2009, 3);
    EXPECT_EQ(monthGrid.cursor, 3);  // a cursor elsewhere stays
    EXPECT_EQ(monthGrid.cells[17].isToday, 1);

    monthGrid.cursor = noCursor;
    build(2009, 4);  // a month without today
    EXPECT_EQ(monthGrid.cursor, noCursor);
    for (const DayCell& cell : monthGrid.cells)
        EXPECT_EQ(cell.isToday, 0);
}

TEST_F(MonthGridTest, HolidaysAreMarkedWithTheirNames)
{
    build(2009, 9);  // 1 September 2009 is a Tuesday: lead 2
    EXPECT_STREQ(monthGrid.cells[2 + 20].holidayName, L"敬老の日");
    EXPECT_STREQ(monthGrid.cells[2 + 21].holidayName, L"国民の休日");
    EXPECT_STREQ(monthGrid.cells[2 + 22].holidayName, L"秋分の日");
    int marked = 0;
    for (const DayCell& cell : monthGrid.cells)
        marked += cell.isHoliday;
    EXPECT_EQ(marked, 3);
}

TEST_F(MonthGridTest, CellOfDay)
{
    build(2009, 4);  // 30 days, the 1st a Wednesday: lead 3
    EXPECT_EQ(cellOfDay(1), 3);
    EXPECT_EQ(cellOfDay(30), 32);
    EXPECT_EQ(cellOfDay(31), 32);  // beyond the month: the last day
    EXPECT_EQ(cellOfDay(0), 32);
}

TEST_F(MonthGridTest, ClearCellsEmptiesEverything)
{
    build(2009, 3);
    clearCells();
    for (const DayCell& cell : monthGrid.cells) {
        EXPECT_EQ(cell.day | cell.kind | cell.isHoliday | cell.isToday | cell.weekday, 0);
        EXPECT_EQ(cell.appointmentCount, 0);
        EXPECT_TRUE(cell.appointments.empty());
    }
}
