#include "platform/pim/calendar_index.h"

#include "base/utf8.h"
#include "platform/pim/ics_text.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace pim {

namespace {

constexpr std::int64_t shortSpan = 7 * secondsPerDay;
// A zone's wall time is never more than a day and a bit from the machine's.
constexpr std::int64_t zonePad = 2 * secondsPerDay;
constexpr std::int64_t noEnd = std::numeric_limits<std::int64_t>::max() / 4;
// A counted rule is expanded once in full; this caps a rule whose count
// can never be reached.
constexpr std::int64_t farFuture = 253402300799;     // 9999-12-31 23:59:59
constexpr std::int64_t calendarEnd = farFuture + 1;  // 10000-01-01 00:00
// Series whose instances are kept in blocks of months: none longer than this,
// none with more than a few instances a day (an hourly rule would make a
// quarter of them a burden; its windows are expanded as they come).
constexpr std::int64_t longestKept = 62 * secondsPerDay;
constexpr size_t mostTimesADayKept = 4;
// The kept instances come in blocks of three months (a quarter): a block
// is worked out at once, so that what each series' expansion costs to set
// up is paid once for three months, while no one block takes long.
constexpr int monthsABlock = 3;
// Blocks kept at once: two years around the months looked at last.
constexpr size_t blocksKept = 24 / monthsABlock;
// A window reaching over more months than this is expanded directly,
// without filling the cache with months it may never see again.
constexpr int mostMonthsFromCache = 12;

// Calls `f` with each part of a value between the commas that are not
// escaped, as splitOnCommas would give them.
template <typename F>
void forEachPart(std::string_view value, F&& f)
{
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\') {
            ++i;
        } else if (value[i] == ',') {
            f(value.substr(start, i - start));
            start = i + 1;
        }
    }
    f(value.substr(start));
}

// The properties the index reads.
enum class Field {
    other,
    dtstart,
    dtend,
    duration,
    uid,
    summary,
    location,
    description,
    recurrenceId,
    categories,
    rrule,
    rdate,
    exdate
};

Field fieldOf(std::string_view name)
{
    switch (name.size()) {
    case 3: return name == "UID" ? Field::uid : Field::other;
    case 5:
        return name == "DTEND"   ? Field::dtend
               : name == "RRULE" ? Field::rrule
               : name == "RDATE" ? Field::rdate
                                 : Field::other;
    case 6: return name == "EXDATE" ? Field::exdate : Field::other;
    case 7: return name == "DTSTART" ? Field::dtstart : name == "SUMMARY" ? Field::summary : Field::other;
    case 8: return name == "DURATION" ? Field::duration : name == "LOCATION" ? Field::location : Field::other;
    case 10: return name == "CATEGORIES" ? Field::categories : Field::other;
    case 11: return name == "DESCRIPTION" ? Field::description : Field::other;
    case 13: return name == "RECURRENCE-ID" ? Field::recurrenceId : Field::other;
    default: return Field::other;
    }
}

// Query order: by start, file order breaking ties.
struct Earlier {
    bool operator()(const Instance& a, const Instance& b) const
    {
        return a.start < b.start || (a.start == b.start && a.order < b.order);
    }
};
constexpr Earlier earlier;

// The longest a period of each frequency can be.
std::int64_t periodSeconds(Frequency frequency)
{
    switch (frequency) {
    case Frequency::secondly: return 1;
    case Frequency::minutely: return 60;
    case Frequency::hourly: return 3600;
    case Frequency::daily: return secondsPerDay;
    case Frequency::weekly: return 7 * secondsPerDay;
    case Frequency::monthly: return 31 * secondsPerDay;
    default: return 366 * secondsPerDay;
    }
}

// Months counted from year 0, as the blocks count them.
int monthOf(std::int64_t local)
{
    const CivilDate date = civilFromDays(dayOf(local));
    return static_cast<int>(date.year) * 12 + static_cast<int>(date.month) - 1;
}

// An identity made unique by the record's place in the file: `base`, a byte
// no UID holds, `mark` and the place. Appended piece by piece, because GCC 12
// takes `"..." + std::string` for an overlapping copy (-Wrestrict).
std::string placedKey(std::string_view base, std::string_view mark, std::uint32_t place)
{
    std::string key(base);
    key += '\x01';
    key += mark;
    key += std::to_string(place);
    return key;
}

}  // namespace

