// The machine's zone on Windows, as the platform's own conversion gives it
// with the zone currently set, read at quarter-hour instants of UTC (zones
// change their offset on quarter-hour boundaries at the finest).
//
// Asking the platform for every conversion would be slow, so the offsets of
// each UTC year are worked out once and kept as a short list of changes:
// the year's rules (GetTimeZoneInformationForYear) say where the changes
// should be, and the platform's conversion is asked at the start of the
// year, on both sides of each predicted change and at the start of every
// month. When all of it agrees, the list stands; otherwise the year is read
// from the platform day by day, each change then found to the quarter hour.
// Either way an offset handed out is what the platform says at the
// quarter-hour instant that begins the time asked about, provided the zone
// changes at most once within a day (as the store assumes throughout).
//
// The lists are kept by the zone object itself, without a lock: a zone is
// used by the one thread that uses its store. Each store makes a zone of its
// own (machineTimeZone gives a new one each time), so the sync's store on
// its thread never shares one with the windows' store.
#include "platform/pim/ics_time.h"
#include "platform/pim/local_zone.h"

#include <windows.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace pim {

namespace {

constexpr std::int64_t quarterHour = 900;

std::int64_t ceilToQuarterHour(std::int64_t t)
{
    return -floorDiv(-t, quarterHour) * quarterHour;
}

std::int64_t yearStart(int year)
{
    return daysFromCivil(year, 1, 1) * secondsPerDay;
}

// The wall time of a rule's change in `year`: a day of the month given as
// the n-th weekday (5: the last), or a date of its own year.
bool changeWall(const SYSTEMTIME& rule, int year, std::int64_t& wall)
{
    if (rule.wMonth < 1 || rule.wMonth > 12)
        return false;
    int day;
    if (rule.wYear != 0) {
        if (rule.wYear != year || rule.wDay < 1 || rule.wDay > daysInMonth(year, rule.wMonth))
            return false;
        day = rule.wDay;
    } else {
        if (rule.wDay < 1 || rule.wDay > 5 || rule.wDayOfWeek > 6)
            return false;
        int first = weekdayOfDays(daysFromCivil(year, rule.wMonth, 1));
        day = 1 + (rule.wDayOfWeek - first + 7) % 7 + 7 * (rule.wDay - 1);
        while (day > daysInMonth(year, rule.wMonth))
            day -= 7;
    }
    wall = makeWall(year, rule.wMonth, day) + rule.wHour * 3600 + rule.wMinute * 60 + rule.wSecond;
    return true;
}

class WindowsZone final : public TimeZone {
public:
    std::int64_t offsetAtUtc(std::int64_t utc) const override
    {
        if (utc >= hitFrom_ && utc < hitTo_)
            return hitOffset_;
        const Year& year = yearAt(civilFromDays(dayOf(utc)).year);
        // The last change at or before `utc` and the one after it bound the
        // stretch of time with this offset.
        std::int64_t offset = year.offsetAtStart, from = year.from, to = year.to;
        for (const Change& c : year.changes) {
            if (c.utc > utc) {
                to = c.utc;
                break;
            }
            offset = c.offset;
            from = c.utc;
        }
        hitFrom_ = from;
        hitTo_ = to;
        hitOffset_ = offset;
        return offset;
    }

private:
    struct Change {
        std::int64_t utc;  // a quarter-hour instant: the first with the new offset
        std::int64_t offset;
    };
    struct Year {
        std::int64_t from = 0, to = 0;  // [from, to) in UTC
        std::int64_t offsetAtStart = 0;
        std::vector<Change> changes;  // ascending, within the year
    };

