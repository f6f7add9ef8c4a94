// Time zones as the store sees them: a rule that gives the UTC offset at any
// instant. The machine's own zone (every time handed to the program is the
// machine's local time), a file's VTIMEZONE and the fixed zones of the tests
// all take this one shape.
#pragma once

#include <cstdint>
#include <memory>

namespace pim {

class TimeZone {
public:
    virtual ~TimeZone() = default;
    // Seconds to add to a UTC time to get the zone's wall time.
    virtual std::int64_t offsetAtUtc(std::int64_t utc) const = 0;

    std::int64_t wallFromUtc(std::int64_t utc) const { return utc + offsetAtUtc(utc); }
    // A wall time that occurs twice (the hour after daylight saving ends)
    // means the first of them; one that does not occur (the hour skipped
    // when it begins) is read with the offset in force before the gap.
    std::int64_t utcFromWall(std::int64_t wall) const;
};

// The machine's zone as the operating system knows it now: a new object each
// time, whose caches (on Windows) are for the one thread that uses it.
std::shared_ptr<const TimeZone> machineTimeZone();

// A zone that never changes its offset; it keeps nothing, so any number of
// threads may share it (as the central European one may).
std::shared_ptr<const TimeZone> fixedTimeZone(std::int64_t offsetSeconds);

// Central European time as the European Union keeps it (UTC+1, daylight
// saving at UTC+2 from 01:00 UTC on the last Sunday of March to 01:00 UTC on
// the last Sunday of October), for tests that need a zone with daylight
// saving whatever the machine's zone is.
std::shared_ptr<const TimeZone> centralEuropeanTimeZone();

}  // namespace pim