std::string summaryOf(const IcsComponent& event)
{
    std::string summary;
    for (const IcsNode& n : event.nodes)
        if (!n.component && n.parsed && n.property.name == "SUMMARY")
            summary = unescapeText(n.property.value);
    return summary;
}

CalendarIndex::CalendarIndex(const IcsComponent& root, std::shared_ptr<const TimeZone> machine)
    : time_(std::move(machine), root)
{
    std::vector<const IcsComponent*> vevents;
    collectComponents(root, "VEVENT", vevents);
    events_.resize(vevents.size());
    std::string scratch;
    for (std::uint32_t i = 0; i < vevents.size(); ++i) {
        EventRecord& e = events_[i];
        e.order = i;
        e.component = vevents[i];
        readEvent(*vevents[i], e, scratch);
    }
    texts_.shrink_to_fit();
    // Identities: a UID names one item; a second event with the same UID and
    // no RECURRENCE-ID (a damaged file) still gets an identity of its own.
    // The maps hold views of the records' own strings, which stay put.
    std::unordered_map<std::string_view, std::uint32_t> masters;
    masters.reserve(events_.size());
    byKey_.reserve(events_.size());
    for (std::uint32_t i = 0; i < events_.size(); ++i) {
        EventRecord& e = events_[i];
        if (e.isOverride && !e.uid.empty())
            continue;
        e.key = e.uid.empty() ? placedKey("", "#", i) : e.uid;
        if (byKey_.count(e.key))
            e.key = placedKey(e.key, "", i);
        byKey_.emplace(e.key, i);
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
            e.seriesOf = m->second;
            events_[m->second].overrides.push_back(i);
        } else {
            // An override whose series is missing is shown as an event of its own.
            e.isOverride = false;
            e.key = placedKey(e.uid, "orphan", i);
            byKey_.emplace(e.key, i);
        }
    }
    for (std::uint32_t i = 0; i < events_.size(); ++i) {
        EventRecord& e = events_[i];
        if (!e.valid)
            continue;
        if (e.isSeries && !e.isOverride) {
            prepareSeries(e);
            std::int64_t length = e.duration.days * secondsPerDay + e.duration.seconds;
            bool converted = e.frame.kind == TimeKind::utc || e.frame.kind == TimeKind::zoned;
            size_t timesADay = 0;
            bool daysApart = true;
            for (const RecurrenceRule& rule : e.recurrence->rules) {
                timesADay += std::max<size_t>(1, rule.byHour.size()) * std::max<size_t>(1, rule.byMinute.size()) *
                             std::max<size_t>(1, rule.bySecond.size());
                daysApart = daysApart && rule.frequency >= Frequency::daily;
            }
            e.recurrence->fewADay = timesADay <= mostTimesADayKept && daysApart;
            // The rules live on in their expansions and counted starts.
            e.recurrence->hasRules = !e.recurrence->rules.empty();
            std::vector<RecurrenceRule>().swap(e.recurrence->rules);
            bool kept = length <= longestKept && e.recurrence->fewADay;
            if (e.recurrence->countedCut)
                cutSeries_.push_back({time_.toLocal(e.frame, e.recurrence->counted.back()), i});
            if (kept) {
                keptSpans_.push_back({e.spanFirst, e.spanLast,
                                      std::min<std::int64_t>(e.recurrence->longestPeriod, 400 * secondsPerDay), i});
                longestKept_ = std::max(longestKept_, length + (converted ? zonePad : 0));
            } else {
                otherSeries_.push_back(i);
            }
            continue;
        }
        Span s{e.startLocal, e.endLocal, i, e.isOverride};
        (e.endLocal - e.startLocal > shortSpan ? longEvents_ : shortEvents_).push_back(s);
    }
    auto byStart = [](const Span& a, const Span& b) {
        return a.start < b.start || (a.start == b.start && a.event < b.event);
    };
    std::sort(shortEvents_.begin(), shortEvents_.end(), byStart);
    std::sort(longEvents_.begin(), longEvents_.end(), byStart);
}

TextSpan CalendarIndex::keepText(std::string_view utf8, bool escaped, std::string& scratch)
{
    if (escaped && utf8.find('\\') != std::string_view::npos) {
        unescapeTextInto(utf8, scratch);
        utf8 = scratch;
    }
    const std::size_t at = texts_.size();
    // Offsets are 32 bits: a text beyond them (a calendar of gigabytes of
    // texts) is left empty rather than shown wrong.
    if (at + utf8.size() > 0xFFFFFFFFu)
        return {};
    appendFromUtf8(utf8, texts_);
    return {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(texts_.size() - at)};
}

