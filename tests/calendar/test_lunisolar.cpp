// The lunisolar calendar: known lunar dates (new-year days, leap months, the
// year the rules disagree), the whole checked range as a calendar, and the
// 六曜 of each month's first day.

#include "base/dates.h"
#include "calendar/lunisolar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct KnownDate {
    int year, month, day;
    LunarDate lunar;
    const wchar_t* rokuyo;
};

const KnownDate knownDates[] = {
    {1873, 1, 1, {12, 3, false}, L"友引"},  // the day the Gregorian calendar was adopted
    {2009, 9, 21, {8, 3, false}, L"仏滅"},
    {2017, 6, 24, {5, 1, true}, L"大安"},  // 閏5月
    {2020, 5, 23, {4, 1, true}, L"仏滅"},  // 閏4月
    {2023, 3, 21, {2, 30, false}, L"先勝"},
    {2023, 3, 22, {2, 1, true}, L"友引"},   // 閏2月
    {2025, 1, 29, {1, 1, false}, L"先勝"},  // 旧正月
    // 2033: the autumn month without a 中気 is no leap month; the one after
    // the solstice month is.
    {2033, 8, 25, {8, 1, false}, L"友引"},
    {2033, 9, 23, {9, 1, false}, L"先負"},
    {2033, 11, 22, {11, 1, false}, L"大安"},
    {2033, 12, 22, {11, 1, true}, L"大安"},
    {2034, 1, 20, {12, 1, false}, L"赤口"},
    {2034, 2, 19, {1, 1, false}, L"先勝"},
    {2200, 12, 31, {11, 25, false}, L"大安"},
};

}  // namespace

TEST(Lunisolar, KnownDates)
{
    for (const KnownDate& k : knownDates) {
        SCOPED_TRACE(testing::Message() << k.year << "-" << k.month << "-" << k.day);
        std::optional<LunarDate> lunar = lunarDateOf(k.year, k.month, k.day);
        ASSERT_TRUE(lunar);
        EXPECT_EQ(lunar->month, k.lunar.month);
        EXPECT_EQ(lunar->day, k.lunar.day);
        EXPECT_EQ(lunar->leap, k.lunar.leap);
        EXPECT_EQ(std::wstring(rokuyoNameOf(k.year, k.month, k.day)), k.rokuyo);
    }
}

TEST(Lunisolar, NoDateOutsideTheCheckedYearsOrForADayThatDoesNotExist)
{
    EXPECT_FALSE(lunarDateOf(1872, 12, 31));
    EXPECT_FALSE(lunarDateOf(2201, 1, 1));
    EXPECT_FALSE(lunarDateOf(2023, 2, 29));
    EXPECT_FALSE(lunarDateOf(2024, 13, 1));
    EXPECT_EQ(rokuyoNameOf(1872, 12, 31), nullptr);
}

// Day after day through every checked year (and across each New Year, where
// one year's table hands over to the next): months of 29 or 30 days, each
// numbered after the one before, a leap month repeating it, never two leap
// months running, and 12 or 13 months from one 11th month to the next.
TEST(Lunisolar, EveryCheckedDayFollowsTheDayBefore)
{
    const std::int64_t first = daysFromCivil(firstLunisolarYear, 1, 1);
    const std::int64_t last = daysFromCivil(lastLunisolarYear, 12, 31);
    CivilDate c = civilFromDays(first);
    LunarDate previous = *lunarDateOf(c.year, c.month, c.day);
    int monthsSinceEleventh = -1;  // -1 until the first 11th month
    for (std::int64_t d = first + 1; d <= last; ++d) {
        c = civilFromDays(d);
        std::optional<LunarDate> lunar = lunarDateOf(c.year, c.month, c.day);
        ASSERT_TRUE(lunar) << c.year << "-" << c.month << "-" << c.day;
        if (lunar->day != 1) {
            ASSERT_EQ(lunar->day, previous.day + 1) << c.year << "-" << c.month << "-" << c.day;
            ASSERT_EQ(lunar->month, previous.month);
            ASSERT_EQ(lunar->leap, previous.leap);
        } else {
            ASSERT_GE(previous.day, 29) << c.year << "-" << c.month << "-" << c.day;
            ASSERT_LE(previous.day, 30);
            if (lunar->leap) {
                ASSERT_EQ(lunar->month, previous.month);
                ASSERT_FALSE(previous.leap);
            } else {
                ASSERT_EQ(lunar->month, previous.month % 12 + 1) << c.year << "-" << c.month << "-" << c.day;
            }
            if (monthsSinceEleventh >= 0)
                ++monthsSinceEleventh;
            if (lunar->month == 11 && !lunar->leap) {
                if (monthsSinceEleventh >= 0) {
                    ASSERT_TRUE(monthsSinceEleventh == 12 || monthsSinceEleventh == 13) << c.year;
                }
                monthsSinceEleventh = 0;
            }
        }
        previous = *lunar;
    }
}

TEST(Lunisolar, RokuyoOfEachMonthsFirstDay)
{
    // The first of 1月 is 先勝, and each month's first day moves one on.
    const wchar_t* const firsts[] = {L"先勝", L"友引", L"先負", L"仏滅", L"大安", L"赤口",
                                     L"先勝", L"友引", L"先負", L"仏滅", L"大安", L"赤口"};
    for (int month = 1; month <= 12; ++month) {
        EXPECT_EQ(std::wstring(rokuyoNames[rokuyoOf({month, 1, false})]), firsts[month - 1]) << month;
        EXPECT_EQ(rokuyoOf({month, 1, true}), rokuyoOf({month, 1, false}));
    }
    EXPECT_EQ(std::wstring(rokuyoNames[rokuyoOf({1, 7, false})]), L"先勝");  // a cycle of six days
}
