// Placing a month's appointments in its day cells: which cells, which flags,
// which colour, in which order.

#include "base/code_pages.h"
#include "base/utf8.h"
#include "settings/category_colours.h"
#include "tests/store/store_fixture.h"

#include <algorithm>

namespace {

// Reads as {day, comes from the day before, goes on to the next day}. A stay from the 10th to the
// 12th is {10,0,1}, {11,1,1}, {12,1,0}.
struct Placement {
    int day;
    int continuedFromPreviousDay;
    int continuesToNextDay;
};

// Walks the cells in grid order, so a stay over several days comes out with its days ascending.
// Entries are matched by subject alone: two appointments sharing one would be mixed in the result,
// which is why the cases below each have their own. An appointment without a summary is found
// under the empty string.
std::vector<Placement> placementsOf(const std::wstring& subject)
{
    std::vector<Placement> found;
    for (const DayCell& cell : monthGrid.cells)
        for (const DayEntry& entry : cell.appointments)
            if (entry.appointment->subject == subject)
                found.push_back({cell.day, entry.continuedFromPreviousDay, entry.continuesToNextDay});
    return found;
}

// EXPECT_EQ on two vectors of placements compares their elements with this; it stands in the
// namespace of Placement so that the lookup from inside std::vector finds it.
bool operator==(const Placement& a, const Placement& b)
{
    return a.day == b.day && a.continuedFromPreviousDay == b.continuedFromPreviousDay &&
           a.continuesToNextDay == b.continuesToNextDay;
}

// Lets a failed comparison print the placements as {day,from,to} instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Placement& p)
{
    return os << "{" << p.day << "," << p.continuedFromPreviousDay << "," << p.continuesToNextDay << "}";
}

using MonthQueryTest = StoreFixture;

}  // namespace

TEST_F(MonthQueryTest, PlacementInTheCellsOfApril2009)
{
    // The times are whole iCalendar lines, each with its own line end, because they are pasted
    // into the event as they stand. An empty placement list means the appointment must show in no
    // cell.
    struct Case {
        const char* subject;
        const char* times;
        std::vector<Placement> placements;
    } cases[] = {
        {"one hour", "DTSTART:20090410T093000\r\nDTEND:20090410T103000\r\n", {{10, 0, 0}}},
        {"two nights", "DTSTART:20090410T220000\r\nDTEND:20090412T020000\r\n", {{10, 0, 1}, {11, 1, 1}, {12, 1, 0}}},
        {"all day", "DTSTART;VALUE=DATE:20090410\r\nDTEND;VALUE=DATE:20090411\r\n", {{10, 0, 0}}},
        {"from March", "DTSTART:20090328T100000\r\nDTEND:20090403T100000\r\n", {{1, 1, 1}, {2, 1, 1}, {3, 1, 0}}},
        {"into May", "DTSTART:20090430T100000\r\nDTEND:20090502T100000\r\n", {{30, 0, 1}}},
        {"at May's first instant", "DTSTART:20090501T000000\r\nDTEND:20090501T010000\r\n", {}},
        // It stops as 31 March ends, like an all-day one ending on the 1st.
        {"ending at April's first instant", "DTSTART:20090331T200000\r\nDTEND:20090401T000000\r\n", {}},
        {"all day ending on the 1st", "DTSTART;VALUE=DATE:20090331\r\nDTEND;VALUE=DATE:20090401\r\n", {}},
        {"all day on the 1st", "DTSTART;VALUE=DATE:20090401\r\nDTEND;VALUE=DATE:20090402\r\n", {{1, 0, 0}}},
        {"all day over the month's end",
         "DTSTART;VALUE=DATE:20090429\r\nDTEND;VALUE=DATE:20090503\r\n",
         {{29, 0, 1}, {30, 1, 1}}},
    };
    // The cases share one calendar, so they also prove that neighbours do not disturb each other.
    // The running number keeps the UIDs apart; events with the same UID could be taken for one.
    std::string events;
    int n = 0;
    for (const Case& c : cases)
        events += vevent("case-" + std::to_string(n++), std::string("SUMMARY:") + c.subject + "\r\n" + c.times);
    ASSERT_EQ(open(events), 0);
    buildMonth(monthOf(2009, 4));
    for (const Case& c : cases)
        EXPECT_EQ(placementsOf(fromUtf8(c.subject)), c.placements) << c.subject;

    // Three of the cases touch the 10th, so the entry is looked for by subject and not by
    // position. The check for end() has to come before the iterator is dereferenced.
    auto hourEntry = std::find_if(cellOf(10).appointments.begin(), cellOf(10).appointments.end(),
                                  [](const DayEntry& e) { return e.appointment->subject == L"one hour"; });
    ASSERT_NE(hourEntry, cellOf(10).appointments.end());
    const Appointment& hour = *hourEntry->appointment;
    // Times of day are hours with a fraction: 09:30 is 9 + 30/60 = 9.5.
    EXPECT_FLOAT_EQ(hour.startHours, 9.5f);
    EXPECT_FLOAT_EQ(hour.endHours, 10.5f);
    EXPECT_EQ(hour.allDay, 0);
    // Nothing that starts in May makes a record, nor anything that stops as
    // March ends.
    for (const Appointment& a : monthAppointments) {
        // placementsOf sees what reached a cell, so a record that was made but placed nowhere
        // would go unnoticed there; this loop looks at the records themselves.
        EXPECT_NE(a.subject, L"at May's first instant");
        EXPECT_NE(a.subject, L"ending at April's first instant");
    }
}