// What the walk over an event's properties leaves for the steps after it:
// the properties read once the start is known, and whether a rule was
// broken. The first EXDATEs are kept without asking the heap: most events
// have none, or a few.
struct CalendarIndex::EventFields {
    const IcsProperty *dtstart = nullptr, *dtend = nullptr, *duration = nullptr, *recurrenceId = nullptr;
    bool ruleBroken = false;
    const IcsProperty* exdates[8];
    size_t exdateCount = 0;
    std::vector<const IcsProperty*> moreExdates;
};

void CalendarIndex::readEvent(const IcsComponent& c, EventRecord& e, std::string& scratch)
{
    EventFields fields;
    readFields(c, e, fields, scratch);
    if (!fields.dtstart || !time_.read(*fields.dtstart, e.frame, e.start) || fields.ruleBroken)
        return;
    e.allDay = e.frame.kind == TimeKind::date;
    if (!readLength(e, fields))
        return;
    if (e.hasRule)
        e.isSeries = true;
    if (e.isSeries) {
        readRecurrenceDates(c, e, fields);
        placeUntils(e);
    }
    if (fields.recurrenceId && !readRecurrenceId(*fields.recurrenceId, e))
        return;
    e.startLocal = time_.toLocal(e.frame, e.start);
    e.endLocal = endOf(e, e.start);
    e.valid = true;
}

void CalendarIndex::readFields(const IcsComponent& c, EventRecord& e, EventFields& fields, std::string& scratch)
{
    std::string categories, part;
    for (const IcsNode& n : c.nodes) {
        if (n.component || !n.parsed)
            continue;
        const IcsProperty& p = n.property;
        switch (fieldOf(p.name)) {
        case Field::dtstart: fields.dtstart = &p; break;
        case Field::dtend: fields.dtend = &p; break;
        case Field::duration: fields.duration = &p; break;
        case Field::uid: e.uid = uidText(p.value.view()); break;
        case Field::summary: e.subject = keepText(p.value, true, scratch); break;
        case Field::location: e.location = keepText(p.value, true, scratch); break;
        case Field::description: e.body = keepText(p.value, true, scratch); break;
        case Field::recurrenceId: fields.recurrenceId = &p; break;
        case Field::categories:
            forEachPart(p.value, [&](std::string_view piece) {
                unescapeTextInto(piece, part);
                if (part.empty())
                    return;
                if (!categories.empty())
                    categories += ',';
                categories += part;
            });
            break;
        case Field::rrule: {
            if (!e.recurrence)
                e.recurrence = std::make_unique<Recurrence>();
            RecurrenceRule rule;
            if (parseRecurrenceRule(p.value, rule))
                e.recurrence->rules.push_back(std::move(rule));
            else
                fields.ruleBroken = true;
            e.hasRule = true;
            break;
        }
        case Field::rdate:
            if (!e.recurrence)
                e.recurrence = std::make_unique<Recurrence>();
            e.isSeries = true;
            break;
        case Field::exdate:
            if (fields.exdateCount < std::size(fields.exdates))
                fields.exdates[fields.exdateCount++] = &p;
            else
                fields.moreExdates.push_back(&p);
            break;
        case Field::other: break;
        }
    }
    if (!categories.empty())
        e.categories = keepText(categories, false, scratch);
}

bool CalendarIndex::readLength(EventRecord& e, const EventFields& fields) const
{
    if (fields.dtend) {
        TimeContext::Frame endFrame;
        std::int64_t end;
        if (!time_.read(*fields.dtend, endFrame, end))
            return false;
        // DTEND gives every instance the same exact length: the seconds
        // between the first start and its end, whatever zones they name, so
        // that a day over a change of the clocks lasts 23 or 25 hours in
        // every instance. Floating times and dates have no zone: their
        // length is the difference of the clock readings.
        std::int64_t length;
        if (e.frame.kind == TimeKind::utc || e.frame.kind == TimeKind::zoned)
            length = utcOf(endFrame, end) - utcOf(e.frame, e.start);
        else
            length = inFrameOf(e, endFrame, end) - e.start;
        e.duration = {0, std::max<std::int64_t>(0, length)};
    } else if (fields.duration) {
        // A DURATION too long for the calendar, or one that would end after
        // its last day, makes the event one the calendar cannot hold.
        if (!parseIcsDuration(fields.duration->value, e.duration) ||
            e.start + e.duration.days * secondsPerDay + e.duration.seconds > calendarEnd)
            return false;
        if (e.duration.days * secondsPerDay + e.duration.seconds < 0)
            e.duration = {};
    } else if (e.allDay) {
        e.duration = {1, 0};  // a date without an end is that one day
    }
    return true;
}

