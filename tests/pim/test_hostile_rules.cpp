// Rules written to make the store work without end: each gives its answer
// at once, holds no more instances than the cap, and says when it cut some.

#include "platform/pim/calendar_file.h"
#include "platform/pim/calendar_index.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/occurrences.h"
#include "platform/pim/recurrence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pim;

namespace {

// Each line passed in must bring its own CRLF, because END:VEVENT is joined straight on; a last
// line without one would run into it.
std::string calendarWith(const std::string& eventLines)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:h\r\n" + eventLines +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Values joined by commas, appended piece by piece (GCC 12 takes
// `"," + std::string` for an overlapping copy).
void addValue(std::string& list, int v)
{
    // An empty list means no value was added yet, so the first gets no comma: adding 1 and then -1
    // gives "1,-1".
    if (!list.empty())
        list += ',';
    list += std::to_string(v);
}

// Both ends are included: every(0, 3) gives "0,1,2,3". With `from` above `to` the loop does not
// run and the list stays empty.
std::string every(int from, int to)
{
    std::string list;
    for (int v = from; v <= to; ++v)
        addValue(list, v);
    return list;
}

// Every position of a year's candidates from either end, five times over.
std::string thousandsOfPositions()
{
    // Yields 5 x 366 x 2 = 3660 values in the order 1,-1,2,-2 and so on. A period of one second
    // has a single candidate, so just 1 and -1 can pick it, each of them written five times; the
    // instance must still be listed once.
    std::string list;
    for (int round = 0; round < 5; ++round)
        for (int v = 1; v <= 366; ++v) {
            addValue(list, v);
            addValue(list, -v);
        }
    return list;
}

// Together these allow 24 x 60 x 60 = 86400 times a day, so as filters they leave no second out.
// There is no semicolon at either end: the rule in front must supply its own.
const std::string allTimes = "BYHOUR=" + every(0, 23) + ";BYMINUTE=" + every(0, 59) + ";BYSECOND=" + every(0, 59);

struct Listing {
    std::vector<std::int64_t> starts;
    bool complete = false;
};

// Success and completeness are separate answers: a listing that was cut must still return true,
// with `complete` false. The zone is fixed at offset 0, so the starts compare directly with
// makeWall values.
Listing listingOf(const std::string& lines, std::int64_t from, std::int64_t to)
{
    Listing listing;
    std::vector<OccurrenceLine> found;
    EXPECT_TRUE(listOccurrences(calendarWith(lines), from, to, fixedTimeZone(0), found, &listing.complete));
    for (const OccurrenceLine& l : found)
        listing.starts.push_back(l.start);
    return listing;
}

}  // namespace

