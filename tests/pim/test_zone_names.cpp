// Times that depend on a zone's name: a TZID without a VTIMEZONE (the
// built-in table of IANA and Windows names), a TZID written with text
// escapes, and dates written as date-times under VALUE=DATE.
#include "platform/pim/calendar_file.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/occurrences.h"
#include "platform/pim/time_context.h"
#include "platform/pim/zone_table.h"
#include "tests/pim/store_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

using namespace pim;
using pimtest::StoreTest;

namespace {

constexpr std::int64_t hour = 3600;

std::string calendar(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// The file's instances in 2000-2030 as the machine in `zone` lists them:
// "start-end", all-day values as dates.
std::vector<std::string> instances(const std::string& body, std::shared_ptr<const TimeZone> zone)
{
    std::vector<OccurrenceLine> lines;
    EXPECT_TRUE(listOccurrences(calendar(body), makeWall(2000, 1, 1), makeWall(2030, 1, 1), std::move(zone), lines));
    std::vector<std::string> out;
    for (const OccurrenceLine& l : lines)
        out.push_back(l.allDay ? formatIcsDate(dayOf(l.start)) + "-" + formatIcsDate(dayOf(l.end))
                               : formatIcsDateTime(l.start, false) + "-" + formatIcsDateTime(l.end, false));
    return out;
}

std::vector<std::string> inTokyo(const std::string& body)
{
    return instances(body, fixedTimeZone(9 * hour));
}

std::string vevent(const std::string& lines)
{
    return "BEGIN:VEVENT\r\nUID:e\r\n" + lines + "END:VEVENT\r\n";
}

// A zone of one fixed offset, as a file describes it.
std::string fixedVtimezone(const std::string& tzidLine, const std::string& offset)
{
    return "BEGIN:VTIMEZONE\r\n" + tzidLine +
           "\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:" + offset + "\r\nTZOFFSETTO:" + offset +
           "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}

struct OffsetCase {
    const char* name;
    std::int64_t utc;
    std::int64_t offset;
};

const OffsetCase builtInOffsets[] = {
    {"America/New_York", makeWall(2017, 2, 21, 18, 49), -5 * hour},
    {"America/New_York", makeWall(2017, 3, 12, 6, 59, 59), -5 * hour},  // the last second of winter time
    {"America/New_York", makeWall(2017, 3, 12, 7), -4 * hour},          // 02:00 EST becomes 03:00 EDT
    {"America/New_York", makeWall(2017, 11, 5, 5, 59, 59), -4 * hour},
    {"America/New_York", makeWall(2017, 11, 5, 6), -5 * hour},
    {"America/New_York", makeWall(2006, 4, 1, 12), -5 * hour},    // before 2007 summer time began in April
    {"America/New_York", makeWall(2006, 10, 30, 12), -5 * hour},  // ... and ended in October
    {"America/New_York", makeWall(1974, 2, 1), -4 * hour},        // the winter of 1974: summer time all year
    {"America/New_York", makeWall(2100, 7, 1), -4 * hour},        // far after the last change: the rule
    {"America/New_York", makeWall(2100, 12, 1), -5 * hour},
    {"America/New_York", makeWall(1960, 7, 1), -5 * hour},  // before 1970: the offset of 1970
    {"US/Eastern", makeWall(2017, 7, 1), -4 * hour},        // a link
    {"US/Pacific", makeWall(2017, 7, 1), -7 * hour},
    {"US/Pacific", makeWall(2017, 1, 1), -8 * hour},
    {"america/new_york", makeWall(2017, 1, 1), -5 * hour},  // names are found in any case
    {"Europe/Vienna", makeWall(2017, 3, 26, 0, 59, 59), hour},
    {"Europe/Vienna", makeWall(2017, 3, 26, 1), 2 * hour},
    {"Europe/Vienna", makeWall(2017, 10, 29, 1), hour},
    {"Asia/Tokyo", makeWall(2017, 7, 1), 9 * hour},
    {"Asia/Kolkata", makeWall(2017, 7, 1), 5 * hour + 1800},
    {"Asia/Kathmandu", makeWall(2017, 7, 1), 5 * hour + 2700},
    {"Australia/Sydney", makeWall(2017, 1, 15), 11 * hour},  // summer in the south
    {"Australia/Sydney", makeWall(2017, 7, 15), 10 * hour},
    {"Australia/Lord_Howe", makeWall(2017, 1, 15), 11 * hour},  // half an hour of summer time
    {"Australia/Lord_Howe", makeWall(2017, 7, 15), 10 * hour + 1800},
    {"Europe/Dublin", makeWall(2017, 1, 15), 0},  // "winter time" as the negative saving
    {"Europe/Dublin", makeWall(2017, 7, 15), hour},
    {"America/Sao_Paulo", makeWall(2018, 1, 15), -2 * hour},  // Brazil kept summer time until 2019
    {"America/Sao_Paulo", makeWall(2020, 1, 15), -3 * hour},
    {"Etc/UTC", makeWall(2017, 7, 1), 0},
    {"UTC", makeWall(2017, 7, 1), 0},
    {"Etc/GMT+5", makeWall(2017, 7, 1), -5 * hour},  // POSIX sign: west of Greenwich
    // Windows names, as Outlook writes them.
    {"Tokyo Standard Time", makeWall(2017, 7, 1), 9 * hour},
    {"Eastern Standard Time", makeWall(2017, 7, 1), -4 * hour},  // the zone, not its winter offset
    {"Eastern Standard Time", makeWall(2017, 1, 1), -5 * hour},
    {"W. Europe Standard Time", makeWall(2017, 7, 1), 2 * hour},
    {"SE Asia Standard Time", makeWall(2017, 7, 1), 7 * hour},
    {"India Standard Time", makeWall(2017, 7, 1), 5 * hour + 1800},
    {"AUS Eastern Standard Time", makeWall(2017, 1, 15), 11 * hour},
    {"UTC", makeWall(2017, 1, 1), 0},
    {"tokyo standard time", makeWall(2017, 7, 1), 9 * hour},
};

}  // namespace

TEST(ZoneNames, BuiltInZonesGiveTheirOffsets)
{
    for (const OffsetCase& c : builtInOffsets) {
        auto zone = builtInZone(c.name);
        ASSERT_TRUE(zone) << c.name;
        EXPECT_EQ(zone->offsetAtUtc(c.utc), c.offset) << c.name << " at " << formatIcsDateTime(c.utc, true);
    }
}

TEST(ZoneNames, NamesTheTableLacks)
{
    for (const char* name : {"", "Nowhere/Special", "Tokyo Standard Tim", "Tokyo Standard Time ", "America/", "/",
                             "(UTC+09:00) Osaka, Sapporo, Tokyo", "zzzz", "\xE6\x9D\xB1\xE4\xBA\xAC"})
        EXPECT_FALSE(builtInZone(name)) << name;
}

TEST(ZoneNames, TheTableIsWhole)
{
    std::vector<std::string_view> names = builtInZoneNames();
    EXPECT_GT(names.size(), 500u);  // every IANA zone and link, and the Windows names
    std::set<std::size_t> zones;
    for (std::string_view name : names) {
        auto index = builtInZoneIndex(name);
        ASSERT_TRUE(index) << name;  // every name is found through the search
        zones.insert(*index);
    }
    EXPECT_GT(zones.size(), 250u);
    EXPECT_LT(zones.size(), names.size());  // links and identical zones share their data
    EXPECT_EQ(builtInZoneIndex("US/Eastern"), builtInZoneIndex("America/New_York"));
    EXPECT_EQ(builtInZoneIndex("Eastern Standard Time"), builtInZoneIndex("America/New_York"));
    EXPECT_EQ(builtInZoneIndex("Tokyo Standard Time"), builtInZoneIndex("Asia/Tokyo"));
    EXPECT_EQ(builtInZoneSource().substr(0, 7), "tzdata ");
}

// A daylight-saving change through a zone object is a gap or a repeat of
// wall times, as with the machine's zone.
TEST(ZoneNames, WallTimesAroundTheChanges)
{
    auto zone = builtInZone("America/New_York");
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->utcFromWall(makeWall(2017, 2, 21, 13, 49)), makeWall(2017, 2, 21, 18, 49));
    EXPECT_EQ(zone->utcFromWall(makeWall(2017, 3, 12, 2, 30)), makeWall(2017, 3, 12, 7, 30));  // skipped: read in EST
    EXPECT_EQ(zone->utcFromWall(makeWall(2017, 11, 5, 1, 30)), makeWall(2017, 11, 5, 5, 30));  // twice: the first
    // Asked in any order, the cached stretch never answers for another.
    const std::int64_t instants[] = {makeWall(2017, 7, 1), makeWall(2017, 1, 1), makeWall(2040, 7, 1),
                                     makeWall(1975, 1, 1), makeWall(2040, 1, 1), makeWall(2017, 7, 2)};
    const std::int64_t expected[] = {-4 * hour, -5 * hour, -4 * hour, -5 * hour, -5 * hour, -4 * hour};
    for (size_t i = 0; i < std::size(instants); ++i)
        EXPECT_EQ(zone->offsetAtUtc(instants[i]), expected[i]) << formatIcsDateTime(instants[i], true);
}

#ifndef _WIN32
// Natively, the C library reads the same database: each zone of the table
// must give its offsets every three days from 1970 to 2040 (no zone has
// changed and changed back within three days), to the second at every
// change, and on the first of each month to 2100.
TEST(ZoneNames, TheTableAgreesWithTheCLibrary)
{
    const char* saved = std::getenv("TZ");
    std::string savedTz = saved ? saved : "";
    auto offsetOf = [](std::int64_t utc) {
        std::time_t t = static_cast<std::time_t>(utc);
        std::tm local{};
        localtime_r(&t, &local);
        return static_cast<std::int64_t>(local.tm_gmtoff);
    };
    std::set<std::size_t> checked;
    int zonesChecked = 0;
    for (std::string_view name : builtInZoneNames()) {
        std::size_t index = *builtInZoneIndex(name);
        // One name a zone; Windows names (with blanks) have no file.
        if (name.find(' ') != std::string_view::npos || !checked.insert(index).second)
            continue;
        std::string path = "/usr/share/zoneinfo/" + std::string(name);
        if (std::FILE* f = std::fopen(path.c_str(), "rb"))
            std::fclose(f);
        else
            continue;
        setenv("TZ", (":" + std::string(name)).c_str(), 1);
        tzset();
        auto zone = builtInZoneAt(index);
        ++zonesChecked;
        int failures = 0;
        std::int64_t previous = 0, previousOffset = offsetOf(0);
        for (std::int64_t t = 0; t < makeWall(2040, 1, 1) && failures < 3; t += 3 * secondsPerDay) {
            std::int64_t offset = offsetOf(t);
            if (offset != previousOffset) {
                // The second the C library changes, between two samples.
                std::int64_t lo = previous, hi = t;
                while (hi - lo > 1) {
                    std::int64_t mid = lo + (hi - lo) / 2;
                    (offsetOf(mid) == previousOffset ? lo : hi) = mid;
                }
                for (std::int64_t u : {hi - 1, hi})
                    if (zone->offsetAtUtc(u) != offsetOf(u)) {
                        ADD_FAILURE() << name << " at " << formatIcsDateTime(u, true) << ": " << zone->offsetAtUtc(u)
                                      << " instead of " << offsetOf(u);
                        ++failures;
                    }
            }
            if (zone->offsetAtUtc(t) != offset) {
                ADD_FAILURE() << name << " at " << formatIcsDateTime(t, true) << ": " << zone->offsetAtUtc(t)
                              << " instead of " << offset;
                ++failures;
            }
            previous = t;
            previousOffset = offset;
        }
        for (int y = 2040; y <= 2100 && failures < 3; ++y)
            for (int m = 1; m <= 12; ++m) {
                std::int64_t t = makeWall(y, m, 1);
                if (zone->offsetAtUtc(t) != offsetOf(t)) {
                    ADD_FAILURE() << name << " at " << formatIcsDateTime(t, true);
                    ++failures;
                }
            }
    }
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_GT(zonesChecked, 250);
}
#endif

namespace {

struct ReadCase {
    const char* what;
    std::string body;
    std::vector<std::string> inTokyo;
};

const std::string newYorkFake = fixedVtimezone("TZID:America/New_York", "-0300");
const std::string bangkok = fixedVtimezone("TZID:(UTC+07:00) Bangkok\\, Hanoi\\, Jakarta", "+0700");
const std::string hanoi = fixedVtimezone("TZID:Bangkok\\, Hanoi", "+0700");

const ReadCase readCases[] = {
    // 1. A TZID without a VTIMEZONE: the built-in zone of that name.
    {"an IANA name", vevent("DTSTART;TZID=America/New_York:20170221T134900\r\n"), {"20170222T034900-20170222T034900"}},
    {"with an end in the zone",
     vevent("DTSTART;TZID=America/New_York:20170221T134900\r\n"
            "DTEND;TZID=America/New_York:20170221T144900\r\n"),
     {"20170222T034900-20170222T044900"}},
    {"in summer time",
     vevent("DTSTART;TZID=America/New_York:20170701T090000\r\n"),
     {"20170701T220000-20170701T220000"}},
    {"a link",
     vevent("DTSTART;TZID=US/Pacific:20170701T090000\r\nDURATION:PT1H\r\n"),
     {"20170702T010000-20170702T020000"}},
    {"Vienna", vevent("DTSTART;TZID=Europe/Vienna:20170701T090000\r\n"), {"20170701T160000-20170701T160000"}},
    {"Outlook's Tokyo",
     vevent("DTSTART;TZID=Tokyo Standard Time:20170221T134900\r\n"),
     {"20170221T134900-20170221T134900"}},
    {"Outlook's Eastern",
     vevent("DTSTART;TZID=Eastern Standard Time:20170701T090000\r\n"),
     {"20170701T220000-20170701T220000"}},
    {"a quoted name",
     vevent("DTSTART;TZID=\"America/New_York\":20170221T134900\r\n"),
     {"20170222T034900-20170222T034900"}},
    {"a globally unique name",
     vevent("DTSTART;TZID=/mozilla.org/20050126_1/America/New_York:20170221T134900\r\n"),
     {"20170222T034900-20170222T034900"}},
    {"start and end in two names of one zone",
     vevent("DTSTART;TZID=US/Eastern:20170312T013000\r\n"
            "DTEND;TZID=America/New_York:20170312T033000\r\n"),
     {"20170312T153000-20170312T163000"}},  // one hour: 02:00 to 03:00 does not exist
    {"start and end in two zones",
     vevent("DTSTART;TZID=America/New_York:20170221T090000\r\n"
            "DTEND;TZID=Europe/Vienna:20170221T160000\r\n"),
     {"20170221T230000-20170222T000000"}},
    {"a weekly series across the change",
     vevent("DTSTART;TZID=America/New_York:20170305T090000\r\n"
            "RRULE:FREQ=WEEKLY;COUNT=3\r\n"
            "EXDATE;TZID=America/New_York:20170319T090000\r\n"),
     {"20170305T230000-20170305T230000", "20170312T220000-20170312T220000"}},
    {"an override in the zone",
     vevent("DTSTART;TZID=America/New_York:20170305T090000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n") +
         "BEGIN:VEVENT\r\nUID:e\r\nRECURRENCE-ID;TZID=America/New_York:20170312T090000\r\n"
         "DTSTART;TZID=America/New_York:20170312T100000\r\nEND:VEVENT\r\n",
     {"20170305T230000-20170305T230000", "20170312T230000-20170312T230000"}},
    {"a name found nowhere: local time",
     vevent("DTSTART;TZID=Nowhere/Special:20170221T134900\r\n"),
     {"20170221T134900-20170221T134900"}},
    {"UTC by a name the table lacks",
     vevent("DTSTART;TZID=Z:20170221T134900\r\n"),
     {"20170221T224900-20170221T224900"}},
    {"the file's VTIMEZONE wins",
     newYorkFake + vevent("DTSTART;TZID=America/New_York:20170221T134900\r\n"),
     {"20170222T014900-20170222T014900"}},

    // 2. A TZID written as text in the VTIMEZONE, as a parameter in the event.
    {"Exchange's escaped TZID",
     bangkok + vevent("DTSTART;TZID=\"(UTC+07:00) Bangkok, Hanoi, Jakarta\":20170221T090000\r\n"
                      "DTEND;TZID=\"(UTC+07:00) Bangkok, Hanoi, Jakarta\":20170221T100000\r\n"),
     {"20170221T110000-20170221T120000"}},
    // Unquoted, a parameter's commas split it; written as a text, its
    // escapes are undone.
    {"the parameter unquoted",
     hanoi + vevent("DTSTART;TZID=Bangkok, Hanoi:20170221T090000\r\n"),
     {"20170221T110000-20170221T110000"}},
    {"the parameter escaped too",
     hanoi + vevent("DTSTART;TZID=Bangkok\\, Hanoi:20170221T090000\r\n"),
     {"20170221T110000-20170221T110000"}},
    {"a series with its exclusion",
     bangkok + vevent("DTSTART;TZID=\"(UTC+07:00) Bangkok, Hanoi, Jakarta\":20170221T090000\r\n"
                      "RRULE:FREQ=DAILY;COUNT=3\r\n"
                      "EXDATE;TZID=\"(UTC+07:00) Bangkok, Hanoi, Jakarta\":20170222T090000\r\n"),
     {"20170221T110000-20170221T110000", "20170223T110000-20170223T110000"}},
    {"semicolon and backslash",
     fixedVtimezone("TZID:My\\;Zone\\\\1", "+0100") + vevent("DTSTART;TZID=\"My;Zone\\1\":20170221T090000\r\n"),
     {"20170221T170000-20170221T170000"}},

    // 3. A date-time under VALUE=DATE: its date.
    {"DTSTART as a date-time", vevent("DTSTART;VALUE=DATE:20110804T120000\r\n"), {"20110804-20110805"}},
    {"DTSTART and DTEND",
     vevent("DTSTART;VALUE=DATE:20110804T120000\r\nDTEND;VALUE=DATE:20110806T120000Z\r\n"),
     {"20110804-20110806"}},
    {"a series with EXDATE and RDATE",
     vevent("DTSTART;VALUE=DATE:20110804T120000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
            "EXDATE;VALUE=DATE:20110811T120000\r\nRDATE;VALUE=DATE:20110820T000000,20110821\r\n"),
     {"20110804-20110805", "20110818-20110819", "20110820-20110821", "20110821-20110822"}},
    {"an override by RECURRENCE-ID",
     vevent("DTSTART;VALUE=DATE:20110804\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n") +
         "BEGIN:VEVENT\r\nUID:e\r\nRECURRENCE-ID;VALUE=DATE:20110811T120000\r\n"
         "DTSTART;VALUE=DATE:20110812\r\nEND:VEVENT\r\n",
     {"20110804-20110805", "20110812-20110813"}},
    {"a date-time that is no date-time stays hidden", vevent("DTSTART;VALUE=DATE:20110804T12\r\n"), {}},
    {"nor one with a bad time", vevent("DTSTART;VALUE=DATE:20110804T250000\r\n"), {}},
};

}  // namespace

TEST(ZoneNames, EventsReadInTheirZones)
{
    for (const ReadCase& c : readCases)
        EXPECT_EQ(inTokyo(c.body), c.inTokyo) << c.what;
}

// The same New York event seen from a machine with daylight saving of its own.
TEST(ZoneNames, SeenFromBerlin)
{
    std::string body = vevent("DTSTART;TZID=America/New_York:20170315T090000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n");
    EXPECT_EQ(instances(body, centralEuropeanTimeZone()),
              (std::vector<std::string>{"20170315T140000-20170315T140000",  // New York already in summer time
                                        "20170322T140000-20170322T140000",
                                        "20170329T150000-20170329T150000"}));  // Berlin too
}

TEST(ZoneNames, ContextComparesNamesAsText)
{
    IcsComponent root;
    ASSERT_EQ(parseCalendarText(calendar(bangkok), root), IcsParseResult::ok);
    TimeContext time(fixedTimeZone(9 * hour), root);
    EXPECT_TRUE(time.hasZone("(UTC+07:00) Bangkok, Hanoi, Jakarta"));
    EXPECT_FALSE(time.hasZone("(UTC+07:00) Bangkok\\, Hanoi\\, Jakarta"));
    EXPECT_FALSE(time.hasZone("America/New_York"));  // the built-in table is not the calendar's
    EXPECT_TRUE(time.zoneNamed("America/New_York"));
    EXPECT_EQ(time.zoneNamed("US/Eastern"), time.zoneNamed("America/New_York"));  // one zone for both names
    EXPECT_FALSE(time.zoneNamed("Nowhere/Special"));

    IcsProperty p;
    ASSERT_TRUE(parseContentLine("DTSTART;TZID=a,b:20170101T000000", p));
    EXPECT_EQ(zoneNameOf(p), "a,b");
    ASSERT_TRUE(parseContentLine("DTSTART;TZID=\"a,b\":20170101T000000", p));
    EXPECT_EQ(zoneNameOf(p), "a,b");
    ASSERT_TRUE(parseContentLine("DTSTART:20170101T000000", p));
    EXPECT_EQ(zoneNameOf(p), "");
}

// Importing Exchange's event brings its zone along, found by its name as text.
TEST_F(StoreTest, ImportTakesTheEscapedZoneAlong)
{
    pimtest::writeFile(file, pimtest::calendarOf(""));
    ASSERT_EQ(open(), resultOk);
    ImportSummary summary;
    ASSERT_EQ(app->ImportCalendar(
                  calendar(bangkok + vevent("SUMMARY:meeting\r\n"
                                            "DTSTART;TZID=\"(UTC+07:00) Bangkok, Hanoi, Jakarta\":20090421T090000\r\n"
                                            "DTEND;TZID=\"(UTC+07:00) Bangkok, Hanoi, Jakarta\":20090421T100000\r\n")),
                  summary),
              resultOk);
    EXPECT_EQ(summary.added, 1);
    std::string text = pimtest::readFile(file);
    EXPECT_NE(text.find("TZID:(UTC+07:00) Bangkok\\, Hanoi\\, Jakarta\r\n"), std::string::npos) << text;
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{"meeting 20090421T110000-20090421T120000"}));
}