// An appointment that ends at 00:00, later than it starts, stops as the day
// before ends: no stub on the next day, no row in its list, no arrow to it.
// One of no length shows on the day it starts.
TEST_F(MonthQueryTest, AnEndAtMidnightBelongsToTheDayBefore)
{
    // The day of the end counts only if some of it is used: from the 17th at 10:00 to the 19th at
    // 00:00 the last day is the 18th, which therefore has no flag for going on. The case of no
    // length has its end on its own start, and stepping back a day there would put the end before
    // the start.
    struct Case {
        const char* subject;
        const char* times;
        std::vector<Placement> placements;
    } cases[] = {
        {"22:00 to midnight", "DTSTART:20090415T220000\r\nDTEND:20090416T000000\r\n", {{15, 0, 0}}},
        {"two days to midnight", "DTSTART:20090417T100000\r\nDTEND:20090419T000000\r\n", {{17, 0, 1}, {18, 1, 0}}},
        {"to May's first instant", "DTSTART:20090430T220000\r\nDTEND:20090501T000000\r\n", {{30, 0, 0}}},
        {"all day on the 30th", "DTSTART;VALUE=DATE:20090430\r\nDTEND;VALUE=DATE:20090501\r\n", {{30, 0, 0}}},
        {"all day of no length", "DTSTART;VALUE=DATE:20090410\r\nDTEND;VALUE=DATE:20090410\r\n", {{10, 0, 0}}},
    };
    std::string events;
    int n = 0;
    for (const Case& c : cases)
        events += vevent("midnight-" + std::to_string(n++), std::string("SUMMARY:") + c.subject + "\r\n" + c.times);
    ASSERT_EQ(open(events), 0);
    buildMonth(monthOf(2009, 4));
    for (const Case& c : cases)
        EXPECT_EQ(placementsOf(fromUtf8(c.subject)), c.placements) << c.subject;
    // The 16th is touched by the first case's end and by nothing else, so a count of 0 shows that
    // no stub was left there.
    EXPECT_EQ(cellOf(16).appointmentCount, 0);
}

// An occurrence that would end after the calendar's last day ends with it,
// and the month's later appointments are read after it.
TEST_F(MonthQueryTest, AnOccurrenceEndingAfter9999LeavesTheRestOfTheMonth)
{
    // 2,900,000 days are about 7,940 years. The occurrence of 2009 ends around 9949 and still
    // fits, while the one of 2070 would end around 10010 and has to be cut. The second event lies
    // in the same month to show that reading goes on after the cut.
    ASSERT_EQ(open(vevent("ages", "SUMMARY:ages\r\nDTSTART:20090410T090000\r\nDURATION:P2900000D\r\n"
                                  "RRULE:FREQ=YEARLY\r\n") +
                   vevent("later", "SUMMARY:later\r\nDTSTART:20700420T100000\r\nDTEND:20700420T110000\r\n")),
              0);
    buildMonth(monthOf(2070, 4));
    EXPECT_EQ(placementsOf(L"later"), (std::vector<Placement>{{20, 0, 0}}));
    // The yearly occurrences from 2009 to 2069 are still running in April 2070 and have the same
    // subject, so the start year is needed to pick the one that begins in this month.
    auto late = std::find_if(monthAppointments.begin(), monthAppointments.end(),
                             [](const Appointment& a) { return a.subject == L"ages" && a.start.wYear == 2070; });
    ASSERT_NE(late, monthAppointments.end());
    EXPECT_EQ(late->end.wYear, 9999);
    EXPECT_EQ(late->end.wMonth, 12);
    EXPECT_EQ(late->end.wDay, 31);
}