std::int64_t CalendarIndex::inFrameOf(const EventRecord& e, const TimeContext::Frame& frame, std::int64_t value) const
{
    return frame.kind == e.frame.kind && frame.zone == e.frame.zone
               ? value
               : time_.fromLocal(e.frame, time_.toLocal(frame, value));
}

void CalendarIndex::readRecurrenceDates(const IcsComponent& c, EventRecord& e, const EventFields& fields) const
{
    Recurrence& r = *e.recurrence;
    for (const IcsNode& n : c.nodes) {
        if (n.component || !n.parsed || n.property.name != "RDATE")
            continue;
        forEachPart(n.property.value, [&](std::string_view v) {
            TimeContext::Frame f;
            std::int64_t value;
            if (time_.readValue(v.substr(0, v.find('/')), n.property, f, value))
                r.rdates.push_back(inFrameOf(e, f, value));
        });
    }
    auto readExdate = [&](const IcsProperty* p) {
        forEachPart(p->value, [&](std::string_view v) {
            TimeContext::Frame f;
            std::int64_t value;
            if (!time_.readValue(v, *p, f, value))
                return;
            if (f.kind == TimeKind::date && !e.allDay)
                r.exdateDays.push_back(dayOf(value));
            else
                r.exdates.push_back(inFrameOf(e, f, value));
        });
    };
    for (size_t k = 0; k < fields.exdateCount; ++k)
        readExdate(fields.exdates[k]);
    for (const IcsProperty* p : fields.moreExdates)
        readExdate(p);
    std::sort(r.exdates.begin(), r.exdates.end());
    std::sort(r.exdateDays.begin(), r.exdateDays.end());
}

void CalendarIndex::placeUntils(EventRecord& e) const
{
    for (RecurrenceRule& rule : e.recurrence->rules) {
        if (!rule.hasUntil)
            continue;
        if (rule.untilIsDate && !e.allDay) {
            // A date UNTIL for a series with times ends it at the start
            // of that day: an instance later that day is not one.
            rule.until = rule.untilValue * secondsPerDay;
        } else if (!rule.untilIsDate && rule.untilIsUtc && e.frame.kind != TimeKind::utc) {
            // UNTIL in UTC bounds a zoned or floating series at that instant.
            rule.until = time_.fromLocal(e.frame, time_.machine().wallFromUtc(rule.untilValue));
        }
    }
}

bool CalendarIndex::readRecurrenceId(const IcsProperty& recurrenceId, EventRecord& e) const
{
    TimeContext::Frame f;
    std::int64_t value;
    if (!time_.read(recurrenceId, f, value))
        return false;
    e.recurrenceKey = time_.toLocal(f, value);
    e.isOverride = true;
    e.isSeries = false;
    return true;
}

std::int64_t CalendarIndex::utcOf(const TimeContext::Frame& frame, std::int64_t value) const
{
    switch (frame.kind) {
    case TimeKind::utc: return value;
    case TimeKind::zoned: return frame.zone->utcFromWall(value);
    default: return time_.machine().utcFromWall(value);
    }
}

std::int64_t CalendarIndex::endOf(const EventRecord& e, std::int64_t frameStart) const
{
    // The days of a length are days of the event's own clock (P1D ends at
    // the same time the next day, over a change of the clocks too); its
    // seconds are exact.
    const std::int64_t dayEnd = frameStart + e.duration.days * secondsPerDay;
    switch (e.frame.kind) {
    case TimeKind::utc: return time_.machine().wallFromUtc(dayEnd + e.duration.seconds);
    case TimeKind::zoned: return time_.machine().wallFromUtc(e.frame.zone->utcFromWall(dayEnd) + e.duration.seconds);
    default: return dayEnd + e.duration.seconds;
    }
}

