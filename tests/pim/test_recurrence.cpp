/*
 * Checks which starts a recurrence rule yields, by two routes. One wraps event lines in a small
 * calendar text, sends it through listOccurrences and compares the formatted starts with lists
 * written out by hand. The other parses a bare rule and expands it over a window of wall-clock
 * values, comparing the result with calendar arithmetic or with a second, equivalent rule. The
 * tables name their rows so that a failure can be traced, and the tests share no state, so they
 * can run in any order.
 */
#include "platform/pim/ics_time.h"
#include "platform/pim/occurrences.h"
#include "platform/pim/recurrence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pim;

namespace {

// Turns a date into seconds at the start of that day, the unit the window bounds are passed in. A
// date that does not parse is reported with EXPECT rather than ASSERT, because gtest's ASSERT
// macros return without a value and so cannot be used in a function that returns one. The test
// therefore goes on after the report.
std::int64_t dateValue(const char* yyyymmdd)
{
    std::int64_t days = 0;
    EXPECT_TRUE(parseIcsDate(yyyymmdd, days)) << yyyymmdd;
    return days * secondsPerDay;
}

// The starts of the event's instances in [from, to) as YYYYMMDDTHHMMSS,
// with the machine's zone at UTC so that the rules' UTC UNTIL values read
// plainly.
std::vector<std::string> starts(const std::string& eventLines, const char* from, const char* to)
{
    // END:VEVENT is joined directly to the caller's lines, so eventLines must finish with its own
    // CRLF; otherwise the end marker would become part of the last property.
    std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:r\r\n" + eventLines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    std::vector<OccurrenceLine> lines;
    // A failure here is recorded but does not stop the function, so the caller's comparison still
    // runs on whatever lines holds and may report a second failure for the same case.
    EXPECT_TRUE(listOccurrences(text, dateValue(from), dateValue(to), fixedTimeZone(0), lines));
    std::vector<std::string> out;
    for (const OccurrenceLine& l : lines)
        out.push_back(formatIcsDateTime(l.start, false));
    return out;
}

// "19970902 0904 1005" expands to dates at 09:00 (a four-digit group keeps
// the year and names month and day, a two-digit group only the day).
std::vector<std::string> at0900(const std::string& dates, const char* time = "T090000")
{
    std::vector<std::string> out;
    // Both carry over from one group to the next, which is what lets later groups be short. The
    // first group must therefore have eight digits, and so must the first one in a new year: in
    // "1205 19980102" the full date is needed to leave 1997.
    std::string year, month;
    size_t pos = 0;
    while (pos < dates.size()) {
        size_t end = dates.find(' ', pos);
        // The last group has no space after it, so the rest of the string is taken, and the next
        // line then moves pos to the end to finish the loop. Groups must be parted by exactly one
        // space, since a second one would produce an empty group and an entry without a day.
        std::string g = dates.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? dates.size() : end + 1;
        // Year and month have to be copied out before g is cut down to its day. For "19970902 12
        // 1002 12" the loop gives 19970902, 19970912, 19971002 and 19971012: the 1002 changes the
        // month, and the 12 after it stays in October.
        if (g.size() == 8) {
            year = g.substr(0, 4);
            month = g.substr(4, 2);
            g = g.substr(6);
        } else if (g.size() == 4) {
            month = g.substr(0, 2);
            g = g.substr(2);
        }
        out.push_back(year + month + g + time);
    }
    return out;
}

// One row of the example table. The bounds are YYYYMMDD dates for dateValue, and the end is
// exclusive. Where a rule has neither COUNT nor UNTIL, the window ends the list: "every other day"
// stops at the 10th because its next start, 12 September at 09:00, lies after the bound of 12
// September at midnight.
struct RuleCase {
    const char* what;
    const char* lines;  // DTSTART, RRULE and EXDATE
    const char* from;
    const char* to;
    std::vector<std::string> expected;
};

}  // namespace