// Occurrences a second apart that each last a year would put every one of
// them in every cell: a series fills no more day entries of a month than
// the store hands out occurrences, the earliest first.
TEST_F(MonthQueryTest, LongOccurrencesCloseTogetherFillOnlyTheirShareOfTheMonth)
{
    // 52 weeks are 364 days, so an occurrence starting early on 1 January covers the whole of
    // April and takes 30 day entries, one per cell.
    ASSERT_EQ(open(vevent("dense", "SUMMARY:dense\r\nDTSTART:20090101T000000\r\nDURATION:P52W\r\n"
                                   "RRULE:FREQ=SECONDLY\r\n")),
              0);
    buildMonth(monthOf(2009, 4));
    size_t entries = 0;
    for (int day = 1; day <= 30; ++day) {
        // Equal sizes in the 30 cells mean that no occurrence was cut off partway through the
        // month.
        entries += cellOf(day).appointments.size();
        EXPECT_EQ(cellOf(day).appointments.size(), cellOf(1).appointments.size()) << day;
    }
    // The limit of 50000 entries holds 1666 whole occurrences of 30 days, 49980 entries; one more
    // would make 50010. The lower bound allows a shortfall of less than one occurrence, so a
    // series cut much too early fails as well.
    EXPECT_LE(entries, 50000u);
    EXPECT_GT(entries, 50000u - 30);
    EXPECT_EQ(monthAppointments.size(), entries / 30);
    // The occurrences kept start within the first 1666 seconds of 1 January, so the first record's
    // day is 1 although the month shown is April.
    EXPECT_EQ(monthAppointments.front().start.wDay, 1);
}

TEST_F(MonthQueryTest, RecordsAscendByStartAndDaysListThemInThatOrder)
{
    // The events are written out of order on purpose, so that the order of the file cannot pass
    // for the order of the starts.
    ASSERT_EQ(open(vevent("late", "SUMMARY:late\r\nDTSTART:20090410T150000\r\nDTEND:20090410T160000\r\n") +
                   vevent("early", "SUMMARY:early\r\nDTSTART:20090410T080000\r\nDTEND:20090410T090000\r\n") +
                   vevent("long", "SUMMARY:long\r\nDTSTART:20090409T120000\r\nDTEND:20090411T120000\r\n")),
              0);
    buildMonth(monthOf(2009, 4));
    ASSERT_EQ(monthAppointments.size(), 3u);
    // The long one starts at 12:00, later in the day than the early one at 08:00, but on the 9th:
    // the order goes by date and time together, not by the time of day.
    EXPECT_EQ(monthAppointments[0].subject, L"long");
    EXPECT_EQ(monthAppointments[1].subject, L"early");
    EXPECT_EQ(monthAppointments[2].subject, L"late");
    const DayCell& tenth = cellOf(10);
    ASSERT_EQ(tenth.appointmentCount, 3);
    EXPECT_EQ(tenth.appointments[0].appointment->subject, L"long");
    EXPECT_EQ(tenth.appointments[2].appointment->subject, L"late");
}

TEST_F(MonthQueryTest, WeeklySeriesGivesOneRecordPerOccurrence)
{
    // The Mondays of April 2009 are the 6th, 13th, 20th and 27th. EXDATE takes out the 20th, and
    // it has to name the start time of the occurrence as well as its date.
    ASSERT_EQ(open(vevent("weekly", "SUMMARY:定例\r\nDTSTART:20090302T100000\r\nDTEND:20090302T110000\r\n"
                                    "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nEXDATE:20090420T100000\r\n")),
              0);
    buildMonth(monthOf(2009, 4));
    std::vector<int> days;
    for (const Appointment& a : monthAppointments) {
        EXPECT_EQ(a.recurring, 1);
        // The occurrences are separate records but share the oid of their series, so an oid alone
        // does not tell which occurrence is meant.
        EXPECT_EQ(a.oid, monthAppointments.front().oid);
        days.push_back(a.start.wDay);
    }
    EXPECT_EQ(days, (std::vector<int>{6, 13, 27}));
    EXPECT_NE(monthAppointments.front().oid, 0u);
}

