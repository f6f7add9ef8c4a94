/*
 * Turns wall times back into UTC for any zone by trying offsets got through the virtual
 * offsetAtUtc, and supplies two zones without changing state: one with a constant offset, one
 * working out European summer time on each call.
 */
#include "platform/pim/local_zone.h"

#include "platform/pim/ics_time.h"

#include <algorithm>

namespace pim {

std::int64_t TimeZone::utcFromWall(std::int64_t wall) const
{
    // Offsets change at most once within a couple of days, so the offsets a
    // day before and a day after are the only candidates.
    std::int64_t before = offsetAtUtc(wall - secondsPerDay);
    std::int64_t after = offsetAtUtc(wall + secondsPerDay);
    bool beforeFits = offsetAtUtc(wall - before) == before;
    bool afterFits = offsetAtUtc(wall - after) == after;
    // At the October change 02:30 fits both +7200 (00:30 UTC) and +3600 (01:30 UTC); the smaller
    // result is the first occurrence. Away from changes both are equal.
    if (beforeFits && afterFits)
        return std::min(wall - before, wall - after);
    if (beforeFits)
        return wall - before;
    if (afterFits)
        return wall - after;
    // In a gap neither fits: 02:30 on the March change day becomes 01:30 UTC, which the zone shows
    // as 03:30.
    return wall - before;
}

namespace {

class FixedZone final : public TimeZone {
public:
    explicit FixedZone(std::int64_t offset) : offset_(offset) {}
    std::int64_t offsetAtUtc(std::int64_t) const override { return offset_; }

private:
    std::int64_t offset_;
};

class CentralEuropeanZone final : public TimeZone {
public:
    std::int64_t offsetAtUtc(std::int64_t utc) const override
    {
        const int y = civilFromDays(dayOf(utc)).year;
        std::int64_t begins = lastSunday(y, 3) * secondsPerDay + 3600;
        std::int64_t ends = lastSunday(y, 10) * secondsPerDay + 3600;
        return utc >= begins && utc < ends ? 7200 : 3600;
    }

private:
    static std::int64_t lastSunday(int year, int month)
    {
        // Steps back from the month's last day by its weekday number, with Sunday as 0: a
        // Wednesday (3) goes back three days.
        std::int64_t last = daysFromCivil(year, month, daysInMonth(year, month));
        return last - weekdayOfDays(last);
    }
};

}  // namespace

std::shared_ptr<const TimeZone> fixedTimeZone(std::int64_t offsetSeconds)
{
    return std::make_shared<FixedZone>(offsetSeconds);
}

std::shared_ptr<const TimeZone> centralEuropeanTimeZone()
{
    return std::make_shared<CentralEuropeanZone>();
}

}  // namespace pim