void CalendarIndex::prepareSeries(EventRecord& e) const
{
    Recurrence& r = *e.recurrence;
    std::int64_t length = e.duration.days * secondsPerDay + e.duration.seconds;
    e.spanFirst = e.startLocal;
    std::int64_t lastFrame = e.start;
    size_t countedRules = 0;
    for (const RecurrenceRule& rule : r.rules) {
        r.longestPeriod = std::max(r.longestPeriod, periodSeconds(rule.frequency) * rule.interval);
        RuleExpansion expansion(rule, e.start);
        if (rule.count > 0) {
            // A rule that counts its instances needs them all from the
            // first: they are worked out once, up to the cap.
            if (!expansion.expand(e.start, farFuture, r.counted, mostInstancesOfASeries))
                r.countedCut = true;
            ++countedRules;
        } else {
            lastFrame = std::max(lastFrame, rule.hasUntil ? rule.until : noEnd);
            r.expansions.push_back(std::move(expansion));
        }
    }
    if (countedRules > 1) {
        std::sort(r.counted.begin(), r.counted.end());
        r.counted.erase(std::unique(r.counted.begin(), r.counted.end()), r.counted.end());
        if (r.counted.size() > mostInstancesOfASeries) {
            r.counted.resize(mostInstancesOfASeries);
            r.countedCut = true;
        }
    }
    if (!r.counted.empty())
        lastFrame = std::max(lastFrame, r.counted.back());
    for (std::int64_t t : r.rdates) {
        lastFrame = std::max(lastFrame, t);
        e.spanFirst = std::min(e.spanFirst, time_.toLocal(e.frame, t) - zonePad);
    }
    e.spanLast = lastFrame >= noEnd ? noEnd : lastFrame + length + zonePad;
    e.spanFirst -= zonePad;
    std::sort(e.overrides.begin(), e.overrides.end());
}

void CalendarIndex::seriesInstances(std::uint32_t event, std::int64_t from, std::int64_t to,
                                    std::vector<Instance>& out) const
{
    std::vector<std::int64_t> starts;
    appendSeriesInstances(event, from, to, out, starts);
}

std::int64_t CalendarIndex::frameEdge(const TimeContext::Frame& frame, std::int64_t local, bool lower) const
{
    // The series' clock differs from the machine's by an amount that is
    // the same on both sides of the edge unless either clock changes near
    // it; the edge is moved outwards by as much as that amount changes
    // within a couple of days (nothing most of the time, an hour over a
    // change to daylight saving), so that no instance starting inside the
    // window is missed, and few outside it are worked out.
    const std::int64_t at = time_.fromLocal(frame, local);
    const std::int64_t before = time_.fromLocal(frame, local - zonePad) + zonePad;
    const std::int64_t after = time_.fromLocal(frame, local + zonePad) - zonePad;
    const std::int64_t drift = std::max(before > at ? before - at : at - before, after > at ? after - at : at - after);
    return lower ? at - drift : at + drift;
}