TEST_F(MonthQueryTest, ColourComesFromTheFirstCategory)
{
    // The first name alone decides, and it must match exactly: a leading space or a small b is
    // enough to miss. A first name without a colour gives RGB(128, 0, 0) even when the second has
    // one, as in the second case.
    struct Case {
        const char* categories;
        COLORREF colour;
    } cases[] = {
        {"仕事,個人", RGB(0, 0, 255)}, {"個人,仕事", RGB(128, 0, 0)}, {" 仕事", RGB(128, 0, 0)},
        {"business", RGB(128, 0, 0)},  {"Business", RGB(0, 255, 0)},  {"", RGB(128, 0, 0)},
    };
    std::string events;
    int n = 0;
    for (const Case& c : cases) {
        // Case n falls on day 10 + n, the 10th to the 15th. The records ascend by start, so record
        // i belongs to case i, which the comparison at the end relies on.
        char times[80];
        std::snprintf(times, sizeof times, "SUMMARY:x\r\nDTSTART:200904%dT100000\r\nDTEND:200904%dT110000\r\n", 10 + n,
                      10 + n);
        std::string lines = times;
        // The empty case gets no CATEGORIES line at all, rather than one without a value.
        if (*c.categories)
            lines.append("CATEGORIES:").append(c.categories).append("\r\n");
        char uid[16];
        // The number moves on here, after the dates above have used it, so that UID and day belong
        // to the same case.
        std::snprintf(uid, sizeof uid, "c%d", n++);
        events += vevent(uid, lines);
    }
    // The two files differ in encoding: the colours are Shift-JIS, the category list is UTF-8. The
    // pim folder must exist before the list is written, as opening a file for writing makes no
    // folders.
    folder.write(L"catcol.config", encodeText(L"仕事,0,0,255;\r\nBusiness,0,255,0;\r\n", codePageShiftJis));
    folder.makeFolder(L"pim");
    folder.write(L"pim\\categories.txt", toUtf8(L"1\t仕事\n2\t個人\n3\tBusiness\n"));
    ASSERT_EQ(open(events), 0);
    buildMonth(monthOf(2009, 4));
    ASSERT_EQ(monthAppointments.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(monthAppointments[i].colour, cases[i].colour) << cases[i].categories;
}

TEST_F(MonthQueryTest, TextsAreNeverAbsentAndDecemberReachesIntoJanuary)
{
    // The first event runs over New Year and the second starts at January's first instant, so
    // December must count one record and not two.
    ASSERT_EQ(open(vevent("bare", "DTSTART:20091231T230000\r\nDTEND:20100101T010000\r\n") +
                   vevent("jan", "SUMMARY:January\r\nDTSTART:20100101T000000\r\nDTEND:20100101T010000\r\n")),
              0);
    buildMonth(monthOf(2009, 12));
    ASSERT_EQ(monthAppointments.size(), 1u);
    const Appointment& bare = monthAppointments.front();
    EXPECT_TRUE(bare.subject.empty());
    EXPECT_TRUE(bare.location.empty());
    EXPECT_TRUE(bare.categories.empty());
    EXPECT_EQ(placementsOf(L""), (std::vector<Placement>{{31, 0, 1}}));

    // The same appointment seen from the other side: its entry on the 1st now says it came from
    // the day before, though that day is outside the month.
    buildMonth(monthOf(2010, 1));
    EXPECT_EQ(placementsOf(L""), (std::vector<Placement>{{1, 1, 0}}));
    EXPECT_EQ(placementsOf(L"January"), (std::vector<Placement>{{1, 0, 0}}));
}

TEST_F(MonthQueryTest, ANewMonthKeepsNothingOfThePreviousOne)
{
    // April's first record fills subject, location and categories, while May's single record has
    // none of them, so any text carried over would show in it.
    ASSERT_EQ(open(vevent("full", "SUMMARY:full\r\nLOCATION:渋谷\r\nCATEGORIES:仕事\r\nDTSTART:20090410T100000\r\n"
                                  "DTEND:20090410T110000\r\n") +
                   vevent("other", "SUMMARY:other\r\nDTSTART:20090415T100000\r\nDTEND:20090415T110000\r\n") +
                   vevent("bare", "DTSTART:20090505T100000\r\nDTEND:20090505T110000\r\n")),
              0);
    buildMonth(monthOf(2009, 4));
    ASSERT_EQ(monthAppointments.size(), 2u);
    buildMonth(monthOf(2009, 5));
    ASSERT_EQ(monthAppointments.size(), 1u);
    const Appointment& bare = monthAppointments.front();
    EXPECT_TRUE(bare.subject.empty());
    EXPECT_TRUE(bare.location.empty());
    EXPECT_TRUE(bare.categories.empty());
    EXPECT_EQ(bare.start.wDay, 5);
    // The entry points at the record in monthAppointments itself, not at a copy. The reference is
    // therefore taken after the second build; one from April must not be used once the month is
    // rebuilt.
    EXPECT_EQ(cellOf(5).appointments.front().appointment, &bare);
    EXPECT_TRUE(cellOf(10).appointments.empty());
}

TEST_F(MonthQueryTest, ADayWithMoreItemsThanTheCountHoldsKeepsThemAllAndNeverWraps)
{
    // 40000 seconds are 11 hours, 6 minutes and 40 seconds, so the series from 09:00 ends at
    // 20:06:40 and stays within the 10th.
    ASSERT_EQ(open(vevent("many", "DTSTART:20090410T090000\r\nDURATION:PT1S\r\nRRULE:FREQ=SECONDLY;COUNT=40000\r\n"
                                  "SUMMARY:many\r\n")),
              0);
    buildMonth(monthOf(2009, 4));
    const DayCell& day = cellOf(10);
    // The list keeps its full length while the count stops at its maximum, so on such a day the
    // size of the list is the true number.
    EXPECT_EQ(day.appointments.size(), 40000u);
    EXPECT_EQ(day.appointmentCount, maxAppointmentCount);
}
