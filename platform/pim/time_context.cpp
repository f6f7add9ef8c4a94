#include "platform/pim/time_context.h"

#include <vector>

#include "platform/pim/ics_time.h"
#include "platform/pim/vtimezone.h"

namespace pim {

namespace {

bool isUtcName(std::string_view tzid)
{
    static const std::string_view utcNames[] = {"UTC", "GMT", "Z", "Etc/UTC", "Etc/GMT", "/UTC", "Universal"};
    for (std::string_view n : utcNames)
        if (tzid == n)
            return true;
    return false;
}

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

}  // namespace

TimeContext::TimeContext(std::shared_ptr<const TimeZone> machine, const IcsComponent& root)
    : machine_(std::move(machine))
{
    std::vector<const IcsComponent*> zones;
    collectComponents(root, "VTIMEZONE", zones);
    for (const IcsComponent* z : zones)
        if (auto zone = CalendarTimeZone::fromComponent(*z))
            zones_.emplace(zone->id(), std::move(zone));
}

bool TimeContext::read(const IcsProperty& property, Frame& frame, std::int64_t& value) const
{
    std::string_view text = property.value;
    return readValue(text.substr(0, text.find('/')), property, frame, value);
}

bool TimeContext::readValue(std::string_view text, const IcsProperty& property, Frame& frame,
                            std::int64_t& value) const
{
    std::string_view valueType = firstParamValue(property, "VALUE");
    if (equalsUpper(valueType, "DATE") || (valueType.empty() && text.size() == 8)) {
        std::int64_t days;
        if (!parseIcsDate(text, days))
            return false;
        frame = {TimeKind::date, nullptr};
        value = days * secondsPerDay;
        return true;
    }
    bool utc;
    if (!parseIcsDateTime(text, value, utc))
        return false;
    frame = {utc ? TimeKind::utc : TimeKind::floating, nullptr};
    if (!utc) {
        std::string_view tzid = firstParamValue(property, "TZID");
        if (!tzid.empty()) {
            auto it = zones_.find(tzid);
            if (it != zones_.end())
                frame = {TimeKind::zoned, it->second.get()};
            else if (isUtcName(tzid))
                frame = {TimeKind::utc, nullptr};
            // A zone the file does not describe: the time is read as the
            // machine's own, like a floating time.
        }
    }
    return true;
}

std::int64_t TimeContext::toLocal(const Frame& frame, std::int64_t value) const
{
    switch (frame.kind) {
    case TimeKind::utc: return machine_->wallFromUtc(value);
    case TimeKind::zoned: return machine_->wallFromUtc(frame.zone->utcFromWall(value));
    default: return value;
    }
}

std::int64_t TimeContext::fromLocal(const Frame& frame, std::int64_t local) const
{
    switch (frame.kind) {
    case TimeKind::utc: return machine_->utcFromWall(local);
    case TimeKind::zoned: return frame.zone->wallFromUtc(machine_->utcFromWall(local));
    case TimeKind::date: return dayOf(local) * secondsPerDay;
    default: return local;
    }
}

}  // namespace pim
