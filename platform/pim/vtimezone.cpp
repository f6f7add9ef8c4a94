#include "platform/pim/vtimezone.h"

#include "platform/pim/ics_text.h"
#include "platform/pim/ics_time.h"

#include <algorithm>
#include <limits>

namespace pim {

namespace {

bool parseOffset(std::string_view text, std::int64_t& out)
{
    // "+0900", "-0500", "+053000"
    if (text.size() != 5 && text.size() != 7)
        return false;
    if (text[0] != '+' && text[0] != '-')
        return false;
    int v[3] = {0, 0, 0};
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v[(i - 1) / 2] = v[(i - 1) / 2] * 10 + (text[i] - '0');
    }
    out = (text[0] == '-' ? -1 : 1) * (v[0] * 3600LL + v[1] * 60 + v[2]);
    return true;
}

bool parseWall(std::string_view text, std::int64_t& wall)
{
    bool utc;
    if (parseIcsDateTime(text, wall, utc))
        return true;
    std::int64_t days;
    if (parseIcsDate(text, days)) {
        wall = days * secondsPerDay;
        return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<CalendarTimeZone> CalendarTimeZone::fromComponent(const IcsComponent& vtimezone)
{
    const IcsProperty* tzid = vtimezone.find("TZID");
    if (!tzid || tzid->value.empty())
        return nullptr;
    auto zone = std::make_shared<CalendarTimeZone>();
    zone->id_ = unescapeText(tzid->value);  // TZID is text: "Bangkok\, Hanoi" is "Bangkok, Hanoi"
    for (const IcsNode& node : vtimezone.nodes) {
        if (!node.component || (node.component->name != "STANDARD" && node.component->name != "DAYLIGHT"))
            continue;
        const IcsComponent& c = *node.component;
        Observance o;
        const IcsProperty* start = c.find("DTSTART");
        const IcsProperty* from = c.find("TZOFFSETFROM");
        const IcsProperty* to = c.find("TZOFFSETTO");
        if (!start || !from || !to || !parseWall(start->value, o.onsetWall) ||
            !parseOffset(from->value, o.offsetFrom) || !parseOffset(to->value, o.offsetTo))
            continue;
        if (const IcsProperty* rrule = c.find("RRULE")) {
            o.hasRule = parseRecurrenceRule(rrule->value, o.rule);
            if (o.hasRule && o.rule.hasUntil && o.rule.untilIsUtc)
                o.rule.until = o.rule.untilValue + o.offsetFrom;  // UNTIL is UTC; onsets are wall times
        }
        o.onsets.push_back(o.onsetWall);
        for (const IcsNode& n : c.nodes) {
            if (n.component || n.property.name != "RDATE")
                continue;
            for (std::string_view v : splitOnCommas(n.property.value)) {
                std::int64_t wall;
                if (parseWall(v.substr(0, v.find('/')), wall))
                    o.onsets.push_back(wall);
            }
        }
        zone->observances_.push_back(std::move(o));
    }
    if (zone->observances_.empty())
        return nullptr;
    // Before the first onset of all, the zone keeps the offset that the
    // first observance changes from.
    auto first = std::min_element(zone->observances_.begin(), zone->observances_.end(),
                                  [](const Observance& a, const Observance& b) { return a.onsetWall < b.onsetWall; });
    zone->offsetBeforeAll_ = first->offsetFrom;
    zone->firstOnsetYear_ = civilFromDays(dayOf(first->onsetWall)).year;
    return zone;
}

const std::vector<CalendarTimeZone::Change>& CalendarTimeZone::changesOfYear(int year) const
{
    auto it = changesByYear_.find(year);
    if (it != changesByYear_.end())
        return it->second;
    std::vector<Change> changes;
    std::int64_t from = makeWall(year, 1, 1), to = makeWall(year + 1, 1, 1) - 1;
    std::vector<std::int64_t> walls;
    for (const Observance& o : observances_) {
        walls.clear();
        if (o.hasRule)
            expandRule(o.rule, o.onsetWall, from, to, walls);
        for (std::int64_t w : o.onsets)
            if (w >= from && w <= to)
                walls.push_back(w);
        for (std::int64_t w : walls)
            changes.push_back({w - o.offsetFrom, o.offsetTo});
    }
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.utc < b.utc; });
    return changesByYear_.emplace(year, std::move(changes)).first->second;
}

std::int64_t CalendarTimeZone::offsetAtYearStart(int year) const
{
    // The offset in force as a year begins is that of the last change
    // before it. It is carried forward year by year from the nearest year
    // already known, so that a zone that stopped changing long ago costs a
    // walk only once.
    if (year <= firstOnsetYear_)
        return offsetBeforeAll_;
    auto it = offsetAtYearStart_.find(year);
    if (it != offsetAtYearStart_.end())
        return it->second;
    int known = year - 1;
    while (known > firstOnsetYear_ && !offsetAtYearStart_.count(known))
        --known;
    std::int64_t offset = known > firstOnsetYear_ ? offsetAtYearStart_[known] : offsetBeforeAll_;
    for (int y = std::max(known, firstOnsetYear_); y < year; ++y) {
        const std::vector<Change>& changes = changesOfYear(y);
        if (!changes.empty())
            offset = changes.back().offset;
        offsetAtYearStart_[y + 1] = offset;
    }
    return offset;
}

std::int64_t CalendarTimeZone::offsetAtUtc(std::int64_t utc) const
{
    if (utc >= hitFrom_ && utc < hitTo_)
        return hitOffset_;
    const int y = civilFromDays(dayOf(utc)).year;
    // Changes are kept by the wall year of their onset, which may differ
    // from the UTC year by the offset: the neighbouring years are read too.
    // The answer holds from the last change before `utc` to the next one
    // within this UTC year (no other year's changes fall inside it).
    const Change* last = nullptr;
    std::int64_t from = daysFromCivil(y, 1, 1) * secondsPerDay, to = daysFromCivil(y + 1, 1, 1) * secondsPerDay;
    for (int year = y - 1; year <= y + 1; ++year)
        for (const Change& c : changesOfYear(year)) {
            if (c.utc <= utc) {
                if (!last || c.utc >= last->utc)
                    last = &c;
            } else {
                to = std::min(to, c.utc);
            }
        }
    std::int64_t offset = last ? last->offset : offsetAtYearStart(y - 1);
    if (last)
        from = std::max(from, last->utc);
    hitFrom_ = from;
    hitTo_ = to;
    hitOffset_ = offset;
    return offset;
}

}  // namespace pim
