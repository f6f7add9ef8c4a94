// How an event's own lines shape its series: more than one RRULE, the
// length DTEND or DURATION gives every instance, a date UNTIL under a start
// with a time, and durations too long for the calendar.

#include "platform/pim/ics_time.h"
#include "platform/pim/occurrences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pim;

namespace {

// New York's rules since 2007, as another program writes them.
const char* newYork =
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\nDTSTART:20070311T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nDTSTART:20071104T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

struct SeriesCase {
    const char* what;
    const char* lines;  // the VEVENT's lines after its UID
    const char* from;   // the window, YYYYMMDD
    const char* to;
    std::vector<std::string> expected;  // "start end" of each instance, local
};

std::int64_t dayStart(const char* yyyymmdd)
{
    std::int64_t days = 0;
    EXPECT_TRUE(parseIcsDate(yyyymmdd, days)) << yyyymmdd;
    return days * secondsPerDay;
}

// The instances of one event, with New York's zone in the file and the
// machine on `offset` (no daylight saving).
std::vector<std::string> instancesOf(const SeriesCase& c, std::int64_t offset)
{
    std::string text = std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n") + newYork + "BEGIN:VEVENT\r\nUID:s\r\n" +
                       c.lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    std::vector<OccurrenceLine> lines;
    EXPECT_TRUE(listOccurrences(text, dayStart(c.from), dayStart(c.to), fixedTimeZone(offset), lines)) << c.what;
    std::vector<std::string> out;
    for (const OccurrenceLine& l : lines) {
        std::string line = formatOccurrenceLine(l);
        out.push_back(line.substr(0, line.find('\t', line.find('\t') + 1)));
        out.back()[out.back().find('\t')] = ' ';
    }
    return out;
}

}  // namespace

// An event with two rules has the instances of both, each start once, and
// DTSTART first; a counted rule and an open one mix.
TEST(SeriesReading, MoreThanOneRuleGivesTheirUnion)
{
    const SeriesCase cases[] = {
        {"weekly and monthly, 8 January in both",
         "DTSTART:20240101T090000\r\nDTEND:20240101T100000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
         "RRULE:FREQ=MONTHLY;BYMONTHDAY=8;COUNT=3\r\n",
         "20231201",
         "20240401",
         {"20240101T090000 20240101T100000", "20240108T090000 20240108T100000", "20240115T090000 20240115T100000",
          "20240208T090000 20240208T100000"}},
        {"counted daily and open Fridays until the 13th",
         "DTSTART:20240101T090000\r\nRRULE:FREQ=DAILY;COUNT=2\r\nRRULE:FREQ=WEEKLY;BYDAY=FR;UNTIL=20240113T000000\r\n",
         "20240101",
         "20240201",
         {"20240101T090000 20240101T090000", "20240102T090000 20240102T090000", "20240105T090000 20240105T090000",
          "20240112T090000 20240112T090000"}},
        {"the same rule twice",
         "DTSTART;VALUE=DATE:20240110\r\nRRULE:FREQ=YEARLY\r\nRRULE:FREQ=YEARLY\r\nEXDATE;VALUE=DATE:20250110\r\n",
         "20240101",
         "20270101",
         {"20240110 20240111", "20260110 20260111"}},
    };
    for (const SeriesCase& c : cases)
        EXPECT_EQ(instancesOf(c, 0), c.expected) << c.what;
}

// DTEND gives every instance the exact length of the first; the days of a
// DURATION are days of the event's clock, its hours exact. Seen from Tokyo
// (UTC+9), where New York's change to daylight saving on 14 March 2021
// moves nothing.
TEST(SeriesReading, EveryInstanceHasTheLengthOfTheFirst)
{
    const SeriesCase cases[] = {
        {"DTEND over the change: 23 hours each",
         "DTSTART;TZID=America/New_York:20210313T120000\r\nDTEND;TZID=America/New_York:20210314T120000\r\n"
         "RRULE:FREQ=DAILY;COUNT=3\r\n",
         "20210301",
         "20210401",
         {"20210314T020000 20210315T010000", "20210315T010000 20210316T000000", "20210316T010000 20210317T000000"}},
        {"DTEND in UTC, start in New York",
         "DTSTART;TZID=America/New_York:20210313T120000\r\nDTEND:20210314T160000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\n",
         "20210301",
         "20210401",
         {"20210314T020000 20210315T010000", "20210315T010000 20210316T000000"}},
        {"P1D: the same time the next day",
         "DTSTART;TZID=America/New_York:20210313T120000\r\nDURATION:P1D\r\nRRULE:FREQ=DAILY;COUNT=2\r\n",
         "20210301",
         "20210401",
         {"20210314T020000 20210315T010000", "20210315T010000 20210316T010000"}},
        {"PT24H: 24 hours",
         "DTSTART;TZID=America/New_York:20210313T120000\r\nDURATION:PT24H\r\nRRULE:FREQ=DAILY;COUNT=2\r\n",
         "20210301",
         "20210401",
         {"20210314T020000 20210315T020000", "20210315T010000 20210316T010000"}},
        {"P1DT1H: a day of the clock, then an hour into the repeated one",
         "DTSTART;TZID=America/New_York:20211106T013000\r\nDURATION:P1DT1H\r\n",
         "20211101",
         "20211201",
         {"20211106T143000 20211107T153000"}},
    };
    for (const SeriesCase& c : cases)
        EXPECT_EQ(instancesOf(c, 9 * 3600), c.expected) << c.what;
}

