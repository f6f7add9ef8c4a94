// Date arithmetic against the platform's own conversions over the whole range
// of years the program allows.

#include "calendar/dates.h"
#include "calendar/month_grid.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <oleauto.h>

namespace {

SYSTEMTIME firstOf(int year, int month)
{
    return dateAt(year, month, 1);
}

}  // namespace

TEST(Dates, AgreeWithThePlatformForEveryMonthFrom1601To9999)
{
    // 1601 is the first year a FILETIME can hold. The loop covers 8399 years, or 100788 months, so
    // the checks are ASSERTs: the first mismatch ends the test instead of flooding the output.
    for (int year = 1601; year <= 9999; ++year) {
        for (int month = 1; month <= 12; ++month) {
            SYSTEMTIME first = firstOf(year, month);
            double platformOle = 0;
            ASSERT_TRUE(SystemTimeToVariantTime(&first, &platformOle));
            // Exact comparison of doubles is sound here, as a date at midnight is a whole number
            // of days.
            ASSERT_EQ(oleDateOf(year, month, 1), platformOle) << year << "-" << month;

            FILETIME file;
            SYSTEMTIME back;
            // SystemTimeToFileTime ignores wDayOfWeek, so the trip to a FILETIME and back makes
            // the platform work the weekday out by itself.
            ASSERT_TRUE(SystemTimeToFileTime(&first, &file));
            ASSERT_TRUE(FileTimeToSystemTime(&file, &back));
            ASSERT_EQ(weekdayOf(year, month, 1), back.wDayOfWeek) << year << "-" << month;

            CivilDate civil = civilFromDays(daysFromCivil(year, month, 1));
            ASSERT_EQ(civil.year, year);
            ASSERT_EQ(civil.month, month);
            ASSERT_EQ(civil.day, 1);
        }
    }
}

TEST(Dates, MonthLengths)
{
    // The century years tell the leap rules apart: 1900 and 2100 divide by 100 but not by 400 and
    // have 28 days, while 2000 divides by 400 and has 29.
    struct Case {
        int year, month, days;
    } cases[] = {
        {2008, 2, 29},  {2009, 2, 28}, {2100, 2, 28},  {2000, 2, 29}, {1900, 2, 28}, {2009, 4, 30},
        {2009, 12, 31}, {1601, 1, 31}, {9999, 12, 31}, {9999, 2, 28}, {1604, 2, 29},
    };
    for (const Case& c : cases)
        EXPECT_EQ(daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(Dates, KnownOleDatesAndWeekdays)
{
    // OLE dates count days from 30 December 1899, so April's 30 days lie between this value and
    // the next.
    EXPECT_EQ(oleDateOf(2008, 4, 1), 39539.0);
    EXPECT_EQ(oleDateOf(2008, 5, 1), 39569.0);
    EXPECT_EQ(oleDateOf(1899, 12, 30), 0.0);
    EXPECT_EQ(weekdayOf(2009, 3, 1), 0);    // Sunday
    EXPECT_EQ(weekdayOf(1601, 1, 1), 1);    // Monday
    EXPECT_EQ(weekdayOf(9999, 12, 31), 5);  // Friday
    EXPECT_EQ(weekdayOf(2026, 12, 22), 2);  // Tuesday
}
