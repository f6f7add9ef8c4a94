// Times of day on top of the program's day arithmetic (base/dates.h), and
// the iCalendar DATE, DATE-TIME and DURATION values. Times are counted in seconds since 1970-01-01 00:00 of some clock:
// a "wall" time is what a clock in a given zone shows, read as if it were UTC, so that day and month arithmetic never
// has to think about offsets.
#pragma once

#include "base/dates.h"
#include "base/wintypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pim {

constexpr std::int64_t secondsPerDay = 86400;

inline std::int64_t dayOf(std::int64_t seconds)
{
    return floorDiv(seconds, secondsPerDay);
}
std::int64_t makeWall(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// "19970902" into days.
bool parseIcsDate(std::string_view text, std::int64_t& days);
// "19970902T090000" or "19970902T090000Z" into wall seconds.
bool parseIcsDateTime(std::string_view text, std::int64_t& wall, bool& utc);
std::string formatIcsDate(std::int64_t days);
std::string formatIcsDateTime(std::int64_t wall, bool utc);

// A duration keeps its days apart from its exact seconds: a day of an event
// in a zone with daylight saving is a calendar day, not 86400 seconds.
struct IcsDuration {
    std::int64_t days = 0;
    std::int64_t seconds = 0;
};
// False for text that is not a duration, and for one longer than the
// calendar's ten thousand years (no event can last that long).
bool parseIcsDuration(std::string_view text, IcsDuration& out);
std::string formatIcsDuration(const IcsDuration& duration);

// OLE automation dates: days since 1899-12-30, the time of day as fraction.
double oleFromSeconds(std::int64_t wall);
std::int64_t secondsFromOle(double ole);  // rounded to the nearest second
SYSTEMTIME systemTimeFromSeconds(std::int64_t wall);
bool secondsFromSystemTime(const SYSTEMTIME& st, std::int64_t& wall);  // ignores milliseconds' rounding
// FILETIME ticks (100 ns since 1601-01-01) of the same clock.
std::int64_t secondsFromFileTimeTicks(std::uint64_t ticks);
std::uint64_t fileTimeTicksFromSeconds(std::int64_t wall);

}  // namespace pim