// COUNT decides how a distant start is handled. Without it, the rule from the year 0 is expected
// to list from the window's first second; with it, the instances before the window use up the
// count, so the answer may be empty and marked as cut.
TEST(HostileRules, EachGivesABoundedAnswerAndSaysWhenItWasCut)
{
    const std::int64_t january = makeWall(2024, 1, 1), february = makeWall(2024, 2, 1);
    const std::int64_t nine = makeWall(2024, 1, 1, 9);
    // Signed, so that it adds to wall times: a series with an instance each second from `nine` has
    // its last one under the cap at nine + cap - 1.
    const std::int64_t cap = static_cast<std::int64_t>(mostInstancesOfASeries);
    // `first` and `last` are ignored when `count` is 0. DTSTART is listed even when the rule never
    // gives it, which is why 30 February yields one start. In the last case a step of 2 from
    // second 1 stays on odd seconds while BYSECOND lists even ones: again one start, but
    // `complete` is false.
    struct Case {
        const char* what;
        std::string lines;
        std::int64_t from, to;
        std::size_t count;
        std::int64_t first, last;  // of the starts listed
        bool complete;
    } cases[] = {
        {"a minute rule whose days never come",
         "DTSTART:20240101T090000\r\nRRULE:FREQ=MINUTELY;COUNT=2;BYMONTH=2;BYMONTHDAY=30\r\n", january, february, 1,
         nine, nine, true},
        {"a second rule whose days never come",
         "DTSTART:20240101T090000\r\nRRULE:FREQ=SECONDLY;COUNT=2;BYMONTH=2;BYMONTHDAY=30\r\n", january, february, 1,
         nine, nine, true},
        {"two billion seconds counted", "DTSTART:20240101T090000\r\nRRULE:FREQ=SECONDLY;COUNT=2000000000\r\n", january,
         february, mostInstancesOfASeries, nine, nine + cap - 1, false},
        {"the counted seconds beyond the cap", "DTSTART:20240101T090000\r\nRRULE:FREQ=SECONDLY;COUNT=2000000000\r\n",
         makeWall(2024, 1, 10), february, 0, 0, 0, false},
        {"every second of every day", "DTSTART:20240101T090000\r\nRRULE:FREQ=DAILY;" + allTimes + "\r\n", january,
         february, mostInstancesOfASeries, nine, nine + cap - 1, false},
        {"every second, filtered by every value", "DTSTART:20240101T090000\r\nRRULE:FREQ=SECONDLY;" + allTimes + "\r\n",
         january, february, mostInstancesOfASeries, nine, nine + cap - 1, false},
        {"thousands of positions of each second",
         "DTSTART:20240101T090000\r\nRRULE:FREQ=SECONDLY;BYSETPOS=" + thousandsOfPositions() + "\r\n", january,
         february, mostInstancesOfASeries, nine, nine + cap - 1, false},
        {"every second since the year 0", "DTSTART:00000101T000000\r\nRRULE:FREQ=SECONDLY\r\n", january, february,
         mostInstancesOfASeries, january, january + cap - 1, false},
        {"leap days' seconds counted from the year 0",
         "DTSTART:00000101T000000\r\nRRULE:FREQ=SECONDLY;COUNT=2000000000;BYMONTH=2;BYMONTHDAY=29\r\n",
         makeWall(2024, 2, 1), makeWall(2024, 3, 1), 0, 0, 0, false},
        {"a step that never lands on a listed second",
         "DTSTART:20240101T090001\r\nRRULE:FREQ=SECONDLY;INTERVAL=2;BYSECOND=0,2,4;COUNT=3\r\n", january, february, 1,
         nine + 1, nine + 1, false},
    };
    for (const Case& c : cases) {
        const Listing got = listingOf(c.lines, c.from, c.to);
        EXPECT_EQ(got.complete, c.complete) << c.what;
        // Stops here on a wrong count, since front() and back() below need a list that is not
        // empty.
        ASSERT_EQ(got.starts.size(), c.count) << c.what;
        if (c.count == 0)
            continue;
        EXPECT_EQ(got.starts.front(), c.first) << c.what;
        EXPECT_EQ(got.starts.back(), c.last) << c.what;
        // Strict order also rules out duplicates. Where a case spans exactly `cap` seconds, it
        // proves that no second was skipped: three rising whole numbers from 10 to 12 can only be
        // 10, 11, 12.
        for (size_t k = 1; k < got.starts.size(); ++k)
            ASSERT_LT(got.starts[k - 1], got.starts[k]) << c.what;
    }
}

