#include "platform/pim/calendar_index.h"

#include <algorithm>
#include <limits>

#include "platform/pim/vtimezone.h"

namespace pim {

namespace {

constexpr std::int64_t kShortSpan = 7 * kSecondsPerDay;
// A zone's wall time is never more than a day and a bit from the machine's.
constexpr std::int64_t kZonePad = 2 * kSecondsPerDay;
constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::max() / 4;
// A counted rule is expanded once in full; this caps a rule whose count
// can never be reached.
constexpr std::int64_t kFarFuture = 253402300799;  // 9999-12-31 23:59:59

void collectComponents(const IcsComponent& c, const char* name, std::vector<const IcsComponent*>& out)
{
    for (const IcsNode& n : c.nodes) {
        if (!n.component)
            continue;
        if (n.component->name == name)
            out.push_back(n.component.get());
        else if (n.component->name == "VCALENDAR" || c.name.empty())
            collectComponents(*n.component, name, out);
    }
}

bool isUtcName(const std::string& tzid)
{
    static const char* kNames[] = {"UTC", "GMT", "Z", "Etc/UTC", "Etc/GMT", "/UTC", "Universal"};
    for (const char* n : kNames)
        if (tzid == n)
            return true;
    return false;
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
    std::string valueType = upperAscii(property.paramValue("VALUE"));
    if (valueType == "DATE" || (valueType.empty() && text.size() == 8)) {
        std::int64_t days;
        if (!parseIcsDate(text, days))
            return false;
        frame = {TimeKind::date, nullptr};
        value = days * kSecondsPerDay;
        return true;
    }
    bool utc;
    if (!parseIcsDateTime(text, value, utc))
        return false;
    frame = {utc ? TimeKind::utc : TimeKind::floating, nullptr};
    if (!utc) {
        std::string tzid = property.paramValue("TZID");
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
    case TimeKind::date: return dayOf(local) * kSecondsPerDay;
    default: return local;
    }
}

CalendarIndex::CalendarIndex(const IcsComponent& root, std::shared_ptr<const TimeZone> machine)
    : time_(std::move(machine), root)
{
    std::vector<const IcsComponent*> vevents;
    collectComponents(root, "VEVENT", vevents);
    events_.resize(vevents.size());
    std::map<std::string, std::uint32_t> masters;
    for (std::uint32_t i = 0; i < vevents.size(); ++i) {
        EventRecord& e = events_[i];
        e.order = i;
        e.component = vevents[i];
        readEvent(*vevents[i], e);
    }
    // Identities: a UID names one item; a second event with the same UID and
    // no RECURRENCE-ID (a damaged file) still gets an identity of its own.
    for (std::uint32_t i = 0; i < events_.size(); ++i) {
        EventRecord& e = events_[i];
        if (e.isOverride && !e.uid.empty())
            continue;
        std::string key = e.uid.empty() ? "\x01#" + std::to_string(i) : e.uid;
        if (byKey_.count(key))
            key += "\x01" + std::to_string(i);
        e.key = key;
        byKey_.emplace(key, i);
        if (!e.uid.empty())
            masters.emplace(e.uid, i);
    }
    for (std::uint32_t i = 0; i < events_.size(); ++i) {
        EventRecord& e = events_[i];
        if (!e.isOverride)
            continue;
        auto m = masters.find(e.uid);
        if (m != masters.end() && events_[m->second].valid && events_[m->second].isSeries) {
            e.key = events_[m->second].key;
            events_[m->second].overrides.push_back(i);
        } else {
            // An override whose series is missing is shown as an event of its own.
            e.isOverride = false;
            e.key = e.uid + "\x01" "orphan" + std::to_string(i);
            byKey_.emplace(e.key, i);
        }
    }
    for (std::uint32_t i = 0; i < events_.size(); ++i) {
        EventRecord& e = events_[i];
        if (!e.valid)
            continue;
        if (e.isSeries && !e.isOverride) {
            prepareSeries(e);
            series_.push_back(i);
            continue;
        }
        Span s{e.startLocal, e.endLocal, i};
        (e.endLocal - e.startLocal > kShortSpan ? longEvents_ : shortEvents_).push_back(s);
    }
    auto byStart = [](const Span& a, const Span& b) { return a.start < b.start || (a.start == b.start && a.event < b.event); };
    std::sort(shortEvents_.begin(), shortEvents_.end(), byStart);
    std::sort(longEvents_.begin(), longEvents_.end(), byStart);
}

void CalendarIndex::readEvent(const IcsComponent& c, EventRecord& e) const
{
    const IcsProperty *dtstart = nullptr, *dtend = nullptr, *duration = nullptr, *recurrenceId = nullptr;
    bool ruleBroken = false;
    std::vector<const IcsProperty*> exdates;
    for (const IcsNode& n : c.nodes) {
        if (n.component || !n.parsed)
            continue;
        const IcsProperty& p = n.property;
        const std::string& name = p.name;
        if (name == "DTSTART") dtstart = &p;
        else if (name == "DTEND") dtend = &p;
        else if (name == "DURATION") duration = &p;
        else if (name == "UID") e.uid = p.value;
        else if (name == "SUMMARY") e.summary = unescapeText(p.value);
        else if (name == "LOCATION") e.location = unescapeText(p.value);
        else if (name == "DESCRIPTION") e.description = unescapeText(p.value);
        else if (name == "RECURRENCE-ID") recurrenceId = &p;
        else if (name == "CATEGORIES") {
            for (std::string_view part : splitOnCommas(p.value)) {
                std::string cat = unescapeText(part);
                if (cat.empty())
                    continue;
                if (!e.categories.empty())
                    e.categories += ',';
                e.categories += cat;
            }
        } else if (name == "RRULE") {
            if (e.hasRule || !parseRecurrenceRule(p.value, e.rule))
                ruleBroken = true;  // a second RRULE is not supported either
            e.hasRule = true;
        } else if (name == "RDATE") {
            e.isSeries = true;
        } else if (name == "EXDATE") {
            exdates.push_back(&p);
        }
    }
    if (!dtstart || !time_.read(*dtstart, e.frame, e.start) || ruleBroken)
        return;
    e.allDay = e.frame.kind == TimeKind::date;
    if (dtend) {
        TimeContext::Frame endFrame;
        std::int64_t end;
        if (!time_.read(*dtend, endFrame, end))
            return;
        // DTEND may name another zone than DTSTART; the length is taken as
        // the instants differ, expressed in the start's clock.
        std::int64_t endInFrame = endFrame.kind == e.frame.kind && endFrame.zone == e.frame.zone
                                      ? end
                                      : time_.fromLocal(e.frame, time_.toLocal(endFrame, end));
        e.duration = {0, std::max<std::int64_t>(0, endInFrame - e.start)};
    } else if (duration) {
        if (!parseIcsDuration(duration->value, e.duration))
            return;
        if (e.duration.days * kSecondsPerDay + e.duration.seconds < 0)
            e.duration = {};
    } else if (e.allDay) {
        e.duration = {1, 0};  // a date without an end is that one day
    }
    if (e.hasRule)
        e.isSeries = true;
    if (e.isSeries) {
        for (const IcsNode& n : c.nodes) {
            if (n.component || !n.parsed || n.property.name != "RDATE")
                continue;
            for (std::string_view v : splitOnCommas(n.property.value)) {
                TimeContext::Frame f;
                std::int64_t value;
                if (time_.readValue(v.substr(0, v.find('/')), n.property, f, value))
                    e.rdates.push_back(f.kind == e.frame.kind && f.zone == e.frame.zone
                                           ? value
                                           : time_.fromLocal(e.frame, time_.toLocal(f, value)));
            }
        }
        for (const IcsProperty* p : exdates) {
            for (std::string_view v : splitOnCommas(p->value)) {
                TimeContext::Frame f;
                std::int64_t value;
                if (!time_.readValue(v, *p, f, value))
                    continue;
                if (f.kind == TimeKind::date && !e.allDay)
                    e.exdateDays.push_back(dayOf(value));
                else
                    e.exdates.push_back(f.kind == e.frame.kind && f.zone == e.frame.zone
                                            ? value
                                            : time_.fromLocal(e.frame, time_.toLocal(f, value)));
            }
        }
        std::sort(e.exdates.begin(), e.exdates.end());
        std::sort(e.exdateDays.begin(), e.exdateDays.end());
        if (e.hasRule && e.rule.hasUntil && !e.rule.untilIsDate) {
            // UNTIL in UTC bounds a zoned or floating series at that instant.
            if (e.rule.untilIsUtc && e.frame.kind != TimeKind::utc)
                e.rule.until = time_.fromLocal(e.frame, time_.machine().wallFromUtc(e.rule.untilValue));
        }
    }
    if (recurrenceId) {
        TimeContext::Frame f;
        std::int64_t value;
        if (!time_.read(*recurrenceId, f, value))
            return;
        e.recurrenceKey = time_.toLocal(f, value);
        e.isOverride = true;
        e.isSeries = false;
    }
    e.startLocal = time_.toLocal(e.frame, e.start);
    e.endLocal = endOf(e, e.start);
    e.valid = true;
}

std::int64_t CalendarIndex::endOf(const EventRecord& e, std::int64_t frameStart) const
{
    std::int64_t end = frameStart + e.duration.days * kSecondsPerDay + e.duration.seconds;
    return time_.toLocal(e.frame, end);
}

void CalendarIndex::prepareSeries(EventRecord& e) const
{
    std::int64_t length = e.duration.days * kSecondsPerDay + e.duration.seconds;
    e.spanFirst = e.startLocal;
    if (e.hasRule && e.rule.count > 0) {
        expandRule(e.rule, e.start, e.start, kFarFuture, e.counted);
        for (std::int64_t r : e.rdates)
            e.counted.push_back(r);
        std::sort(e.counted.begin(), e.counted.end());
        e.counted.erase(std::unique(e.counted.begin(), e.counted.end()), e.counted.end());
    }
    std::int64_t lastFrame;
    if (e.hasRule && e.rule.count > 0)
        lastFrame = e.counted.empty() ? e.start : e.counted.back();
    else if (e.hasRule && !e.rule.hasUntil)
        lastFrame = kNoEnd;
    else
        lastFrame = std::max(e.start, e.hasRule ? e.rule.until : e.start);
    for (std::int64_t r : e.rdates) {
        lastFrame = std::max(lastFrame, r);
        e.spanFirst = std::min(e.spanFirst, time_.toLocal(e.frame, r) - kZonePad);
    }
    e.spanLast = lastFrame >= kNoEnd ? kNoEnd : lastFrame + length + kZonePad;
    e.spanFirst -= kZonePad;
    std::sort(e.overrides.begin(), e.overrides.end());
}

void CalendarIndex::seriesInstances(std::uint32_t event, std::int64_t from, std::int64_t to,
                                    std::vector<Instance>& out) const
{
    const EventRecord& e = events_[event];
    std::int64_t length = e.duration.days * kSecondsPerDay + e.duration.seconds;
    // The window in the series' own clock; a zone's clock may differ from
    // the machine's by a day, so it is read wider and cut after conversion.
    std::int64_t frameFrom = from, frameTo = to;
    if (e.frame.kind == TimeKind::utc || e.frame.kind == TimeKind::zoned) {
        frameFrom = time_.fromLocal(e.frame, from) - kZonePad;
        frameTo = time_.fromLocal(e.frame, to) + kZonePad;
    }
    std::vector<std::int64_t> starts;
    if (!e.counted.empty()) {
        auto lo = std::lower_bound(e.counted.begin(), e.counted.end(), frameFrom);
        auto hi = std::upper_bound(e.counted.begin(), e.counted.end(), frameTo);
        starts.assign(lo, hi);
    } else {
        if (e.hasRule)
            expandRule(e.rule, e.start, frameFrom, frameTo, starts);
        else if (e.start >= frameFrom && e.start <= frameTo)
            starts.push_back(e.start);
        bool added = false;
        for (std::int64_t r : e.rdates)
            if (r >= frameFrom && r <= frameTo) {
                starts.push_back(r);
                added = true;
            }
        if (added) {
            std::sort(starts.begin(), starts.end());
            starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        }
    }
    for (std::int64_t s : starts) {
        if (std::binary_search(e.exdates.begin(), e.exdates.end(), s)
            || (!e.exdateDays.empty() && std::binary_search(e.exdateDays.begin(), e.exdateDays.end(), dayOf(s))))
            continue;
        Instance in;
        in.start = time_.toLocal(e.frame, s);
        if (in.start < from || in.start > to)
            continue;
        in.end = e.frame.kind == TimeKind::date ? in.start + length : endOf(e, s);
        in.recurrenceKey = in.start;
        bool replaced = false;
        for (std::uint32_t o : e.overrides)
            if (events_[o].recurrenceKey == in.recurrenceKey)
                replaced = true;
        if (replaced)
            continue;
        in.event = in.series = event;
        in.recurring = true;
        in.order = e.order;
        out.push_back(in);
    }
}

void CalendarIndex::query(std::int64_t from, std::int64_t to, std::vector<Instance>& out) const
{
    out.clear();
    auto addSpan = [&](const Span& s) {
        if (s.start > to || s.end < from)
            return;
        const EventRecord& e = events_[s.event];
        Instance in;
        in.start = s.start;
        in.end = s.end;
        in.event = s.event;
        in.series = s.event;
        in.order = e.order;
        if (e.isOverride) {
            in.recurring = true;
            in.recurrenceKey = e.recurrenceKey;
            in.series = byKey_.at(e.key);
        }
        out.push_back(in);
    };
    auto first = std::lower_bound(shortEvents_.begin(), shortEvents_.end(), from - kShortSpan,
                                  [](const Span& s, std::int64_t t) { return s.start < t; });
    for (auto it = first; it != shortEvents_.end() && it->start <= to; ++it)
        addSpan(*it);
    for (const Span& s : longEvents_) {
        if (s.start > to)
            break;
        addSpan(s);
    }
    std::vector<Instance> occurrences;
    for (std::uint32_t i : series_) {
        const EventRecord& e = events_[i];
        if (e.spanFirst > to || e.spanLast < from)
            continue;
        std::int64_t length = e.endLocal - e.startLocal;
        occurrences.clear();
        seriesInstances(i, from - length, to, occurrences);
        for (const Instance& in : occurrences)
            if (in.start <= to && in.end >= from)
                out.push_back(in);
    }
    std::sort(out.begin(), out.end(), [](const Instance& a, const Instance& b) {
        return a.start < b.start || (a.start == b.start && a.order < b.order);
    });
}

bool CalendarIndex::findInstanceAt(std::uint32_t event, std::int64_t start, Instance& out) const
{
    const EventRecord& e = events_[event];
    if (!e.valid)
        return false;
    if (!e.isSeries) {
        if (e.startLocal != start)
            return false;
        out = {e.startLocal, e.endLocal, event, event, false, 0, e.order};
        return true;
    }
    for (std::uint32_t o : e.overrides) {
        const EventRecord& ov = events_[o];
        if (ov.valid && ov.startLocal == start) {
            out = {ov.startLocal, ov.endLocal, o, event, true, ov.recurrenceKey, ov.order};
            return true;
        }
    }
    std::vector<Instance> found;
    seriesInstances(event, start, start, found);
    if (found.empty())
        return false;
    out = found.front();
    return true;
}

int CalendarIndex::findByKey(const std::string& key) const
{
    auto it = byKey_.find(key);
    return it == byKey_.end() ? -1 : static_cast<int>(it->second);
}

}  // namespace pim
