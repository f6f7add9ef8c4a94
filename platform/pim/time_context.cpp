/*
 * Turns iCalendar date and time values into seconds plus a frame naming the clock they count in,
 * and converts such values to and from the machine's local time. The constructor gathers the
 * calendar's own zones; read hands a property's text to readValue, which picks the frame and looks
 * a TZID up through zoneNamed, first among those zones, then in the built-in table. A frame's zone
 * is a bare pointer into this context, so the context must outlive its frames.
 */
#include "platform/pim/time_context.h"

#include "platform/pim/ics_text.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/vtimezone.h"
#include "platform/pim/zone_table.h"

#include <vector>

namespace pim {

namespace {

// Names of UTC that the built-in table lacks.
bool isUtcName(std::string_view tzid)
{
    // Letter case counts here. readValue asks only after zoneNamed has found nothing, so a
    // calendar's own zone called "UTC" goes first.
    static const std::string_view utcNames[] = {"UTC", "GMT", "Z", "Etc/UTC", "Etc/GMT", "/UTC", "Universal"};
    for (std::string_view n : utcNames)
        if (tzid == n)
            return true;
    return false;
}

// Only `text` is folded, and only in ASCII, so `upper` must be given in capitals.
bool equalsUpper(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

std::string_view firstParamValue(const IcsProperty& property, std::string_view name)
{
    const IcsParam* p = property.param(name);
    return p && !p->values.empty() ? std::string_view(p->values.front()) : std::string_view();
}

// The date of a DATE value; of a date-time too ("20110804T120000" under
// VALUE=DATE, as some programs write it).
bool parseDateOf(std::string_view text, std::int64_t& days)
{
    std::int64_t wall;
    bool utc;
    // A plain date has 8 characters, so only longer text is tried as a date-time. Its time and UTC
    // mark are dropped: "20110804T230000Z" gives 4 August whatever the machine's zone.
    if (text.size() > 8 && parseIcsDateTime(text, wall, utc)) {
        days = dayOf(wall);
        return true;
    }
    return parseIcsDate(text, days);
}

}  // namespace

std::string zoneNameOf(const IcsProperty& property)
{
    const IcsParam* p = property.param("TZID");
    if (!p || p->values.empty())
        return std::string();
    std::string name = p->values.front();
    for (size_t i = 1; i < p->values.size(); ++i)
        name += ',' + p->values[i];
    return name;
}

std::string zoneNameOf(const IcsComponent& vtimezone)
{
    const IcsProperty* tzid = vtimezone.find("TZID");
    return tzid ? unescapeText(tzid->value) : std::string();
}

TimeContext::TimeContext(std::shared_ptr<const TimeZone> machine, const IcsComponent& root)
    : machine_(std::move(machine))
{
    std::vector<const IcsComponent*> zones;
    collectComponents(root, "VTIMEZONE", zones);
    // A zone that fromComponent rejects is left out, so its name can still reach the built-in
    // table. Of two zones with one TZID, emplace keeps the first.
    for (const IcsComponent* z : zones)
        if (auto zone = CalendarTimeZone::fromComponent(*z))
            zones_.emplace(zone->id(), std::move(zone));
}

const TimeZone* TimeContext::builtIn(std::string_view name) const
{
    auto known = builtInByName_.find(name);
    if (known != builtInByName_.end())
        return known->second;
    // The whole name is tried first, then for a leading "/" ever shorter tails:
    // "mozilla.org/20050126_1/America/New_York", "20050126_1/America/New_York",
    // "America/New_York".
    std::optional<std::size_t> index = builtInZoneIndex(name);
    // A name that begins with "/" is meant to be globally unique
    // (RFC 5545 3.2.19) and often ends with a zone's name:
    // "/mozilla.org/20050126_1/America/New_York".
    if (!index && name.size() > 1 && name[0] == '/')
        for (size_t slash = 0; !index && slash != std::string_view::npos; slash = name.find('/', slash + 1))
            index = builtInZoneIndex(name.substr(slash + 1));
    const TimeZone* zone = nullptr;
    if (index) {
        // This map owns the zones and builtInByName_ only points at them; no entry is erased, so
        // the pointers last as long as the context.
        std::shared_ptr<const TimeZone>& shared = builtInByIndex_[*index];
        if (!shared)
            shared = builtInZoneAt(*index);
        zone = shared.get();
    }
    builtInByName_.emplace(std::string(name), zone);
    return zone;
}

const TimeZone* TimeContext::zoneNamed(std::string_view name) const
{
    // Letter case counts among the calendar's zones, unlike in the built-in table.
    auto it = zones_.find(name);
    if (it != zones_.end())
        return it->second.get();
    if (name.find('\\') != std::string_view::npos) {
        // A parameter written with a text's escapes, which parameters do
        // not have: "TZID=Bangkok\, Hanoi".
        it = zones_.find(unescapeText(name));
        if (it != zones_.end())
            return it->second.get();
    }
    return builtIn(name);
}

bool TimeContext::read(const IcsProperty& property, Frame& frame, std::int64_t& value) const
{
    std::string_view text = property.value;
    // Of a period such as "20110804T120000Z/PT1H" only the start is read; without a slash, find
    // gives npos and substr the whole text.
    return readValue(text.substr(0, text.find('/')), property, frame, value);
}

bool TimeContext::readValue(std::string_view text, const IcsProperty& property, Frame& frame, std::int64_t& value) const
{
    std::string_view valueType = firstParamValue(property, "VALUE");
    const bool isDate = equalsUpper(valueType, "DATE");
    if (isDate || (valueType.empty() && text.size() == 8)) {
        std::int64_t days;
        if (!(isDate ? parseDateOf(text, days) : parseIcsDate(text, days)))
            return false;
        frame = {TimeKind::date, nullptr};
        value = days * secondsPerDay;
        return true;
    }
    bool utc;
    if (!parseIcsDateTime(text, value, utc))
        return false;
    frame = {utc ? TimeKind::utc : TimeKind::floating, nullptr};
    // A value marked as UTC keeps that clock even if it also carries a TZID.
    if (utc)
        return true;
    const IcsParam* tzid = property.param("TZID");
    if (!tzid || tzid->values.empty() || tzid->values.front().empty())
        return true;
    // Declared out here because `name` may point into it until the lookup below.
    std::string joined;
    std::string_view name = tzid->values.front();
    if (tzid->values.size() > 1) {
        joined = zoneNameOf(property);
        name = joined;
    }
    if (const TimeZone* zone = zoneNamed(name))
        frame = {TimeKind::zoned, zone};
    else if (isUtcName(name))
        frame = {TimeKind::utc, nullptr};
    // A zone found nowhere: the time is read as the machine's own, like a
    // floating time.
    return true;
}

std::int64_t TimeContext::toLocal(const Frame& frame, std::int64_t value) const
{
    switch (frame.kind) {
    case TimeKind::utc: return machine_->wallFromUtc(value);
    // Goes through UTC: noon in a zone at UTC-4 is 16:00 UTC, and 01:00 the next day on a machine
    // at UTC+9.
    case TimeKind::zoned: return machine_->wallFromUtc(frame.zone->utcFromWall(value));
    default: return value;
    }
}

std::int64_t TimeContext::fromLocal(const Frame& frame, std::int64_t local) const
{
    switch (frame.kind) {
    case TimeKind::utc: return machine_->utcFromWall(local);
    case TimeKind::zoned: return frame.zone->wallFromUtc(machine_->utcFromWall(local));
    // Drops the time of day, so a date's value is again a midnight, as readValue makes it.
    case TimeKind::date: return dayOf(local) * secondsPerDay;
    default: return local;
    }
}

}  // namespace pim
