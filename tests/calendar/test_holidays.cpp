// The holidays of landmark years against the official lists, and the order in
// which a month lists them.

#include "calendar/dates.h"
#include "calendar/holidays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs the calculation for one month and expects it to report 1, even for months and years without
// holidays. A failed expectation is recorded but doesn't stop the caller, which still gets the
// list.
HolidayList holidaysOf(int year, int month)
{
    SYSTEMTIME date = dateAt(year, month, 17);  // the day is ignored
    HolidayList list;
    EXPECT_EQ(computeHolidays(date, list), 1);
    return list;
}

// "M/D name" for each entry of the month, in list order.
std::vector<std::wstring> entriesOf(int year, int month)
{
    std::vector<std::wstring> entries;
    HolidayList list = holidaysOf(year, month);
    // The list has a fixed end mark, an entry with day 0. Once one is seen, every later entry must
    // be empty as well: days 21, 0, 22 would fail, since a reader that stops at the first 0 would
    // miss the 22nd.
    bool ended = false;
    for (const HolidayEntry& entry : list.entries) {
        if (entry.day == 0) {
            ended = true;
            EXPECT_EQ(entry.name, nullptr);
            continue;
        }
        EXPECT_FALSE(ended) << "an entry after the end of the list";
        entries.push_back(std::to_wstring(month) + L"/" + std::to_wstring(entry.day) + L" " + entry.name);
    }
    return entries;
}

// The whole year sorted by date, one line per holiday.
std::wstring yearOf(int year)
{
    std::wstring text;
    for (int month = 1; month <= 12; ++month) {
        std::vector<std::pair<int, std::wstring>> days;
        HolidayList list = holidaysOf(year, month);
        // Unused entries must be skipped before their name is touched, because it is null and
        // can't be made into a string.
        for (const HolidayEntry& entry : list.entries)
            if (entry.day)
                days.emplace_back(entry.day, entry.name);
        // The month's own order is not by date: September 2009 comes as 21, 23, 22 and has to
        // become 21, 22, 23 to match the official list.
        std::sort(days.begin(), days.end());
        for (const auto& [day, name] : days)
            text += std::to_wstring(month) + L"/" + std::to_wstring(day) + L" " + name + L"\n";
    }
    return text;
}

}  // namespace