template <typename Take>
bool CalendarIndex::forEachSeriesInstance(std::uint32_t event, std::int64_t from, std::int64_t to,
                                          std::vector<std::int64_t>& starts, std::size_t limit, Take&& take) const
{
    const EventRecord& e = events_[event];
    std::int64_t length = e.duration.days * secondsPerDay + e.duration.seconds;
    // The window in the series' own clock, cut again after conversion. A
    // zone's clock may differ from the machine's by a day: for a series of
    // a few instances a day the window is read two days wider, which adds
    // a few; for one with many, its edges are worked out closely.
    const Recurrence& r = *e.recurrence;
    std::int64_t frameFrom = from, frameTo = to;
    if (e.frame.kind == TimeKind::utc || e.frame.kind == TimeKind::zoned) {
        if (r.fewADay) {
            frameFrom = time_.fromLocal(e.frame, from) - zonePad;
            frameTo = time_.fromLocal(e.frame, to) + zonePad;
        } else {
            frameFrom = frameEdge(e.frame, from, true);
            frameTo = frameEdge(e.frame, to, false);
        }
    }
    bool complete = true;
    // The starts of every rule, of the counted ones and of RDATE, each once.
    starts.clear();
    int sources = 0;
    if (!r.counted.empty()) {
        auto lo = std::lower_bound(r.counted.begin(), r.counted.end(), frameFrom);
        auto hi = std::upper_bound(r.counted.begin(), r.counted.end(), frameTo);
        starts.assign(lo, hi);
        ++sources;
    }
    for (const RuleExpansion& expansion : r.expansions) {
        complete = expansion.expand(frameFrom, frameTo, starts, limit) && complete;
        ++sources;
    }
    if (!r.hasRules && e.start >= frameFrom && e.start <= frameTo) {
        starts.push_back(e.start);
        ++sources;
    }
    for (std::int64_t t : r.rdates)
        if (t >= frameFrom && t <= frameTo) {
            starts.push_back(t);
            sources = 2;
        }
    if (sources > 1) {
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
    if (starts.size() > limit) {
        starts.resize(limit);
        complete = false;
    }
    // A date or floating clock is the machine's own: an instance's start
    // is its start there, and its end the start and the length.
    const bool ownClock = e.frame.kind == TimeKind::date || e.frame.kind == TimeKind::floating;
    for (std::int64_t s : starts) {
        if ((!r.exdates.empty() && std::binary_search(r.exdates.begin(), r.exdates.end(), s)) ||
            (!r.exdateDays.empty() && std::binary_search(r.exdateDays.begin(), r.exdateDays.end(), dayOf(s))))
            continue;
        const std::int64_t start = ownClock ? s : time_.toLocal(e.frame, s);
        if (start < from || start > to)
            continue;
        // A late instance of a long series may reach past the calendar's
        // last day; it ends with the calendar.
        const std::int64_t end = std::min(ownClock ? start + length : endOf(e, s), farFuture);
        bool replaced = false;
        for (std::uint32_t o : e.overrides)
            if (events_[o].recurrenceKey == start) {
                replaced = true;
                break;
            }
        if (!replaced)
            take(start, end);
    }
    return complete;
}

bool CalendarIndex::appendSeriesInstances(std::uint32_t event, std::int64_t from, std::int64_t to,
                                          std::vector<Instance>& out, std::vector<std::int64_t>& starts,
                                          std::size_t limit) const
{
    const std::uint32_t order = events_[event].order;
    return forEachSeriesInstance(event, from, to, starts, limit, [&](std::int64_t start, std::int64_t end) {
        Instance in;
        in.start = start;
        in.end = end;
        in.event = in.series = event;
        in.recurring = true;
        in.recurrenceKey = start;
        in.order = order;
        out.push_back(in);
    });
}

bool CalendarIndex::appendTouching(std::uint32_t i, std::int64_t from, std::int64_t to,
                                   std::vector<Instance>& out) const
{
    const EventRecord& e = events_[i];
    if (e.spanFirst > to || e.spanLast < from)
        return true;
    // An instance reaches back from `from` by at most its length; one in a
    // converted clock may be longer here by the difference of the offsets.
    std::int64_t reach = e.duration.days * secondsPerDay + e.duration.seconds;
    if (e.frame.kind == TimeKind::utc || e.frame.kind == TimeKind::zoned)
        reach += zonePad;
    // Instances longer than the cap's worth of periods of the rule: no more
    // periods back than the store would hand out instances are looked at.
    const std::int64_t period = e.recurrence->longestPeriod;
    const std::int64_t most = static_cast<std::int64_t>(mostInstancesOfASeries);
    if (period > 0 && reach / most > period)
        reach = most * period;
    // The window's own instances first; then, as far as the cap allows,
    // those from before it that still reach into it.
    size_t first = out.size();
    bool complete = appendSeriesInstances(i, from, to, out, starts_);
    const size_t inWindow = out.size() - first;
    if (reach > 0 && complete)
        complete = appendSeriesInstances(i, from - reach, from - 1, out, starts_, mostInstancesOfASeries - inWindow);
    else if (reach > 0)
        complete = false;
    auto kept = std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                               [&](const Instance& in) { return in.start > to || in.end < from; });
    out.erase(kept, out.end());
    return complete;
}

void CalendarIndex::keptInstance(std::int64_t blockStart, const KeptInstance& kept, Instance& in)
{
    // Written in place, field by field: a whole Instance made first and
    // copied in was put together on the stack and read back in halves.
    in.start = blockStart + kept.offset;
    in.end = in.start + kept.length;
    in.event = in.series = kept.event;
    in.recurring = true;
    in.recurrenceKey = in.start;
    in.order = kept.event;  // the records are in file order
}

namespace {

// One digit of a block offset's radix sort.
constexpr int offsetBits = 12;

// A stable counting sort of `from` into `to` (as large) by the digit of the
// offsets at `shift`.
template <typename Kept>
void radixPass(const std::vector<Kept>& from, std::vector<Kept>& to, int shift)
{
    std::uint32_t places[(1 << offsetBits) + 1] = {};
    constexpr std::uint32_t mask = (1u << offsetBits) - 1;
    for (const Kept& in : from)
        ++places[((in.offset >> shift) & mask) + 1];
    for (std::uint32_t digit = 0; digit < mask; ++digit)
        places[digit + 1] += places[digit];
    for (const Kept& in : from)
        to[places[(in.offset >> shift) & mask]++] = in;
}

}  // namespace

