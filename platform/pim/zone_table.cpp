#include "platform/pim/zone_table.h"

#include "platform/pim/ics_time.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace pim {

namespace {

// The shapes the generated data fills (make_zone_table.py writes it).
struct RuleDate {
    std::uint8_t kind;  // none, Jn (1..365, 29 February not counted), n (0..365), Mm.w.d
    std::uint8_t month, week, weekday;
    std::int16_t day;
    std::int32_t time;  // seconds after the day's midnight, in the clock in force before the change
};
enum : std::uint8_t { ruleNone, ruleJulian, ruleZeroBased, ruleMonth };

// A POSIX TZ rule: the standard offset and, when `start` has a kind, the
// daylight offset from `start` to `end` each year. Offsets east of UTC.
struct PosixRule {
    std::int32_t standard, daylight;
    RuleDate start, end;
};

struct ZoneRecord {
    std::uint32_t firstChange;
    std::uint16_t changeCount;
    std::uint8_t initialOffset;  // in force before the first change
    std::uint16_t rule;          // in force from the last change on (throughout without changes)
};

struct NameRecord {
    std::uint16_t nameAt;  // in nameText
    std::uint16_t zone;
};

#include "zone_table_data.inc"

constexpr std::size_t zoneCount = std::size(zones);
constexpr std::size_t nameCount = std::size(names);

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// <0, 0, >0 as the table's name at `record` sorts before, with or after `name`, ignoring case.
int compareName(const NameRecord& record, std::string_view name)
{
    const char* s = nameText + record.nameAt;
    for (char c : name) {
        if (*s == '\0')
            return -1;
        char a = lowerAscii(*s++), b = lowerAscii(c);
        if (a != b)
            return static_cast<unsigned char>(a) < static_cast<unsigned char>(b) ? -1 : 1;
    }
    return *s == '\0' ? 0 : 1;
}

std::int64_t dayOfRule(const RuleDate& date, int year)
{
    const std::int64_t january1 = daysFromCivil(year, 1, 1);
    switch (date.kind) {
    case ruleJulian: return january1 + date.day - 1 + (isLeapYear(year) && date.day >= 60 ? 1 : 0);
    case ruleZeroBased: return january1 + std::min<int>(date.day, isLeapYear(year) ? 365 : 364);
    default: {
        const std::int64_t first = daysFromCivil(year, date.month, 1);
        int day = 1 + (date.weekday - weekdayOfDays(first) + 7) % 7 + 7 * (date.week - 1);
        while (day > daysInMonth(year, date.month))
            day -= 7;
        return first + day - 1;
    }
    }
}

class TableZone final : public TimeZone {
public:
    explicit TableZone(const ZoneRecord& record) : record_(record) {}

    std::int64_t offsetAtUtc(std::int64_t utc) const override
    {
        if (utc >= hitFrom_ && utc < hitTo_)
            return hitOffset_;
        const std::uint32_t* times = changeTimes + record_.firstChange;
        const std::size_t count = record_.changeCount;
        if (count == 0)
            return fromRule(utc, std::numeric_limits<std::int64_t>::min());
        if (utc < times[0])
            return remember(std::numeric_limits<std::int64_t>::min(), times[0], offsets[record_.initialOffset]);
        // The last change at or before `utc`.
        const std::size_t i = static_cast<std::size_t>(std::upper_bound(times, times + count, utc,
                                                                        [](std::int64_t t, std::uint32_t c) {
                                                                            return t < static_cast<std::int64_t>(c);
                                                                        }) -
                                                       times) -
                              1;
        if (i + 1 == count)
            return fromRule(utc, times[i]);
        return remember(times[i], times[i + 1], offsets[changeOffsets[record_.firstChange + i]]);
    }

private:
    // The rule's offset at `utc`, from the changes of its year and the
    // neighbouring ones (a change may fall in another UTC year than the
    // wall year it is given in); the rule holds from `ruleFrom` on.
    std::int64_t fromRule(std::int64_t utc, std::int64_t ruleFrom) const
    {
        const PosixRule& rule = rules[record_.rule];
        if (rule.start.kind == ruleNone)
            return remember(ruleFrom, std::numeric_limits<std::int64_t>::max(), rule.standard);
        struct Change {
            std::int64_t utc;
            int year, order;
            std::int64_t offset;
        };
        auto later = [](const Change& a, const Change& b) {
            if (a.utc != b.utc)
                return a.utc > b.utc;
            return a.year != b.year ? a.year > b.year : a.order > b.order;
        };
        Change changes[6];
        std::size_t n = 0;
        const int year = civilFromDays(dayOf(utc)).year;
        for (int y = year - 1; y <= year + 1; ++y) {
            changes[n++] = {dayOfRule(rule.start, y) * secondsPerDay + rule.start.time - rule.standard, y, 0,
                            rule.daylight};
            changes[n++] = {dayOfRule(rule.end, y) * secondsPerDay + rule.end.time - rule.daylight, y, 1,
                            rule.standard};
        }
        // In the order they take effect (an insertion sort of six).
        for (std::size_t i = 1; i < n; ++i)
            for (std::size_t j = i; j > 0 && later(changes[j - 1], changes[j]); --j)
                std::swap(changes[j - 1], changes[j]);
        std::int64_t offset = rule.standard, from = ruleFrom, to = std::numeric_limits<std::int64_t>::max();
        for (const Change& c : changes) {
            if (c.utc > utc) {
                to = c.utc;
                break;
            }
            offset = c.offset;
            from = std::max(from, c.utc);
        }
        return remember(from, to, offset);
    }

    std::int64_t remember(std::int64_t from, std::int64_t to, std::int64_t offset) const
    {
        hitFrom_ = from;
        hitTo_ = to;
        hitOffset_ = offset;
        return offset;
    }

    ZoneRecord record_;
    // The stretch of UTC time of the last answer, over which the offset is
    // the same (kept without a lock, like the other zones' caches).
    mutable std::int64_t hitFrom_ = 1, hitTo_ = 0, hitOffset_ = 0;
};

}  // namespace

std::optional<std::size_t> builtInZoneIndex(std::string_view name)
{
    const NameRecord* end = names + nameCount;
    const NameRecord* it = std::lower_bound(
        names, end, name, [](const NameRecord& record, std::string_view n) { return compareName(record, n) < 0; });
    if (it == end || compareName(*it, name) != 0)
        return std::nullopt;
    return it->zone;
}

std::shared_ptr<const TimeZone> builtInZoneAt(std::size_t index)
{
    if (index >= zoneCount)
        return nullptr;
    return std::make_shared<TableZone>(zones[index]);
}

std::shared_ptr<const TimeZone> builtInZone(std::string_view name)
{
    std::optional<std::size_t> index = builtInZoneIndex(name);
    return index ? builtInZoneAt(*index) : nullptr;
}

std::vector<std::string_view> builtInZoneNames()
{
    std::vector<std::string_view> out;
    out.reserve(nameCount);
    for (const NameRecord& record : names)
        out.emplace_back(nameText + record.nameAt);
    return out;
}

std::string_view builtInZoneSource()
{
    return zoneTableSource;
}

}  // namespace pim