TEST(Holidays, LandmarkYearsMatchTheOfficialLists)
{
    // Each year is compared as one string, so a missing, extra, misnamed or misplaced holiday
    // fails it. 2019 also tests a rule across a month's end: 30 April is a holiday only because it
    // lies between 29 April and 1 May, so April can't be worked out without looking at May.
    struct Case {
        int year;
        const wchar_t* holidays;
    } cases[] = {
        {1988, L"1/1 元旦\n1/15 成人の日\n2/11 建国記念の日\n3/20 春分の日\n3/21 振り替え休日\n4/29 天皇誕生日\n"
               L"5/3 憲法記念日\n5/4 国民の休日\n5/5 こどもの日\n9/15 敬老の日\n9/23 秋分の日\n10/10 体育の日\n"
               L"11/3 文化の日\n11/23 勤労感謝の日\n"},
        {1998, L"1/1 元旦\n1/15 成人の日\n2/11 建国記念の日\n3/21 春分の日\n4/29 みどりの日\n5/3 憲法記念日\n"
               L"5/4 振り替え休日\n5/5 こどもの日\n7/20 海の日\n9/15 敬老の日\n9/23 秋分の日\n10/10 体育の日\n"
               L"11/3 文化の日\n11/23 勤労感謝の日\n12/23 天皇誕生日\n"},
        {2003, L"1/1 元旦\n1/13 成人の日\n2/11 建国記念の日\n3/21 春分の日\n4/29 みどりの日\n5/3 憲法記念日\n"
               L"5/5 こどもの日\n7/21 海の日\n9/15 敬老の日\n9/23 秋分の日\n10/13 体育の日\n11/3 文化の日\n"
               L"11/23 勤労感謝の日\n11/24 振り替え休日\n12/23 天皇誕生日\n"},
        {2009, L"1/1 元旦\n1/12 成人の日\n2/11 建国記念の日\n3/20 春分の日\n4/29 昭和の日\n5/3 憲法記念日\n"
               L"5/4 みどりの日\n5/5 こどもの日\n5/6 振り替え休日\n7/20 海の日\n9/21 敬老の日\n9/22 国民の休日\n"
               L"9/23 秋分の日\n10/12 体育の日\n11/3 文化の日\n11/23 勤労感謝の日\n12/23 天皇誕生日\n"},
        // The first years of 昭和の日 (4/29, with みどりの日 moved to 5/4) and
        // of 山の日.
        {2007, L"1/1 元旦\n1/8 成人の日\n2/11 建国記念の日\n2/12 振り替え休日\n3/21 春分の日\n4/29 昭和の日\n"
               L"4/30 振り替え休日\n5/3 憲法記念日\n5/4 みどりの日\n5/5 こどもの日\n7/16 海の日\n9/17 敬老の日\n"
               L"9/23 秋分の日\n9/24 振り替え休日\n10/8 体育の日\n11/3 文化の日\n11/23 勤労感謝の日\n"
               L"12/23 天皇誕生日\n12/24 振り替え休日\n"},
        {2016, L"1/1 元旦\n1/11 成人の日\n2/11 建国記念の日\n3/20 春分の日\n3/21 振り替え休日\n4/29 昭和の日\n"
               L"5/3 憲法記念日\n5/4 みどりの日\n5/5 こどもの日\n7/18 海の日\n8/11 山の日\n9/19 敬老の日\n"
               L"9/22 秋分の日\n10/10 体育の日\n11/3 文化の日\n11/23 勤労感謝の日\n12/23 天皇誕生日\n"},
        {2019, L"1/1 元旦\n1/14 成人の日\n2/11 建国記念の日\n3/21 春分の日\n4/29 昭和の日\n4/30 国民の休日\n"
               L"5/1 天皇の即位の日\n5/2 国民の休日\n5/3 憲法記念日\n5/4 みどりの日\n5/5 こどもの日\n"
               L"5/6 振り替え休日\n7/15 海の日\n8/11 山の日\n8/12 振り替え休日\n9/16 敬老の日\n9/23 秋分の日\n"
               L"10/14 体育の日\n10/22 即位礼正殿の儀の行われる日\n11/3 文化の日\n11/4 振り替え休日\n"
               L"11/23 勤労感謝の日\n"},
        {2020, L"1/1 元旦\n1/13 成人の日\n2/11 建国記念の日\n2/23 天皇誕生日\n2/24 振り替え休日\n3/20 春分の日\n"
               L"4/29 昭和の日\n5/3 憲法記念日\n5/4 みどりの日\n5/5 こどもの日\n5/6 振り替え休日\n7/23 海の日\n"
               L"7/24 スポーツの日\n8/10 山の日\n9/21 敬老の日\n9/22 秋分の日\n11/3 文化の日\n11/23 勤労感謝の日\n"},
        {2021, L"1/1 元旦\n1/11 成人の日\n2/11 建国記念の日\n2/23 天皇誕生日\n3/20 春分の日\n4/29 昭和の日\n"
               L"5/3 憲法記念日\n5/4 みどりの日\n5/5 こどもの日\n7/22 海の日\n7/23 スポーツの日\n8/8 山の日\n"
               L"8/9 振り替え休日\n9/20 敬老の日\n9/23 秋分の日\n11/3 文化の日\n11/23 勤労感謝の日\n"},
        {2026, L"1/1 元旦\n1/12 成人の日\n2/11 建国記念の日\n2/23 天皇誕生日\n3/20 春分の日\n4/29 昭和の日\n"
               L"5/3 憲法記念日\n5/4 みどりの日\n5/5 こどもの日\n5/6 振り替え休日\n7/20 海の日\n8/11 山の日\n"
               L"9/21 敬老の日\n9/22 国民の休日\n9/23 秋分の日\n10/12 スポーツの日\n11/3 文化の日\n"
               L"11/23 勤労感謝の日\n"},
        {1948, L"9/23 秋分の日\n11/3 文化の日\n11/23 勤労感謝の日\n"},
        {1947, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(yearOf(c.year), c.holidays) << c.year;
}

TEST(Holidays, MonthsListTheirHolidaysInRuleOrder)
{
    using List = std::vector<std::wstring>;
    // The 22nd is a holiday only because it lies between two others, so it is listed after both of
    // them and not by date.
    EXPECT_EQ(entriesOf(2009, 9), (List{L"9/21 敬老の日", L"9/23 秋分の日", L"9/22 国民の休日"}));
    EXPECT_EQ(entriesOf(2015, 9), (List{L"9/21 敬老の日", L"9/23 秋分の日", L"9/22 国民の休日"}));
    // 3 May 2009 is a Sunday, but the 4th and 5th are holidays already, so the substitute moves on
    // to the 6th.
    EXPECT_EQ(entriesOf(2009, 5), (List{L"5/3 憲法記念日", L"5/4 みどりの日", L"5/5 こどもの日", L"5/6 振り替え休日"}));
    // 1 January 2006 is a Sunday. Its substitute stands right after it, before the later holiday
    // of the month.
    EXPECT_EQ(entriesOf(2006, 1), (List{L"1/1 元旦", L"1/2 振り替え休日", L"1/9 成人の日"}));
    // Here the day between two holidays does stand in date order, unlike in September.
    EXPECT_EQ(entriesOf(2006, 5), (List{L"5/3 憲法記念日", L"5/4 国民の休日", L"5/5 こどもの日"}));
    // 3 May 1998 is a Sunday, so the 4th is its substitute and doesn't get the name it has in
    // 2006.
    EXPECT_EQ(entriesOf(1998, 5), (List{L"5/3 憲法記念日", L"5/4 振り替え休日", L"5/5 こどもの日"}));
    // An equinox on a Sunday is followed directly by its substitute.
    EXPECT_EQ(entriesOf(2015, 3), (List{L"3/21 春分の日"}));
    // 21 March is a Sunday in 2010 but a Saturday in 2015, so only this year has a substitute.
    EXPECT_EQ(entriesOf(2010, 3), (List{L"3/21 春分の日", L"3/22 振り替え休日"}));
    EXPECT_TRUE(entriesOf(2009, 6).empty());
    EXPECT_TRUE(entriesOf(2009, 8).empty());
    // The year before each of those laws.
    EXPECT_TRUE(entriesOf(2015, 8).empty());
    EXPECT_EQ(entriesOf(2006, 4), (List{L"4/29 みどりの日"}));
    // No national holiday is made up next to an equinox that is not known.
    for (const std::wstring& entry : entriesOf(2100, 9))
        EXPECT_EQ(entry.find(L"国民の休日"), std::wstring::npos) << entry;
    // The 1st and the 3rd to 5th are holidays by name, the 2nd lies between two of them, and the
    // 6th stands in for Sunday the 5th. Only the count is checked here; the names are in the table
    // for 2019.
    EXPECT_EQ(entriesOf(2019, 5).size(), 6u);
}

TEST(Holidays, EquinoxDays)
{
    // The numbers are days of March and September, with 0 where the year must list no equinox at
    // all.
    struct Case {
        int year, vernal, autumnal;
    } cases[] = {
        {2000, 20, 23},
        {2009, 20, 23},
        {2012, 20, 22},
        {2020, 20, 22},
        {1999, 21, 23},
        {2003, 21, 23},
        {2010, 21, 23},
        {2015, 21, 23},
        // From 2100 the constants published for the next century; none
        // is published beyond 2150, and no day is better than a wrong one.
        {2099, 20, 23},
        {2100, 20, 23},
        {2104, 20, 23},
        {2148, 20, 22},
        {2150, 21, 23},
        {2151, 0, 0},
        {4700, 0, 0},
        {9999, 0, 0},
    };
    // Finds a holiday by its name, wherever it stands in the list, and gives 0 when it isn't
    // there. That 0 is what the rows from 2151 on compare with. Unused entries have a null name,
    // so it is tested before the comparison.
    auto dayOf = [](int year, int month, const wchar_t* name) {
        HolidayList list = holidaysOf(year, month);
        for (const HolidayEntry& entry : list.entries)
            if (entry.name && std::wstring(entry.name) == name)
                return static_cast<int>(entry.day);
        return 0;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dayOf(c.year, 3, L"春分の日"), c.vernal) << c.year;
        EXPECT_EQ(dayOf(c.year, 9, L"秋分の日"), c.autumnal) << c.year;
    }
}