// The examples of RFC 5545 section 3.8.5.3, the expected instances worked out
// from the text of each example (within the window given).
TEST(Recurrence, Rfc5545Examples)
{
    // Some rows turn on one detail. Friday the 13th needs its EXDATE because DTSTART, a Tuesday,
    // counts as an instance even though the rule does not match it. Day 100 is 10 April in 1997
    // but 9 April in the leap year 2000. The WKST pair differs only in where a week begins: from
    // Tuesday 5 August 1997, Monday weeks put Sunday the 10th in the first week and give 5, 10,
    // 19, 24, while Sunday weeks put Sunday the 3rd there, before DTSTART, and give 5, 17, 19, 31.
    const RuleCase cases[] = {
        {"daily for 10", "DTSTART:19970902T090000\r\nRRULE:FREQ=DAILY;COUNT=10\r\n", "19970101", "20000101",
         at0900("19970902 03 04 05 06 07 08 09 10 11")},
        {"every other day", "DTSTART:19970902T090000\r\nRRULE:FREQ=DAILY;INTERVAL=2\r\n", "19970101", "19970912",
         at0900("19970902 04 06 08 10")},
        {"every 10 days, 5", "DTSTART:19970902T090000\r\nRRULE:FREQ=DAILY;INTERVAL=10;COUNT=5\r\n", "19970101",
         "20000101", at0900("19970902 12 22 1002 12")},
        {"weekly for 10", "DTSTART:19970902T090000\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n", "19970101", "20000101",
         at0900("19970902 09 16 23 30 1007 14 21 28 1104")},
        {"every other week", "DTSTART:19970902T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;WKST=SU\r\n", "19970101",
         "19971101", at0900("19970902 16 30 1014 28")},
        {"weekly TU,TH for five weeks",
         "DTSTART:19970902T090000\r\nRRULE:FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH\r\n", "19970101",
         "20000101", at0900("19970902 04 09 11 16 18 23 25 30 1002")},
        {"every other week MO,WE,FR until 24 Dec",
         "DTSTART:19970901T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR\r\n",
         "19970101", "20000101",
         at0900("19970901 03 05 15 17 19 29 1001 03 13 15 17 27 29 31 1110 12 14 24 26 28 1208 10 12 22")},
        {"every other week TU,TH for 8",
         "DTSTART:19970902T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH\r\n", "19970101",
         "20000101", at0900("19970902 04 16 18 30 1002 14 16")},
        {"monthly first Friday for 10", "DTSTART:19970905T090000\r\nRRULE:FREQ=MONTHLY;COUNT=10;BYDAY=1FR\r\n",
         "19970101", "20000101", at0900("19970905 1003 1107 1205 19980102 0206 0306 0403 0501 0605")},
        {"monthly first Friday until 24 Dec",
         "DTSTART:19970905T090000\r\nRRULE:FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR\r\n", "19970101", "20000101",
         at0900("19970905 1003 1107 1205")},
        {"every other month first and last Sunday",
         "DTSTART:19970907T090000\r\nRRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU\r\n", "19970101", "20000101",
         at0900("19970907 28 1102 30 19980104 25 0301 29 0503 31")},
        {"second-to-last Monday for 6", "DTSTART:19970922T090000\r\nRRULE:FREQ=MONTHLY;COUNT=6;BYDAY=-2MO\r\n",
         "19970101", "20000101", at0900("19970922 1020 1117 1222 19980119 0216")},
        {"third-to-last day", "DTSTART:19970928T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-3\r\n", "19970101", "19980301",
         at0900("19970928 1029 1128 1229 19980129 0226")},
        {"2nd and 15th for 10", "DTSTART:19970902T090000\r\nRRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15\r\n",
         "19970101", "20000101", at0900("19970902 15 1002 15 1102 15 1202 15 19980102 15")},
        {"first and last day for 10", "DTSTART:19970930T090000\r\nRRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1\r\n",
         "19970101", "20000101", at0900("19970930 1001 31 1101 30 1201 31 19980101 31 0201")},
        {"every 18 months 10th to 15th",
         "DTSTART:19970910T090000\r\nRRULE:FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15\r\n",
         "19970101", "20010101", at0900("19970910 11 12 13 14 15 19990310 11 12 13")},
        {"every Tuesday every other month", "DTSTART:19970902T090000\r\nRRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=TU\r\n",
         "19970101", "19980401", at0900("19970902 09 16 23 30 1104 11 18 25 19980106 13 20 27 0303 10 17 24 31")},
        {"June and July for 10", "DTSTART:19970610T090000\r\nRRULE:FREQ=YEARLY;COUNT=10;BYMONTH=6,7\r\n", "19970101",
         "20100101", at0900("19970610 0710 19980610 0710 19990610 0710 20000610 0710 20010610 0710")},
        {"every other year Jan to Mar for 10",
         "DTSTART:19970310T090000\r\nRRULE:FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3\r\n", "19970101", "20100101",
         at0900("19970310 19990110 0210 0310 20010110 0210 0310 20030110 0210 0310")},
        {"every third year days 1, 100, 200",
         "DTSTART:19970101T090000\r\nRRULE:FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200\r\n", "19970101",
         "20100101", at0900("19970101 0410 0719 20000101 0409 0718 20030101 0410 0719 20060101")},
        {"20th Monday of the year", "DTSTART:19970519T090000\r\nRRULE:FREQ=YEARLY;BYDAY=20MO\r\n", "19970101",
         "20000101", at0900("19970519 19980518 19990517")},
        {"Monday of week 20", "DTSTART:19970512T090000\r\nRRULE:FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO\r\n", "19970101",
         "20000101", at0900("19970512 19980511 19990517")},
        {"every Thursday in March", "DTSTART:19970313T090000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=TH\r\n", "19970101",
         "20000101", at0900("19970313 20 27 19980305 12 19 26 19990304 11 18 25")},
        {"Thursdays in June to August", "DTSTART:19970605T090000\r\nRRULE:FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8\r\n",
         "19970101", "19980101", at0900("19970605 12 19 26 0703 10 17 24 31 0807 14 21 28")},
        {"Friday the 13th",
         "DTSTART:19970902T090000\r\nEXDATE:19970902T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13\r\n",
         "19970101", "20010101", at0900("19980213 0313 1113 19990813 20001013")},
        {"first Saturday after first Sunday",
         "DTSTART:19970913T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13\r\n", "19970101",
         "19980701", at0900("19970913 1011 1108 1213 19980110 0207 0307 0411 0509 0613")},
        {"election day",
         "DTSTART:19961105T090000\r\nRRULE:FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8\r\n",
         "19960101", "20050101", at0900("19961105 20001107 20041102")},
        {"third TU/WE/TH for 3 months",
         "DTSTART:19970904T090000\r\nRRULE:FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3\r\n", "19970101", "20000101",
         at0900("19970904 1007 1106")},
        {"second-to-last weekday", "DTSTART:19970929T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2\r\n",
         "19970101", "19980401", at0900("19970929 1030 1127 1230 19980129 0226 0330")},
        {"every 3 hours 9 to 5",
         "DTSTART:19970902T090000\r\nRRULE:FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T170000Z\r\n",
         "19970101",
         "20000101",
         {"19970902T090000", "19970902T120000", "19970902T150000"}},
        {"every 15 minutes for 6",
         "DTSTART:19970902T090000\r\nRRULE:FREQ=MINUTELY;INTERVAL=15;COUNT=6\r\n",
         "19970101",
         "20000101",
         {"19970902T090000", "19970902T091500", "19970902T093000", "19970902T094500", "19970902T100000",
          "19970902T101500"}},
        {"every hour and a half for 4",
         "DTSTART:19970902T090000\r\nRRULE:FREQ=MINUTELY;INTERVAL=90;COUNT=4\r\n",
         "19970101",
         "20000101",
         {"19970902T090000", "19970902T103000", "19970902T120000", "19970902T133000"}},
        {"WKST=MO", "DTSTART:19970805T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO\r\n",
         "19970101", "20000101", at0900("19970805 10 19 24")},
        {"WKST=SU", "DTSTART:19970805T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU\r\n",
         "19970101", "20000101", at0900("19970805 17 19 31")},
        {"invalid dates skipped", "DTSTART:20070115T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5\r\n",
         "20070101", "20100101", at0900("20070115 30 0215 0315 30")},
    };
    // EXPECT lets the remaining rows run after a mismatch, so one run shows all the examples that
    // differ.
    for (const RuleCase& c : cases)
        EXPECT_EQ(starts(c.lines, c.from, c.to), c.expected) << c.what;
}

