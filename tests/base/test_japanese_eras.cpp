// Era years: the heading's year counted in the era of the month's first
// day, and the date fields' reader of plain and era dates.

#include "base/japanese_eras.h"

#include <gtest/gtest.h>

TEST(JapaneseEras, HeadingCountsTheEraOfTheMonthsFirstDay)
{
    struct Case {
        int year, month;
        const wchar_t* heading;
    } cases[] = {
        {1872, 12, L"1872年12月"},                                 // before the Gregorian calendar: no era
        {1873, 1, L"明治 6年 1月"},  {1912, 7, L"明治45年 7月"},   // 大正 begins on the 30th
        {1912, 8, L"大正元年 8月"},  {1926, 12, L"大正15年12月"},  // 昭和 begins on the 25th
        {1927, 1, L"昭和 2年 1月"},  {1989, 1, L"昭和64年 1月"},   // 平成 begins on the 8th
        {1989, 2, L"平成元年 2月"},  {2019, 4, L"平成31年 4月"},  {2019, 5, L"令和元年 5月"},  // 令和 begins on the 1st
        {2026, 12, L"令和 8年12月"}, {2118, 3, L"令和100年 3月"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(yearMonthHeading(c.year, c.month, true), c.heading) << c.year << "-" << c.month;
        // The Gregorian heading is the one the windows have always drawn.
        wchar_t plain[20];
        std::swprintf(plain, 20, L"%4d年%2d月", c.year, c.month);
        EXPECT_EQ(yearMonthHeading(c.year, c.month, false), plain);
    }
}

TEST(JapaneseEras, TypedDatesAccepted)
{
    struct Case {
        const wchar_t* text;
        CivilDate date;
    } cases[] = {
        {L"2026/12/24", {2026, 12, 24}},
        {L"2026-12-24", {2026, 12, 24}},
        {L"2026.1.5", {2026, 1, 5}},
        {L"2026年12月24日", {2026, 12, 24}},
        {L" 2026 / 12 / 24 ", {2026, 12, 24}},
        {L"R8.12.24", {2026, 12, 24}},
        {L"r8/12/24", {2026, 12, 24}},
        {L"Ｒ８．１２．２４", {2026, 12, 24}},  // full width
        {L"令和8年12月24日", {2026, 12, 24}},
        {L"令和 8年12月24日", {2026, 12, 24}},  // as the heading shows it
        {L"令和元年5月1日", {2019, 5, 1}},
        {L"R元.5.1", {2019, 5, 1}},
        {L"H31.4.30", {2019, 4, 30}},
        {L"平成4年2月29日", {1992, 2, 29}},
        {L"S64.1.7", {1989, 1, 7}},
        {L"H1.1.8", {1989, 1, 8}},
        {L"T15.12.24", {1926, 12, 24}},
        {L"S1.12.25", {1926, 12, 25}},
        {L"m6.1.1", {1873, 1, 1}},
        {L"明治45年7月29日", {1912, 7, 29}},
        {L"1601/1/1", {1601, 1, 1}},
        // Without a year: this year's (2026 here).
        {L"12/24", {2026, 12, 24}},
        {L"１２／２４", {2026, 12, 24}},
        {L"1-5", {2026, 1, 5}},
        {L"12月24日", {2026, 12, 24}},
        {L"1224", {2026, 12, 24}},
        {L"0105", {2026, 1, 5}},
        {L"20261224", {2026, 12, 24}},
        {L"20270105", {2027, 1, 5}},
    };
    for (const Case& c : cases) {
        const TypedDate typed = readTypedDate(c.text, 2026);
        EXPECT_EQ(typed.refusal, L"") << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(typed.date.year, c.date.year) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(typed.date.month, c.date.month);
        EXPECT_EQ(typed.date.day, c.date.day);
    }
}

TEST(JapaneseEras, TypedDatesRefusedWithAReason)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* refusal;
    } cases[] = {
        {L"", L"日付を入力してください。"},
        {L"   ", L"日付を入力してください。"},
        {L"2026/13/1", L"月は1から12までの数で入力してください。"},
        {L"R8.0.1", L"月は1から12までの数で入力してください。"},
        {L"2026/2/30", L"2026年2月に30日はありません。"},
        {L"R9.2.29", L"2027年2月に29日はありません。"},
        {L"2026/4/0", L"2026年4月に0日はありません。"},
        {L"R0.5.1", L"和暦の年は1（元年）から入力してください。"},
        {L"R1.4.30", L"令和の日付は2019年5月1日からです。"},  // still 平成
        {L"H1.1.7", L"平成の日付は1989年1月8日からです。"},
        {L"M5.12.31", L"明治の日付は1873年1月1日からです。"},
        {L"S64.1.8", L"昭和の日付は1989年1月7日までです。"},  // already 平成
        {L"H31.5.1", L"平成の日付は2019年4月30日までです。"},
        {L"T16.1.1", L"大正の日付は1926年12月24日までです。"},
        {L"2/30", L"2026年2月に30日はありません。"},
        {L"1332", L"月は1から12までの数で入力してください。"},
        {L"20260230", L"2026年2月に30日はありません。"},
        {L"1600/12/31", L"1601年から9999年までの日付を入力してください。"},
        {L"R8000.1.1", L"1601年から9999年までの日付を入力してください。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readTypedDate(c.text, 2026).refusal, c.refusal) << testing::PrintToString(std::wstring(c.text));

    // What is not a date at all gets the one message that shows the forms.
    const wchar_t* const unreadable[] = {
        L"あした",
        L"2026/12",
        L"2026/12/24/1",
        L"2026/12-24",
        L"2026年12/24",
        L"X8.12.24",
        L"元年5月1日",  // 元 only counts an era's years
        L"令和8年12月24日です",
        L"12026/1/1",
        L"2026/123/1",
        L"R8.12.24 10:00",
        L"12",
        L"122",
        L"12245",
        L"2026122",
        L"12/24/",
        L"12.24",
        L"12月24",
        L"R12/24",
    };
    for (const wchar_t* text : unreadable) {
        const std::wstring refusal = readTypedDate(text, 2026).refusal;
        EXPECT_NE(refusal.find(L"日付として読めません。"), std::wstring::npos)
            << testing::PrintToString(std::wstring(text));
    }
}
