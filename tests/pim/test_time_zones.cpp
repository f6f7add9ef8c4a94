#include "platform/pim/calendar_file.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/occurrences.h"
#include "platform/pim/vtimezone.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pim;

namespace {

// Berlin as calendar programs write it: the rules of each observance, in
// the wall time of the offset before it.
const char* berlinZone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19810329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19961027T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

std::shared_ptr<CalendarTimeZone> berlinFromFile()
{
    IcsComponent root;
    std::string text = std::string("BEGIN:VCALENDAR\r\n") + berlinZone + "END:VCALENDAR\r\n";
    EXPECT_EQ(parseCalendarText(text, root), IcsParseResult::ok);
    return CalendarTimeZone::fromComponent(*root.nodes.at(0).component->nodes.at(0).component);
}

struct OffsetCase {
    std::int64_t utc;
    std::int64_t offset;
};

const OffsetCase berlinOffsets[] = {
    {makeWall(2009, 1, 15, 12), 3600}, {makeWall(2009, 3, 29, 0, 59, 59), 3600},  // the last second of winter time
    {makeWall(2009, 3, 29, 1), 7200},                                             // 02:00 CET becomes 03:00 CEST
    {makeWall(2009, 7, 1), 7200},      {makeWall(2009, 10, 25, 0, 59, 59), 7200},
    {makeWall(2009, 10, 25, 1), 3600},  // 03:00 CEST becomes 02:00 CET
    {makeWall(2030, 3, 31, 1), 7200},
};

}  // namespace

TEST(TimeZones, CalendarZoneFollowsItsOwnRules)
{
    auto zone = berlinFromFile();
    ASSERT_TRUE(zone);
    auto injected = centralEuropeanTimeZone();
    for (const OffsetCase& c : berlinOffsets) {
        EXPECT_EQ(zone->offsetAtUtc(c.utc), c.offset) << formatIcsDateTime(c.utc, true);
        EXPECT_EQ(injected->offsetAtUtc(c.utc), c.offset) << formatIcsDateTime(c.utc, true);
    }
    // 02:30 on the morning the clocks go forward does not exist: it is read
    // with the winter offset. 02:30 on the morning they go back happens
    // twice: the first of them is meant.
    EXPECT_EQ(zone->utcFromWall(makeWall(2009, 3, 29, 2, 30)), makeWall(2009, 3, 29, 1, 30));
    EXPECT_EQ(zone->utcFromWall(makeWall(2009, 10, 25, 2, 30)), makeWall(2009, 10, 25, 0, 30));
    EXPECT_EQ(zone->utcFromWall(makeWall(2009, 7, 1, 12)), makeWall(2009, 7, 1, 10));
}

// A weekly meeting at 09:00 Berlin time stays at 09:00 there across the
// change to summer time; seen from Tokyo (UTC+9 all year) it moves by an hour.
TEST(TimeZones, ZonedSeriesInTheMachinesZone)
{
    std::string text = std::string("BEGIN:VCALENDAR\r\n") + berlinZone +
                       "BEGIN:VEVENT\r\nUID:w\r\nDTSTART;TZID=Europe/Berlin:20090323T090000\r\n"
                       "DTEND;TZID=Europe/Berlin:20090323T100000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\nEND:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nUID:u\r\nDTSTART:20090329T003000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nUID:f\r\nDTSTART:20090329T023000\r\nEND:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nUID:x\r\nDTSTART;TZID=Nowhere/Special:20090330T080000\r\nEND:VEVENT\r\n"
                       "END:VCALENDAR\r\n";
    std::vector<OccurrenceLine> lines;
    ASSERT_TRUE(listOccurrences(text, makeWall(2009, 3, 1), makeWall(2009, 4, 30), fixedTimeZone(9 * 3600), lines));
    std::vector<std::string> got;
    for (const OccurrenceLine& l : lines)
        got.push_back(l.uid + " " + formatIcsDateTime(l.start, false) + "-" + formatIcsDateTime(l.end, false));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "w 20090323T170000-20090323T180000",
                       "f 20090329T023000-20090329T023000",  // floating: the machine's time as it is
                       "u 20090329T093000-20090329T103000",
                       "x 20090330T080000-20090330T080000",  // a zone the file does not describe: as floating
                       "w 20090330T160000-20090330T170000",
                   }));

    // Seen from Berlin itself (the injected zone), the UTC event falls on
    // both sides of the change.
    ASSERT_TRUE(listOccurrences(text, makeWall(2009, 3, 29), makeWall(2009, 3, 30), centralEuropeanTimeZone(), lines));
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(formatIcsDateTime(lines[0].start, false), "20090329T013000");
    EXPECT_EQ(formatIcsDateTime(lines[0].end, false), "20090329T033000");
}

// Run under TZ=Europe/Berlin, the machine's own zone must give the same
// offsets as the rules above.
TEST(TimeZones, MachineZoneWhenItIsBerlin)
{
    auto machine = machineTimeZone();
    bool looksLikeBerlin =
        machine->offsetAtUtc(makeWall(2009, 1, 15)) == 3600 && machine->offsetAtUtc(makeWall(2009, 7, 15)) == 7200;
    if (!looksLikeBerlin) {
        // The run made for this test must not pass by skipping it.
        if (std::getenv("MIROVEL_EXPECT_BERLIN"))
            FAIL() << "the machine's zone should be Europe/Berlin here";
        GTEST_SKIP() << "the machine's zone is not Central European time";
    }
    for (const OffsetCase& c : berlinOffsets)
        EXPECT_EQ(machine->offsetAtUtc(c.utc), c.offset) << formatIcsDateTime(c.utc, true);
    EXPECT_EQ(machine->utcFromWall(makeWall(2009, 10, 25, 2, 30)), makeWall(2009, 10, 25, 0, 30));
}