// A date UNTIL for a series with times ends it as that day begins, and
// DTSTART is always the first instance, even before UNTIL.
TEST(SeriesReading, ADateUntilEndsATimedSeriesAtTheStartOfItsDay)
{
    const SeriesCase cases[] = {
        {"timed daily until the 3rd",
         "DTSTART:20240101T090000\r\nRRULE:FREQ=DAILY;UNTIL=20240103\r\n",
         "20231201",
         "20240201",
         {"20240101T090000 20240101T090000", "20240102T090000 20240102T090000"}},
        {"zoned weekly until a Tuesday",
         "DTSTART;TZID=America/New_York:20240102T090000\r\nRRULE:FREQ=WEEKLY;UNTIL=20240116\r\n",
         "20231201",
         "20240201",
         {"20240102T140000 20240102T140000", "20240109T140000 20240109T140000"}},
        {"UNTIL before DTSTART",
         "DTSTART:20240105T090000\r\nRRULE:FREQ=DAILY;UNTIL=20240101T000000\r\n",
         "20231201",
         "20240201",
         {"20240105T090000 20240105T090000"}},
    };
    for (const SeriesCase& c : cases)
        EXPECT_EQ(instancesOf(c, 0), c.expected) << c.what;
}

// A duration with a number too large for the calendar, or one that ends
// after its last day, makes a malformed event: hidden, like one without a
// start.
TEST(SeriesReading, ADurationThatDoesNotFitHidesTheEvent)
{
    const SeriesCase cases[] = {
        {"weeks beyond any number",
         "DTSTART:20240101T090000\r\nDURATION:P99999999999999999999W\r\n",
         "20240101",
         "20240201",
         {}},
        {"seconds beyond any number",
         "DTSTART:20240101T090000\r\nDURATION:PT99999999999999999999S\r\n",
         "20240101",
         "20240201",
         {}},
        {"days that overflow once multiplied",
         "DTSTART:20240101T090000\r\nDURATION:P106751991167301D\r\n",
         "20240101",
         "20240201",
         {}},
        {"hours and minutes that overflow added",
         "DTSTART:20240101T090000\r\nDURATION:PT2562047788015215H2562047788015215M\r\n",
         "20240101",
         "20240201",
         {}},
        {"more weeks than the calendar has",
         "DTSTART:20240101T090000\r\nDURATION:P1000000W\r\n",
         "20240101",
         "20240201",
         {}},
        {"a series ending after 9999",
         "DTSTART:99990601T090000\r\nDURATION:P365D\r\nRRULE:FREQ=DAILY\r\n",
         "99990601",
         "99990701",
         {}},
    };
    for (const SeriesCase& c : cases)
        EXPECT_EQ(instancesOf(c, 0), c.expected) << c.what;
}

// A series whose first instance fits may have later ones that would end
// after the calendar's last day: they end with it.
TEST(SeriesReading, ALateInstanceEndsWithTheCalendar)
{
    const SeriesCase cases[] = {
        {"yearly from the year 1, lasting 9589 years",
         "DTSTART:00010101T090000\r\nDURATION:P500000W\r\nRRULE:FREQ=YEARLY\r\n",
         "20240101",
         "20240201",
         {"20240101T090000 99991231T235959"}},
    };
    for (const SeriesCase& c : cases)
        EXPECT_EQ(instancesOf(c, 0), c.expected) << c.what;
}