// The examples whose instance lists are long: their size and their ends.
TEST(Recurrence, Rfc5545LongExamples)
{
    struct Case {
        const char* what;
        const char* lines;
        const char* from;
        const char* to;
        // Worked out from the calendar: 113 is 29 days of September from the 2nd, 31 of October,
        // 30 of November and 23 of December; 93 is three Januaries of 31 days; 17 is the first
        // Tuesday plus 16 more weeks; 48 is two days of eight hours with three starts each.
        size_t count;
        const char* first;
        // For the series until 24 December this is the 23rd, since UNTIL falls at midnight and the
        // start at 09:00 on the 24th comes after it.
        const char* last;
    } cases[] = {
        {"daily until 24 Dec", "DTSTART:19970902T090000\r\nRRULE:FREQ=DAILY;UNTIL=19971224T000000Z\r\n", "19970101",
         "20000101", 113, "19970902T090000", "19971223T090000"},
        {"every day in January, yearly",
         "DTSTART:19980101T090000\r\nRRULE:FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA\r\n",
         "19970101", "20010101", 93, "19980101T090000", "20000131T090000"},
        {"every day in January, daily",
         "DTSTART:19980101T090000\r\nRRULE:FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1\r\n", "19970101", "20010101", 93,
         "19980101T090000", "20000131T090000"},
        {"weekly until 24 Dec", "DTSTART:19970902T090000\r\nRRULE:FREQ=WEEKLY;UNTIL=19971224T000000Z\r\n", "19970101",
         "20000101", 17, "19970902T090000", "19971223T090000"},
        {"every 20 minutes 9:00 to 16:40, daily",
         "DTSTART:19970902T090000\r\nRRULE:FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40\r\n", "19970902",
         "19970904", 48, "19970902T090000", "19970903T164000"},
        {"every 20 minutes 9:00 to 16:40, minutely",
         "DTSTART:19970902T090000\r\nRRULE:FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16\r\n", "19970902",
         "19970904", 48, "19970902T090000", "19970903T164000"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = starts(c.lines, c.from, c.to);
        // This has to be an ASSERT and come first, because front() and back() on an empty vector
        // are undefined. The price is that a wrong size ends the test, and the rows after it are
        // not tried.
        ASSERT_EQ(got.size(), c.count) << c.what;
        EXPECT_EQ(got.front(), c.first) << c.what;
        EXPECT_EQ(got.back(), c.last) << c.what;
    }
}

// In the first case the rule gives 6, 13 and 20 April, and RDATE adds 8 April, 30 April and 1 May.
// EXDATE then removes the 13th and the 30th. The removed 13th still uses up one of COUNT=3, so the
// series is not extended to 27 April to make up for it.
TEST(Recurrence, RdateExdateAndLeapDays)
{
    // RDATE adds instances (a PERIOD gives its start), EXDATE takes one away
    // whether it came from the rule or from RDATE.
    EXPECT_EQ(starts("DTSTART:20090406T100000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                     "RDATE:20090408T100000,20090430T100000\r\nRDATE;VALUE=PERIOD:20090501T100000/PT1H\r\n"
                     "EXDATE:20090413T100000,20090430T100000\r\n",
                     "20090401", "20090601"),
              (std::vector<std::string>{"20090406T100000", "20090408T100000", "20090420T100000", "20090501T100000"}));
    // 29 February recurs only in leap years.
    EXPECT_EQ(starts("DTSTART;VALUE=DATE:20080229\r\nRRULE:FREQ=YEARLY\r\n", "20080101", "20170101"),
              (std::vector<std::string>{"20080229T000000", "20120229T000000", "20160229T000000"}));
    // BYYEARDAY and BYWEEKNO from the end of the year.
    EXPECT_EQ(
        starts("DTSTART;VALUE=DATE:20081231\r\nRRULE:FREQ=YEARLY;BYYEARDAY=-1;COUNT=2\r\n", "20080101", "20200101"),
        (std::vector<std::string>{"20081231T000000", "20091231T000000"}));
    // The last week follows ISO numbering, where a week belongs to the year that holds its
    // Thursday. Monday 29 December 2008 is thus already in week 1 of 2009, which leaves the 22nd
    // as the last Monday for 2008, while 2009 has a week 53 that begins on 28 December.
    EXPECT_EQ(
        starts("DTSTART:20081222T080000\r\nRRULE:FREQ=YEARLY;BYWEEKNO=-1;BYDAY=MO;COUNT=3\r\n", "20080101", "20200101"),
        (std::vector<std::string>{"20081222T080000", "20091228T080000", "20101227T080000"}));
}

// A window far from DTSTART is reached by arithmetic: a daily series from
// 1990 gives exactly the days of the window, whatever year it is.
TEST(Recurrence, ExpansionJumpsToTheWindow)
{
    RecurrenceRule rule;
    ASSERT_TRUE(parseRecurrenceRule("FREQ=DAILY", rule));
    std::vector<std::int64_t> out;
    // The time of day comes from the start in 1990, not from the window, so the three starts are
    // at 07:30 although the window opens at midnight. The window's end is late on 3 June so that
    // this day's start is still inside.
    expandRule(rule, makeWall(1990, 1, 1, 7, 30), makeWall(2030, 6, 1), makeWall(2030, 6, 3, 23, 59), out, 10);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.front(), makeWall(2030, 6, 1, 7, 30));
    EXPECT_EQ(out.back(), makeWall(2030, 6, 3, 7, 30));

    // The same rule object is parsed into again, so this also relies on the second text replacing
    // what FREQ=DAILY had set.
    ASSERT_TRUE(parseRecurrenceRule("FREQ=WEEKLY;INTERVAL=3;BYDAY=MO,FR", rule));
    out.clear();
    // 1990-01-01 was a Monday; weeks 0, 3, 6... from it.
    expandRule(rule, makeWall(1990, 1, 1, 9), makeWall(2030, 1, 1), makeWall(2030, 2, 1), out);
    for (std::int64_t t : out) {
        // Counting from a Monday puts the Monday and the Friday of one week in the same quotient,
        // as offsets 0 and 4. For example, 7 January 2030 is 14616 days after 1 January 1990,
        // which is week 2088, a multiple of 3. The window should therefore hold 7, 11 and 28
        // January; 1 February at 09:00 lies past its end.
        std::int64_t weeks = (dayOf(t) - daysFromCivil(1990, 1, 1)) / 7;
        EXPECT_EQ(weeks % 3, 0);
        // Weekday numbers here have 1 for Monday and 5 for Friday, the two days named in BYDAY.
        int wd = weekdayOfDays(dayOf(t));
        EXPECT_TRUE(wd == 1 || wd == 5);
    }
    // The loop above checks nothing when there are no starts, so an empty result has to be ruled
    // out separately.
    EXPECT_FALSE(out.empty());

    // In order: no text, a rule without FREQ, an interval of zero that would never advance, an
    // unknown weekday, a day no month has, and an unknown frequency. Only the return value is
    // checked, and what is left in rule after a refusal is not looked at.
    const char* unreadable[] = {"",
                                "INTERVAL=2",
                                "FREQ=DAILY;INTERVAL=0",
                                "FREQ=WEEKLY;BYDAY=XX",
                                "FREQ=MONTHLY;BYMONTHDAY=32",
                                "FREQ=FORTNIGHTLY"};
    for (const char* text : unreadable)
        EXPECT_FALSE(parseRecurrenceRule(text, rule)) << text;
}