const CalendarIndex::BlockInstances& CalendarIndex::blockInstances(int block) const
{
    auto it = blocks_.find(block);
    if (it != blocks_.end())
        return it->second;
    // Full: the block farthest from this one goes, the neighbours a
    // window reaches into stay.
    if (blocks_.size() >= blocksKept) {
        auto first = blocks_.begin(), last = std::prev(blocks_.end());
        blocks_.erase(block - first->first > last->first - block ? first : last);
    }
    BlockInstances& kept = blocks_[block];
    const int m0 = block * monthsABlock, m1 = m0 + monthsABlock;
    const std::int64_t first = daysFromCivil(m0 / 12, m0 % 12 + 1, 1) * secondsPerDay;
    const std::int64_t last = daysFromCivil(m1 / 12, m1 % 12 + 1, 1) * secondsPerDay - 1;
    std::vector<KeptInstance>& shortOnes = keptFilling_;
    std::vector<Instance>& longOnes = filling_;
    shortOnes.clear();
    longOnes.clear();
    // The series' records lie far apart in memory: those a few places on
    // are asked for ahead, so that they are at hand when their turn comes.
    auto ahead = [&](std::uint32_t event) {
        const EventRecord& e = events_[event];
        __builtin_prefetch(&e.duration);
        __builtin_prefetch(&e.recurrence);
        __builtin_prefetch(&e.overrides);
    };
    auto aheadRecurrence = [&](std::uint32_t event) {
        const Recurrence* r = events_[event].recurrence.get();
        if (!r)
            return;
        __builtin_prefetch(&r->expansions);
        __builtin_prefetch(&r->rdates);
        __builtin_prefetch(&r->counted);
    };
    auto aheadExpansion = [&](std::uint32_t event) {
        const Recurrence* r = events_[event].recurrence.get();
        if (!r || r->expansions.empty())
            return;
        const char* expansion = reinterpret_cast<const char*>(r->expansions.data());
        for (size_t at = 0; at < sizeof(RuleExpansion); at += 64)
            __builtin_prefetch(expansion + at);
    };
    // Only the series whose reach overlaps the block are expanded, and of
    // those only the ones that may start an instance in it: each series
    // remembers the gap after the last window worked out in which it starts
    // none, so that a yearly rule costs one expansion a year, not twelve.
    if (gaps_.size() != keptSpans_.size())
        gaps_.assign(keptSpans_.size(), Gap{0, 0});
    std::vector<std::uint32_t>& candidates = candidates_;
    candidates.clear();
    for (size_t k = 0; k < keptSpans_.size(); ++k) {
        const SeriesSpan& span = keptSpans_[k];
        const Gap& gap = gaps_[k];
        if (span.first <= last && span.last >= first && !(gap.after < first && last < gap.next))
            candidates.push_back(static_cast<std::uint32_t>(k));
    }
    const size_t count = candidates.size();
    for (size_t c = 0; c < count; ++c) {
        if (c + 8 < count)
            ahead(keptSpans_[candidates[c + 8]].event);
        if (c + 4 < count)
            aheadRecurrence(keptSpans_[candidates[c + 4]].event);
        if (c + 2 < count)
            aheadExpansion(keptSpans_[candidates[c + 2]].event);
        const std::uint32_t event = keptSpans_[candidates[c]].event;
        // The window is read on by one period of the rule: the first start
        // found beyond the block (or the end of that reach) closes the gap.
        const std::int64_t reach = keptSpans_[candidates[c]].period;
        std::int64_t next = last + reach + 1;
        const bool whole = forEachSeriesInstance(
            event, first, last + reach, starts_, mostInstancesOfASeries, [&](std::int64_t start, std::int64_t end) {
                if (start > last)
                    next = std::min(next, start);
                else if (end - start > shortSpan)
                    longOnes.push_back({start, end, event, event, true, start, event});
                else
                    shortOnes.push_back(
                        {static_cast<std::uint32_t>(start - first), static_cast<std::uint32_t>(end - start), event});
            });
        // A search cut short saw only part of the reach: it claims no gap.
        if (!whole)
            kept.complete = false;
        gaps_[candidates[c]] = whole ? Gap{last, next} : Gap{0, 0};
    }
    // Into query order: by start, and for the same start in file order,
    // which is the order they were gathered in (series after series, each
    // in order of start). So a stable sort by start does it: a radix sort
    // of two passes, on the low and then the high bits of the offset.
    static_assert(31 * monthsABlock * secondsPerDay <= 1 << (2 * offsetBits), "an offset has two digits");
    std::vector<KeptInstance>& between = keptSorting_;
    between.resize(shortOnes.size());
    kept.shortOnes.resize(shortOnes.size());
    radixPass(shortOnes, between, 0);
    radixPass(between, kept.shortOnes, offsetBits);
    std::sort(longOnes.begin(), longOnes.end(), earlier);
    kept.longOnes.assign(longOnes.begin(), longOnes.end());
    kept.first = first;
    return kept;
}