// Rules shorter than a day pass over what their filters leave out; over
// decades they give exactly what the same rule written by the day gives.
TEST(HostileRules, PassingOverPeriodsChangesNoInstance)
{
    // Each pair must describe the same instants. DTSTART is midnight, so INTERVAL=30 lands on
    // seconds 0 and 30 and INTERVAL=15 on 0, 15, 30 and 45; the coarser rule spells these out in
    // BYSECOND. Another DTSTART second could shift the steps and break the match.
    const struct {
        const char* fine;
        const char* byDay;
        const char* dtstart;
    } pairs[] = {
        {"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=29;BYHOUR=12;BYMINUTE=0;BYSECOND=0",
         "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;BYHOUR=12;BYMINUTE=0;BYSECOND=0", "20000101T000000"},
        {"FREQ=SECONDLY;INTERVAL=30;BYDAY=SA,SU;BYHOUR=10;BYMINUTE=0,30;BYMONTH=6",
         "FREQ=WEEKLY;BYDAY=SA,SU;BYHOUR=10;BYMINUTE=0,30;BYSECOND=0,30;BYMONTH=6", "20000101T000000"},
        {"FREQ=SECONDLY;INTERVAL=15;BYMONTHDAY=-1;BYHOUR=23;BYMINUTE=59",
         "FREQ=MONTHLY;BYMONTHDAY=-1;BYHOUR=23;BYMINUTE=59;BYSECOND=0,15,30,45", "20000101T000000"},
        {"FREQ=SECONDLY;BYYEARDAY=100,-1;BYHOUR=0,6,12,18;BYMINUTE=15;BYSECOND=0",
         "FREQ=DAILY;BYYEARDAY=100,-1;BYHOUR=0,6,12,18;BYMINUTE=15;BYSECOND=0", "20000101T000000"},
        {"FREQ=SECONDLY;BYDAY=MO;BYHOUR=9;BYMINUTE=30;BYSECOND=0",
         "FREQ=WEEKLY;BYDAY=MO;BYHOUR=9;BYMINUTE=30;BYSECOND=0", "20000101T000000"},
    };
    // The range takes in 2100, which divides by four but has no 29 February. The first pair
    // therefore gives 25 leap days, 2000 to 2096, and with DTSTART 26 instances, the least that
    // the check for more than 20 has to allow.
    const std::int64_t from = makeWall(2000, 1, 1), to = makeWall(2100, 12, 31, 23, 59, 59);
    for (const auto& p : pairs) {
        RecurrenceRule fine, byDay;
        ASSERT_TRUE(parseRecurrenceRule(p.fine, fine)) << p.fine;
        ASSERT_TRUE(parseRecurrenceRule(p.byDay, byDay)) << p.byDay;
        // Both are set by the parse below; its ASSERT leaves the test before an unset `dtstart`
        // could be read.
        std::int64_t dtstart;
        bool utc;
        ASSERT_TRUE(parseIcsDateTime(p.dtstart, dtstart, utc));
        std::vector<std::int64_t> a, b;
        EXPECT_TRUE(expandRule(fine, dtstart, from, to, a)) << p.fine;
        EXPECT_TRUE(expandRule(byDay, dtstart, from, to, b)) << p.byDay;
        // DTSTART is the first of both, whether the rule gives it or not.
        EXPECT_GT(a.size(), 20u) << p.fine;
        // Compares the whole lists, order included, so a period passed over wrongly shows up as a
        // missing or shifted start.
        EXPECT_EQ(a, b) << p.fine;
    }
}

// An instance that lasts centuries reaches into every later month: the
// month's own instances come first, and the search back for older ones
// goes no further than the cap's worth of periods.
TEST(HostileRules, ALongInstanceDoesNotSendTheSearchBackToTheFirst)
{
    // 52000 weeks are 364000 days, more than 990 years, so each instance begun since January 2024
    // is still running in March. That makes 5151600 older ones, from 1 January 9:00 to 1 March,
    // that overlap the month asked for.
    IcsComponent root;
    ASSERT_EQ(
        parseCalendarText(calendarWith("DTSTART:20240101T090000\r\nDURATION:P52000W\r\nRRULE:FREQ=SECONDLY\r\n"), root),
        IcsParseResult::ok);
    CalendarIndex index(root, fixedTimeZone(0));
    std::vector<Instance> found;
    const std::int64_t march = makeWall(2024, 3, 1);
    // False means that the answer was cut, as it must be: March alone has 31 x 86400 = 2678400
    // starts.
    EXPECT_FALSE(index.query(march, makeWall(2024, 3, 31, 23, 59, 59), found));
    ASSERT_EQ(found.size(), mostInstancesOfASeries);
    // Had the older instances been taken first, the front would lie before March; the last start,
    // cap - 1 seconds on, shows that they took none of the room either.
    EXPECT_EQ(found.front().start, march);
    EXPECT_EQ(found.back().start, march + static_cast<std::int64_t>(mostInstancesOfASeries) - 1);
}