// Daily, weekly and plain monthly rules are counted out directly; the same
// rule naming every month (which changes none of its instances) goes the
// general way, day by day. Both must give the same starts in every window,
// open, with UNTIL and with COUNT (which counts the instances before the
// window too).
TEST(Recurrence, DirectRulesMatchTheGeneralWay)
{
    // The rules are chosen for where counting in steps can go astray: intervals combined with
    // weekdays, weeks that begin on Sunday or Wednesday, and days missing from some months. In the
    // monthly lists, 1 and -31 are the same day in a month of 31 days, while -31 names no day in a
    // shorter one, so repeated days must still give a single start.
    const char* rules[] = {
        "FREQ=DAILY",
        "FREQ=DAILY;INTERVAL=3",
        "FREQ=DAILY;INTERVAL=2;BYDAY=MO,WE,FR",
        "FREQ=WEEKLY",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=SA;WKST=SU",
        "FREQ=WEEKLY;INTERVAL=3;BYDAY=SU,TU,SA;WKST=WE",
        "FREQ=MONTHLY",
        "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=31",
        "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=-1,1,15,-31,30,15",
        // More days named than a month has (the same ones again and again).
        "FREQ=MONTHLY;BYMONTHDAY=1,-31,1,-31,1,-31,1,-31,1,-31,1,-31,1,-31,1,-31,1,-31,1,-31,1,-31,1,-31,1,-31,1,-31,1,"
        "-31,1,-31,1,-31,1,-31,1,-31,1,-31,2",
    };
    // The 31st and 29 February are days that a plain FREQ=MONTHLY cannot find in every month. The
    // times cover the middle of a day, its last second and its first.
    const std::int64_t dtstarts[] = {makeWall(2011, 1, 31, 9), makeWall(2011, 2, 2, 23, 59, 59),
                                     makeWall(2012, 2, 29, 0)};
    // The windows are a year around the early starts, a single second equal to the second dtstart
    // (both ends are inclusive), the month after the leap day, a distant stretch that begins at
    // noon and contains the UNTIL used below, and a span that ends before any of the dtstarts.
    const std::int64_t windows[][2] = {
        {makeWall(2011, 1, 1), makeWall(2011, 12, 31, 23, 59, 59)},
        {makeWall(2011, 2, 2, 23, 59, 59), makeWall(2011, 2, 2, 23, 59, 59)},
        {makeWall(2012, 3, 1), makeWall(2012, 3, 31, 23, 59, 59)},
        {makeWall(2030, 6, 15, 12), makeWall(2031, 1, 15)},
        {makeWall(2000, 1, 1), makeWall(2010, 1, 1)},
    };
    std::size_t seen = 0;
    // Ten rules, three starts, three endings, five windows and two limits make 900 comparisons.
    // The limit of 3 checks that both ways also agree on which starts to keep when the output is
    // cut short; the limit of a million is far more than these windows can fill.
    for (const char* text : rules)
        for (std::int64_t dtstart : dtstarts)
            for (int until = 0; until < 3; ++until)
                for (const auto& window : windows)
                    for (std::size_t limit : {std::size_t{3}, std::size_t{1000000}}) {
                        RecurrenceRule direct, general;
                        ASSERT_TRUE(parseRecurrenceRule(text, direct)) << text;
                        ASSERT_TRUE(
                            parseRecurrenceRule(std::string(text) + ";BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12", general));
                        // The ending is set on the parsed rules instead of in their text, so both
                        // get exactly the same one: open for 0, UNTIL for 1, COUNT for 2. The
                        // UNTIL moment is itself a start of the daily series from 31 January 2011
                        // at 09:00, which tests the inclusive edge. Seven counted starts are used
                        // up within a few years, long before the window in 2030.
                        for (RecurrenceRule* r : {&direct, &general}) {
                            r->hasUntil = until == 1;
                            r->until = makeWall(2030, 9, 10, 9);
                            r->count = until == 2 ? 7 : 0;
                        }
                        std::vector<std::int64_t> a, b;
                        // A new expansion is built for each window, so a result cannot depend on
                        // the windows asked for before it.
                        RuleExpansion(direct, dtstart).expand(window[0], window[1], a, limit);
                        RuleExpansion(general, dtstart).expand(window[0], window[1], b, limit);
                        EXPECT_EQ(a, b) << text << " from " << formatIcsDateTime(dtstart, false) << " window "
                                        << formatIcsDateTime(window[0], false) << " until " << until << " limit "
                                        << limit;
                        seen += a.size();
                    }
    // Two empty lists compare equal, so without this total the test would pass even if neither way
    // found anything. Adding up a alone is enough, because b has just been compared with it.
    EXPECT_GT(seen, 5000u);
}