bool CalendarIndex::query(std::int64_t from, std::int64_t to, std::vector<Instance>& out) const
{
    out.clear();
    bool complete = true;
    // Three runs, each in query order, merged at the end into `out`: the
    // short single events, the series' short instances from the kept months,
    // and everything else, sorted here.
    std::vector<Instance>& singles = singles_;
    std::vector<Instance>& fromMonths = found_;
    std::vector<Instance>& rest = rest_;
    singles.clear();
    fromMonths.clear();
    rest.clear();
    auto spanInstance = [&](const Span& s, Instance& in) {
        in.start = s.start;
        in.end = s.end;
        in.event = s.event;
        in.series = s.event;
        in.order = s.event;  // the records are in file order
        if (s.isOverride) {
            const EventRecord& e = events_[s.event];
            in.recurring = true;
            in.recurrenceKey = e.recurrenceKey;
            in.series = e.seriesOf;
        }
    };
    auto first = std::lower_bound(shortEvents_.begin(), shortEvents_.end(), from - shortSpan,
                                  [](const Span& s, std::int64_t t) { return s.start < t; });
    for (auto it = first; it != shortEvents_.end() && it->start <= to; ++it)
        if (it->end >= from)
            spanInstance(*it, singles.emplace_back());
    for (const Span& s : longEvents_) {
        if (s.start > to)
            break;
        if (s.end >= from)
            spanInstance(s, rest.emplace_back());
    }

    if (!keptSpans_.empty()) {
        int firstBlock = monthOf(from - longestKept_) / monthsABlock, lastBlock = monthOf(to) / monthsABlock;
        if (from <= to && lastBlock - firstBlock <= mostMonthsFromCache / monthsABlock) {
            for (int block = firstBlock; block <= lastBlock; ++block) {
                const BlockInstances& kept = blockInstances(block);
                complete = complete && kept.complete;
                const std::int64_t base = kept.first;
                auto it = std::lower_bound(kept.shortOnes.begin(), kept.shortOnes.end(), from - shortSpan - base,
                                           [](const KeptInstance& in, std::int64_t t) { return in.offset < t; });
                for (; it != kept.shortOnes.end() && base + it->offset <= to; ++it)
                    if (base + it->offset + it->length >= from)
                        keptInstance(base, *it, fromMonths.emplace_back());
                for (const Instance& in : kept.longOnes) {
                    if (in.start > to)
                        break;
                    if (in.end >= from)
                        rest.push_back(in);
                }
            }
        } else {
            for (const SeriesSpan& span : keptSpans_)
                complete = appendTouching(span.event, from, to, rest) && complete;
        }
    }
    for (std::uint32_t i : otherSeries_)
        complete = appendTouching(i, from, to, rest) && complete;
    // A counted series cut at the cap has no instances after the last one
    // kept, whatever its rule says.
    for (const CutSeries& cut : cutSeries_)
        if (to > cut.lastKept && events_[cut.event].spanFirst <= to)
            complete = false;

    std::sort(rest.begin(), rest.end(), earlier);
    // The three runs merged in one pass; `rest` is mostly empty.
    out.reserve(singles.size() + fromMonths.size() + rest.size());
    const Instance *a = singles.data(), *aEnd = a + singles.size();
    const Instance *b = fromMonths.data(), *bEnd = b + fromMonths.size();
    const Instance *c = rest.data(), *cEnd = c + rest.size();
    while (a != aEnd || b != bEnd || c != cEnd) {
        const Instance** run = a != aEnd ? &a : b != bEnd ? &b : &c;
        if (b != bEnd && earlier(*b, **run))
            run = &b;
        if (c != cEnd && earlier(*c, **run))
            run = &c;
        out.push_back(**run);
        ++*run;
    }
    return complete;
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