    // What the platform says at a quarter-hour instant; 0 where it cannot say.
    static std::int64_t ask(std::int64_t utc)
    {
        SYSTEMTIME universal = systemTimeFromSeconds(utc);
        SYSTEMTIME local;
        if (universal.wYear < 1601 || universal.wYear > 30827 ||
            !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
            return 0;
        std::int64_t wall;
        if (!secondsFromSystemTime(local, wall))
            return 0;
        return wall - utc;
    }

    static std::int64_t offsetIn(const Year& year, std::int64_t utc)
    {
        std::int64_t offset = year.offsetAtStart;
        for (const Change& c : year.changes) {
            if (c.utc > utc)
                break;
            offset = c.offset;
        }
        return offset;
    }

    const Year& yearAt(int y) const
    {
        auto it = years_.find(y);
        if (it != years_.end())
            return it->second;
        Year year;
        year.from = yearStart(y);
        year.to = yearStart(y + 1);
        if (y >= 1602 && y <= 30826 && fromRules(y, year))
            return years_.emplace(y, std::move(year)).first->second;
        year.changes.clear();
        if (y >= 1601 && y <= 30827)
            dayByDay(year);
        return years_.emplace(y, std::move(year)).first->second;
    }

    // The year from the zone's rules, when the platform's conversion agrees:
    // first the rules in force now (asked once), then, for a year whose
    // rules were others, that year's own (slow to ask for).
    bool fromRules(int y, Year& year) const
    {
        if (!currentAsked_) {
            currentAsked_ = true;
            haveCurrent_ = GetTimeZoneInformation(&current_) != TIME_ZONE_ID_INVALID;
        }
        if (haveCurrent_ && fromRules(y, year, [&](int, TIME_ZONE_INFORMATION& tz) {
                tz = current_;
                return true;
            }))
            return true;
        year.changes.clear();
        return fromRules(y, year, [](int ruleYear, TIME_ZONE_INFORMATION& tz) {
            return GetTimeZoneInformationForYear(static_cast<USHORT>(ruleYear), nullptr, &tz) != FALSE;
        });
    }

    template <typename RulesOf>
    static bool fromRules(int y, Year& year, RulesOf&& rulesOf)
    {
        std::vector<std::int64_t> predicted;
        for (int ruleYear = y - 1; ruleYear <= y + 1; ++ruleYear) {
            TIME_ZONE_INFORMATION tz;
            if (!rulesOf(ruleYear, tz))
                return false;
            if (tz.StandardDate.wMonth == 0 || tz.DaylightDate.wMonth == 0)
                continue;  // no daylight saving that year
            // Summer time begins at a wall time of standard time and ends at
            // one of summer time.
            std::int64_t standardOffset = -(tz.Bias + tz.StandardBias) * 60LL;
            std::int64_t daylightOffset = -(tz.Bias + tz.DaylightBias) * 60LL;
            std::int64_t wall;
            if (changeWall(tz.DaylightDate, ruleYear, wall))
                predicted.push_back(ceilToQuarterHour(wall - standardOffset));
            if (changeWall(tz.StandardDate, ruleYear, wall))
                predicted.push_back(ceilToQuarterHour(wall - daylightOffset));
        }
        std::sort(predicted.begin(), predicted.end());
        predicted.erase(std::unique(predicted.begin(), predicted.end()), predicted.end());
        year.offsetAtStart = ask(year.from);
        std::int64_t current = year.offsetAtStart;
        for (std::int64_t c : predicted) {
            if (c <= year.from || c >= year.to)
                continue;
            std::int64_t before = ask(c - quarterHour), after = ask(c);
            if (before != current)
                return false;
            if (after != current) {
                year.changes.push_back({c, after});
                current = after;
            }
        }
        for (int month = 2; month <= 12; ++month) {
            std::int64_t t = makeWall(y, month, 1);
            if (ask(t) != offsetIn(year, t))
                return false;
        }
        return ask(year.to - quarterHour) == offsetIn(year, year.to - quarterHour);
    }

    // The year read from the platform at the start of every day, each
    // change then found to the quarter hour.
    static void dayByDay(Year& year)
    {
        year.offsetAtStart = ask(year.from);
        std::int64_t current = year.offsetAtStart;
        for (std::int64_t day = year.from; day < year.to; day += secondsPerDay) {
            std::int64_t next = std::min(day + secondsPerDay, year.to);
            std::int64_t atEnd = ask(next - quarterHour);
            if (atEnd == current)
                continue;
            // The first quarter hour with the new offset, after the last one
            // known to have the old: the end of the day before.
            std::int64_t lo = day == year.from ? day : day - quarterHour, hi = next - quarterHour;
            while (hi - lo > quarterHour) {
                std::int64_t mid = lo + (hi - lo) / quarterHour / 2 * quarterHour;
                if (ask(mid) == current)
                    lo = mid;
                else
                    hi = mid;
            }
            year.changes.push_back({hi, atEnd});
            current = atEnd;
        }
    }

    mutable std::unordered_map<int, Year> years_;
    mutable TIME_ZONE_INFORMATION current_{};
    mutable bool currentAsked_ = false, haveCurrent_ = false;
    // The stretch of the last answer, asked again and again in a row.
    mutable std::int64_t hitFrom_ = 1, hitTo_ = 0, hitOffset_ = 0;
};

}  // namespace

std::shared_ptr<const TimeZone> machineTimeZone()
{
    return std::make_shared<WindowsZone>();
}

}  // namespace pim