// The edges of UNTIL and EXDATE, with the machine in UTC or in Japan time,
// where the program's users are: UNTIL is inclusive and, in UTC, compared
// with each instance's own moment; every EXDATE line counts; a date
// excludes that day's instance of a timed series.
TEST(Recurrence, UntilAndExdateEdges)
{
    const std::int64_t japan = 9 * 3600;
    // The UNTIL of 01:00 UTC on 27 April is 10:00 in Japan. A floating 10:00 start on that day
    // meets it exactly on a Japanese machine and is kept, but on a UTC machine it comes nine hours
    // after it and is dropped. With nine EXDATE lines, COUNT=12 still covers 1 to 12 April, so
    // only the 10th to the 12th remain.
    struct Case {
        const char* what;
        const char* lines;
        // Seconds east of UTC for the machine's zone. The expected starts are written in that
        // zone, which is why the 10:00 Tokyo series appears as 01:00 on the UTC machine.
        std::int64_t machineOffset;
        std::vector<std::string> expected;
    } cases[] = {
        {"UNTIL on an instance",
         "DTSTART:20090406T100000\r\nRRULE:FREQ=WEEKLY;UNTIL=20090420T100000\r\n",
         0,
         {"20090406T100000", "20090413T100000", "20090420T100000"}},
        {"UTC UNTIL, floating series, Japan time",
         "DTSTART:20090406T100000\r\nRRULE:FREQ=WEEKLY;UNTIL=20090427T010000Z\r\n",
         japan,
         {"20090406T100000", "20090413T100000", "20090420T100000", "20090427T100000"}},
        {"UTC UNTIL, floating series, UTC",
         "DTSTART:20090406T100000\r\nRRULE:FREQ=WEEKLY;UNTIL=20090427T010000Z\r\n",
         0,
         {"20090406T100000", "20090413T100000", "20090420T100000"}},
        {"UTC UNTIL, series in Tokyo time, UTC machine",
         "DTSTART;TZID=Asia/Tokyo:20090406T100000\r\nRRULE:FREQ=WEEKLY;UNTIL=20090427T010000Z\r\n",
         0,
         {"20090406T010000", "20090413T010000", "20090420T010000", "20090427T010000"}},
        {"nine EXDATE lines",
         "DTSTART:20090401T100000\r\nRRULE:FREQ=DAILY;COUNT=12\r\nEXDATE:20090401T100000\r\nEXDATE:20090402T100000\r\n"
         "EXDATE:20090403T100000\r\nEXDATE:20090404T100000\r\nEXDATE:20090405T100000\r\nEXDATE:20090406T100000\r\n"
         "EXDATE:20090407T100000\r\nEXDATE:20090408T100000\r\nEXDATE:20090409T100000\r\n",
         japan,
         {"20090410T100000", "20090411T100000", "20090412T100000"}},
        {"EXDATE of a date on a timed series",
         "DTSTART:20090406T100000\r\nRRULE:FREQ=DAILY;COUNT=3\r\nEXDATE;VALUE=DATE:20090407\r\n",
         japan,
         {"20090406T100000", "20090408T100000"}},
    };
    for (const Case& c : cases) {
        // The text is built here because starts() always uses UTC as the machine's zone, and these
        // cases depend on changing it.
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e\r\n" + std::string(c.lines) +
                           "END:VEVENT\r\nEND:VCALENDAR\r\n";
        std::vector<OccurrenceLine> lines;
        // The window covers the whole of 2009, so each list is ended by the rule's own UNTIL or
        // COUNT and never by the window.
        ASSERT_TRUE(
            listOccurrences(text, dateValue("20090101"), dateValue("20100101"), fixedTimeZone(c.machineOffset), lines))
            << c.what;
        std::vector<std::string> got;
        for (const OccurrenceLine& l : lines)
            got.push_back(formatIcsDateTime(l.start, false));
        EXPECT_EQ(got, c.expected) << c.what;
    }
}
