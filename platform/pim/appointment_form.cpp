/*
 * Translates between iCalendar events and the form that the screens edit. readAppointmentForm
 * turns an event's properties into local times, texts and a RepeatChoice; writeAppointmentForm
 * puts back only the fields that differ between the form shown and the form edited. Rules which
 * the form cannot express are read as `other` and are not rewritten. writeTimes records in
 * FormChanges how the start moved, and shiftInstanceProperty and shiftedInstanceStart use that
 * record afterwards to carry excluded, added and overridden instances along, so it must be filled
 * before they are called.
 */
#include "platform/pim/appointment_form.h"

#include "base/utf8.h"
#include "platform/pim/ics_text.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/recurrence.h"

#include <algorithm>

namespace pim {

namespace {

// Indexed by weekday from 0 for Sunday, the same numbers that serve as bit positions in
// `weekdays`.
const char* const weekdayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

struct StartDay {
    CivilDate date;
    int weekday;
};

StartDay startDayOf(std::int64_t local)
{
    std::int64_t day = dayOf(local);
    return {civilFromDays(day), weekdayOfDays(day)};
}

// Zones are compared by pointer, not by their contents.
bool sameFrame(const TimeContext::Frame& a, const TimeContext::Frame& b)
{
    return a.kind == b.kind && a.zone == b.zone;
}

std::string formatIn(const TimeContext::Frame& frame, std::int64_t value)
{
    if (frame.kind == TimeKind::date)
        return formatIcsDate(dayOf(value));
    return formatIcsDateTime(value, frame.kind == TimeKind::utc);
}

// The choice's fields that say on which days it recurs, from a start: the
// rest (interval, end) is left to the caller.
RepeatChoice daysOfStart(RepeatKind kind, std::int64_t startLocal)
{
    RepeatChoice c;
    c.kind = kind;
    StartDay s = startDayOf(startLocal);
    switch (kind) {
    // One bit for each weekday: a Tuesday is 2, which gives 1 << 2 = 4.
    case RepeatKind::weekly: c.weekdays = 1u << s.weekday; break;
    case RepeatKind::monthlyByDay: c.monthDay = s.date.day; break;
    case RepeatKind::monthlyByWeekday:
        c.weekday = s.weekday;
        // Counts in sevens from the first of the month: the 14th gives 13 / 7 + 1 = 2, the 29th
        // gives 28 / 7 + 1 = 5, which becomes -1 for the last.
        c.weekOfMonth = (s.date.day - 1) / 7 + 1;
        if (c.weekOfMonth > 4)
            c.weekOfMonth = -1;  // the fifth is always the last
        break;
    case RepeatKind::yearly:
        c.month = s.date.month;
        c.monthDay = s.date.day;
        break;
    default: break;
    }
    return c;
}

// Joins the days of one choice to the interval, week start and end of another, so that followStart
// can compare or replace the days alone.
RepeatChoice withCountingOf(RepeatChoice days, const RepeatChoice& from)
{
    days.interval = from.interval;
    days.weekStart = from.weekStart;
    days.end = from.end;
    days.untilDay = from.untilDay;
    days.count = from.count;
    return days;
}

// RFC 5545 wants UNTIL in the same form as the start: a date for a date, a local time for a
// floating one, and UTC for the rest. The day is the one on this machine's clock: at nine hours
// ahead of UTC, 31 December 2009 becomes 20091231T145959Z.
std::string untilText(std::int64_t day, const TimeContext::Frame& frame, const TimeContext& time)
{
    // The whole of the last day counts: an occurrence may start at any time of it.
    const std::int64_t lastSecond = day * secondsPerDay + secondsPerDay - 1;
    switch (frame.kind) {
    case TimeKind::date: return formatIcsDate(day);
    case TimeKind::floating: return formatIcsDateTime(lastSecond, false);
    default: return formatIcsDateTime(time.machine().utcFromWall(lastSecond), true);
    }
}

std::int64_t untilDayOf(const RecurrenceRule& rule, const TimeContext::Frame& frame, const TimeContext& time)
{
    // A date UNTIL is already a day number, while the other forms hold seconds and go through
    // dayOf.
    if (rule.untilIsDate)
        return rule.untilValue;
    // Undoes untilText: 14:59:59 UTC on 31 December is 23:59:59 at nine hours ahead, so the same
    // day comes back.
    if (rule.untilIsUtc)
        return dayOf(time.machine().wallFromUtc(rule.untilValue));
    // A local UNTIL (RFC 5545 asks for UTC with a zoned start) is read in
    // the start's clock.
    return dayOf(frame.kind == TimeKind::zoned ? time.toLocal(frame, rule.untilValue) : rule.untilValue);
}

bool isWeekOfMonth(int n)
{
    return (n >= 1 && n <= 4) || n == -1;
}

bool isMonthDay(int d)
{
    return (d >= 1 && d <= 31) || d == -1;
}

// The days of a rule the form can show; false for any other rule.
bool readRuleDays(const RecurrenceRule& rule, std::int64_t startLocal, RepeatChoice& c)
{
    // The form has no fields for these parts. Refusing the rule keeps it from being shown, and
    // later written back, without them.
    if (!rule.bySecond.empty() || !rule.byMinute.empty() || !rule.byHour.empty() || !rule.byYearDay.empty() ||
        !rule.byWeekNo.empty())
        return false;
    bool ordinals =
        std::any_of(rule.byDay.begin(), rule.byDay.end(), [](const WeekdayNum& w) { return w.ordinal != 0; });
    auto weekdayBits = [&] {
        unsigned bits = 0;
        for (const WeekdayNum& w : rule.byDay)
            bits |= 1u << w.weekday;
        return bits;
    };
    switch (rule.frequency) {
    case Frequency::daily:
        if (!rule.byMonthDay.empty() || !rule.byMonth.empty() || !rule.bySetPos.empty() || ordinals)
            return false;
        if (rule.byDay.empty()) {
            c = daysOfStart(RepeatKind::daily, startLocal);
            return true;
        }
        // Every day, on some weekdays only: the same days as a weekly rule.
        if (rule.interval != 1)
            return false;
        c = daysOfStart(RepeatKind::weekly, startLocal);
        // "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR" gives bits 2 + 4 + 8 + 16 + 32 = 62. An interval above
        // 1 was refused before this, since every second day falls on different weekdays from week
        // to week.
        c.weekdays = weekdayBits();
        return true;
    case Frequency::weekly:
        if (!rule.byMonthDay.empty() || !rule.byMonth.empty() || !rule.bySetPos.empty() || ordinals)
            return false;
        // Without BYDAY a weekly rule recurs on the start's weekday, which is what daysOfStart
        // fills in.
        c = daysOfStart(RepeatKind::weekly, startLocal);
        if (!rule.byDay.empty())
            c.weekdays = weekdayBits();
        // With an interval of 1 the week's start has no effect, so it keeps its default and two
        // rules with the same days compare equal.
        if (rule.interval > 1)
            c.weekStart = rule.weekStart;
        return true;
    case Frequency::monthly:
        if (!rule.byMonth.empty())
            return false;
        if (rule.byDay.empty() && rule.bySetPos.empty()) {
            c = daysOfStart(RepeatKind::monthlyByDay, startLocal);
            // Several days of the month, or one counted from the end other than the last, have no
            // place in the form.
            if (rule.byMonthDay.size() > 1 || (rule.byMonthDay.size() == 1 && !isMonthDay(rule.byMonthDay[0])))
                return false;
            if (rule.byMonthDay.size() == 1)
                c.monthDay = rule.byMonthDay[0];
            return true;
        }
        // A weekday combined with a day of the month, such as Friday the 13th, is refused, and so
        // are several weekdays.
        if (!rule.byMonthDay.empty() || rule.byDay.size() != 1)
            return false;
        c = daysOfStart(RepeatKind::monthlyByWeekday, startLocal);
        c.weekday = rule.byDay[0].weekday;
        // "BYDAY=2WE", or as some programs write it, "BYDAY=WE;BYSETPOS=2".
        if (rule.byDay[0].ordinal != 0 && rule.bySetPos.empty())
            c.weekOfMonth = rule.byDay[0].ordinal;
        else if (rule.byDay[0].ordinal == 0 && rule.bySetPos.size() == 1)
            c.weekOfMonth = rule.bySetPos[0];
        else
            return false;
        // Refuses ordinals such as 5 or -2, which are valid in a rule but are not among the form's
        // choices.
        return isWeekOfMonth(c.weekOfMonth);
    case Frequency::yearly:
        if (!rule.byDay.empty() || !rule.bySetPos.empty() || rule.byMonth.size() > 1 || rule.byMonthDay.size() > 1)
            return false;
        // Days of the month without a month would be every month's.
        if (rule.byMonth.empty() && !rule.byMonthDay.empty())
            return false;
        // The start fills in what the rule leaves out: a bare "FREQ=YEARLY" starting on 14 April
        // gives month 4 and day 14.
        c = daysOfStart(RepeatKind::yearly, startLocal);
        if (!rule.byMonth.empty())
            c.month = rule.byMonth[0];
        if (!rule.byMonthDay.empty()) {
            if (!isMonthDay(rule.byMonthDay[0]))
                return false;
            c.monthDay = rule.byMonthDay[0];
        }
        return true;
    default: return false;
    }
}

// Lists the codes from Sunday to Saturday, whatever order the rule was read in: bits 2 + 8 = 10
// give "MO,WE".
std::string weekdayList(unsigned bits)
{
    std::string out;
    for (int w = 0; w < 7; ++w) {
        if (!(bits & (1u << w)))
            continue;
        if (!out.empty())
            out += ',';
        out += weekdayCodes[w];
    }
    return out;
}

// Sets the first property of that name to `value`, keeping its place and
// parameters, and removes any others of the name; an empty value removes
// them all.
void setSingle(IcsComponent& event, std::string_view name, const std::string& value)
{
    if (value.empty()) {
        event.removeAll(name);
        return;
    }
    bool first = true;
    // Child components and lines that were not parsed are kept. `first` is captured by reference,
    // so it holds its value even if the algorithm copies the predicate.
    std::erase_if(event.nodes, [&](const IcsNode& n) {
        if (n.component || !n.parsed || n.property.name != name)
            return false;
        bool later = !first;
        first = false;
        return later;
    });
    event.set(name, value);
}

std::string escapedUtf8(const std::wstring& text)
{
    return escapeText(toUtf8(text));
}

std::wstring lastText(const IcsComponent& event, std::string_view name)
{
    // As the store's index reads it: the last one, should there be several.
    const IcsProperty* found = nullptr;
    for (const IcsNode& n : event.nodes)
        if (!n.component && n.parsed && n.property.name == name)
            found = &n.property;
    return found ? fromUtf8(unescapeText(found->value)) : std::wstring();
}

void copyTimeParams(const IcsProperty& from, IcsProperty& to)
{
    // Old values are dropped first, so that neither parameter can appear twice.
    to.removeParam("TZID");
    to.removeParam("VALUE");
    for (const IcsParam& p : from.params)
        if (p.name == "TZID" || p.name == "VALUE")
            to.params.push_back(p);
}

// DTSTART, and DTEND or DURATION, for the edited times.
void writeTimes(const AppointmentForm& edited, IcsComponent& event, const TimeContext& time, FormChanges& changes)
{
    // DTSTART is dereferenced unchecked: the caller must first have read the event successfully,
    // as writeAppointmentForm does.
    IcsProperty& start = *event.find("DTSTART");
    TimeContext::Frame frame;
    std::int64_t oldValue;
    time.read(start, frame, oldValue);
    // A timed event keeps its zone or UTC. One that was all day has no zone to return to and
    // becomes floating, a plain local time.
    TimeContext::Frame newFrame = frame;
    if (edited.allDay)
        newFrame = {TimeKind::date, nullptr};
    else if (frame.kind == TimeKind::date)
        newFrame = {TimeKind::floating, nullptr};
    const std::int64_t startDay = dayOf(edited.start);
    // An all-day start is the midnight that begins its day, so any time of day left in the form is
    // dropped.
    const std::int64_t newValue = edited.allDay ? startDay * secondsPerDay : time.fromLocal(newFrame, edited.start);
    start.value = formatIn(newFrame, newValue);
    start.raw.clear();
    if (edited.allDay) {
        start.removeParam("TZID");
        start.setParam("VALUE", "DATE");
    } else {
        start.removeParam("VALUE");
        if (newFrame.kind != TimeKind::zoned)
            start.removeParam("TZID");
    }
    // The last day shown counts whole: an end within a day ends after it.
    const std::int64_t endDay = std::max(dayOf(edited.end - 1) + 1, startDay + 1);
    // An end at 0:00 on the 16th belongs to the 15th, so endDay is the 16th; an end at 0:01 on the
    // 16th gives the 17th. The lower bound keeps an all-day event at one day or more when start
    // and end are equal.
    const std::int64_t endValue = edited.allDay ? endDay * secondsPerDay : time.fromLocal(newFrame, edited.end);
    if (event.find("DURATION") && !event.find("DTEND")) {
        // An all-day length is counted in whole days, a timed one in seconds between the two
        // converted values.
        IcsDuration length = edited.allDay ? IcsDuration{endDay - startDay, 0} : IcsDuration{0, endValue - newValue};
        setSingle(event, "DURATION", formatIcsDuration(length));
    } else {
        event.removeAll("DURATION");
        IcsProperty& end = event.set("DTEND", formatIn(newFrame, endValue));
        copyTimeParams(start, end);
    }
    changes.oldFrame = frame;
    changes.newFrame = newFrame;
    changes.oldStart = oldValue;
    changes.newStart = newValue;
    // A change of frame counts as a move even when the number stays the same, as when an all-day
    // event becomes one starting at midnight.
    changes.startMoved = newValue != oldValue || !sameFrame(frame, newFrame);
    changes.startParams.clear();
    for (const IcsParam& p : event.find("DTSTART")->params)
        if (p.name == "TZID" || p.name == "VALUE")
            changes.startParams.push_back(p);
}

bool hasFormRule(const IcsComponent& event)
{
    return event.find("RRULE") != nullptr;
}

}  // namespace

RepeatChoice defaultRepeat(RepeatKind kind, std::int64_t startLocal)
{
    return daysOfStart(kind, startLocal);
}

RepeatChoice followStart(const RepeatChoice& choice, std::int64_t oldStart, std::int64_t newStart)
{
    // Tells whether the days still are what the old start would give. Weekly on Tuesday from
    // Tuesday 14 April becomes Wednesday when the start moves to the 15th, but Tuesday and
    // Thursday were chosen by hand and stay.
    if (withCountingOf(daysOfStart(choice.kind, oldStart), choice) != choice)
        return choice;
    return withCountingOf(daysOfStart(choice.kind, newStart), choice);
}

// Every second week on Monday and Wednesday, ten times, gives
// "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=10". Kinds without a rule of their own, `none` and
// `other`, give an empty text.
std::string repeatRuleText(const RepeatChoice& c, const TimeContext::Frame& frame, const TimeContext& time)
{
    std::string rule;
    switch (c.kind) {
    case RepeatKind::daily: rule = "FREQ=DAILY"; break;
    case RepeatKind::weekly: rule = "FREQ=WEEKLY"; break;
    case RepeatKind::monthlyByDay:
    case RepeatKind::monthlyByWeekday: rule = "FREQ=MONTHLY"; break;
    case RepeatKind::yearly: rule = "FREQ=YEARLY"; break;
    default: return std::string();
    }
    if (c.interval > 1)
        rule += ";INTERVAL=" + std::to_string(c.interval);
    switch (c.kind) {
    case RepeatKind::weekly:
        // With no weekday chosen BYDAY is left out, and the rule then recurs on the start's
        // weekday.
        if (c.weekdays & 0x7F)
            rule += ";BYDAY=" + weekdayList(c.weekdays);
        break;
    case RepeatKind::monthlyByDay: rule += ";BYMONTHDAY=" + std::to_string(c.monthDay); break;
    case RepeatKind::monthlyByWeekday:
        // The ordinal goes in front of the code: "2WE" for the second Wednesday, "-1FR" for the
        // last Friday.
        rule += ";BYDAY=" + std::to_string(c.weekOfMonth) + weekdayCodes[c.weekday % 7];
        break;
    case RepeatKind::yearly:
        rule += ";BYMONTH=" + std::to_string(c.month) + ";BYMONTHDAY=" + std::to_string(c.monthDay);
        break;
    default: break;
    }
    // Monday begins the week unless the rule says otherwise; the start of
    // the week matters only to weeks counted in twos or more.
    if (c.kind == RepeatKind::weekly && c.interval > 1 && c.weekStart != 1)
        rule += std::string(";WKST=") + weekdayCodes[c.weekStart % 7];
    // A count below 1 is written as 1.
    if (c.end == RepeatEnd::afterCount)
        rule += ";COUNT=" + std::to_string(std::max(1, c.count));
    else if (c.end == RepeatEnd::onDate)
        rule += ";UNTIL=" + untilText(c.untilDay, frame, time);
    return rule;
}

RepeatChoice readRepeatRule(std::string_view ruleText, std::int64_t startLocal, const TimeContext::Frame& frame,
                            const TimeContext& time)
{
    RepeatChoice other;
    other.kind = RepeatKind::other;
    RecurrenceRule rule;
    // RFC 5545 does not allow COUNT and UNTIL together, and the form can hold only one kind of
    // end.
    if (!parseRecurrenceRule(ruleText, rule) || (rule.count > 0 && rule.hasUntil))
        return other;
    RepeatChoice c;
    if (!readRuleDays(rule, startLocal, c))
        return other;
    c.interval = rule.interval;
    if (rule.count > 0) {
        c.end = RepeatEnd::afterCount;
        c.count = rule.count;
    } else if (rule.hasUntil) {
        c.end = RepeatEnd::onDate;
        c.untilDay = untilDayOf(rule, frame, time);
    }
    return c;
}

bool readAppointmentForm(const IcsComponent& event, const TimeContext& time, AppointmentForm& out)
{
    out = AppointmentForm{};
    const IcsProperty* start = event.find("DTSTART");
    TimeContext::Frame frame;
    std::int64_t value;
    if (!start || !time.read(*start, frame, value))
        return false;
    out.allDay = frame.kind == TimeKind::date;
    out.start = time.toLocal(frame, value);
    // The length when the event gives no readable end: one day for a date, none for a time.
    out.end = out.allDay ? out.start + secondsPerDay : out.start;
    TimeContext::Frame endFrame;
    std::int64_t endValue;
    IcsDuration length;
    // The end is read in its own frame, which may be another zone than the start's. A DURATION is
    // instead added to the start in the start's frame and then converted.
    if (const IcsProperty* end = event.find("DTEND"); end && time.read(*end, endFrame, endValue))
        out.end = time.toLocal(endFrame, endValue);
    else if (const IcsProperty* d = event.find("DURATION"); d && parseIcsDuration(d->value, length))
        out.end = time.toLocal(frame, value + length.days * secondsPerDay + length.seconds);
    // An end before the start is raised to it, so the form read here passes the order check in
    // writeAppointmentForm.
    out.end = std::max(out.end, out.start);

    out.subject = lastText(event, "SUMMARY");
    out.location = lastText(event, "LOCATION");
    out.notes = lastText(event, "DESCRIPTION");
    for (const IcsNode& n : event.nodes) {
        if (n.component || !n.parsed || n.property.name != "CATEGORIES")
            continue;
        // Split before unescaping, because afterwards an escaped comma inside a name would look
        // like a separator. Names from several CATEGORIES lines come together in one list, each
        // name once.
        for (std::string_view part : splitOnCommas(n.property.value)) {
            std::wstring name = fromUtf8(unescapeText(part));
            if (!name.empty() && std::find(out.categories.begin(), out.categories.end(), name) == out.categories.end())
                out.categories.push_back(std::move(name));
        }
    }
    // An event that recurs only through RDATE still counts as recurring, but as a kind the form
    // cannot edit.
    if (const IcsProperty* rule = event.find("RRULE"))
        out.repeat = readRepeatRule(rule->value, out.start, frame, time);
    else if (event.find("RDATE"))
        out.repeat.kind = RepeatKind::other;
    return true;
}

bool writeAppointmentForm(const AppointmentForm& shown, const AppointmentForm& edited, IcsComponent& event,
                          const TimeContext& time, FormChanges& changes)
{
    changes = FormChanges{};
    AppointmentForm current;
    // Both checks come before any change, so a refused form leaves the event as it was. `current`
    // is the event as it stands now, which may differ from `shown`.
    if (edited.end < edited.start || !readAppointmentForm(event, time, current))
        return false;
    if (edited.subject != shown.subject)
        setSingle(event, "SUMMARY", escapedUtf8(edited.subject));
    if (edited.location != shown.location)
        setSingle(event, "LOCATION", escapedUtf8(edited.location));
    if (edited.notes != shown.notes) {
        setSingle(event, "DESCRIPTION", escapedUtf8(edited.notes));
        if (IcsProperty* d = event.find("DESCRIPTION"))
            d->removeParam("ALTREP");
        // Another program's formatted copy of the old notes would now
        // contradict them.
        event.removeAll("X-ALT-DESC");
    }
    // Any change to the categories rewrites the whole list as one property, even if the event had
    // several.
    if (edited.categories != shown.categories) {
        std::string joined;
        for (const std::wstring& name : edited.categories) {
            if (name.empty())
                continue;
            if (!joined.empty())
                joined += ',';
            joined += escapedUtf8(name);
        }
        setSingle(event, "CATEGORIES", joined);
    }
    changes.any = !(edited.subject == shown.subject && edited.location == shown.location &&
                    edited.notes == shown.notes && edited.categories == shown.categories);

    const bool timesChanged = edited.start != shown.start || edited.end != shown.end || edited.allDay != shown.allDay;
    if (timesChanged) {
        writeTimes(edited, event, time, changes);
        changes.any = changes.rescheduled = true;
    }
    const bool repeatChanged = !edited.oneOccurrence && edited.repeat != shown.repeat;
    if (repeatChanged && edited.repeat.kind == RepeatKind::none) {
        // Tells storeForm to remove the series' overrides, which would have no series left to
        // belong to. It stays false if the event had already lost its recurrence.
        changes.repeatRemoved = current.repeat.kind != RepeatKind::none;
        for (const char* name : {"RRULE", "RDATE", "EXDATE", "EXRULE"})
            event.removeAll(name);
        changes.any = changes.rescheduled = true;
        return true;
    }
    // A rule is written anew when the person changed it, and when the start
    // changed between a date and a time, which the rule's UNTIL must follow.
    const bool frameKindChanged = changes.startMoved && (changes.oldFrame.kind == TimeKind::date) != edited.allDay;
    // For one occurrence the edited form carries the series' recurrence for display only, so the
    // component's own is used instead.
    const RepeatChoice& wanted = edited.oneOccurrence ? current.repeat : edited.repeat;
    if (wanted.kind != RepeatKind::none && wanted.kind != RepeatKind::other &&
        ((repeatChanged && !edited.oneOccurrence) || (frameKindChanged && hasFormRule(event)))) {
        TimeContext::Frame frame;
        std::int64_t value;
        // DTSTART is read again because writeTimes may have changed its frame, and UNTIL has to
        // match the new one.
        time.read(*event.find("DTSTART"), frame, value);
        setSingle(event, "RRULE", repeatRuleText(wanted, frame, time));
        changes.any = changes.rescheduled = true;
    }
    // An exclusion works only while it names an instance's exact start. When the series moves from
    // 10:00 to 11:00, an EXDATE for 21 April at 10:00 must become 11:00, or that occurrence would
    // come back.
    if (changes.startMoved && (event.find("RRULE") || event.find("RDATE")))
        for (IcsNode& n : event.nodes)
            if (!n.component && n.parsed && (n.property.name == "EXDATE" || n.property.name == "RDATE"))
                shiftInstanceProperty(n.property, changes, time);
    return true;
}

std::int64_t shiftedInstanceStart(std::int64_t localStart, const FormChanges& changes, const TimeContext& time)
{
    if (!changes.startMoved)
        return localStart;
    // Adds the distance between the old and new starts, both in local time: a move from 10:00 to
    // 11:30 adds 5400 seconds to every instance.
    return localStart + time.toLocal(changes.newFrame, changes.newStart) -
           time.toLocal(changes.oldFrame, changes.oldStart);
}

void shiftInstanceProperty(IcsProperty& property, const FormChanges& changes, const TimeContext& time)
{
    if (!changes.startMoved)
        return;
    std::string shifted;
    bool any = false;
    for (std::string_view part : splitOnCommas(property.value)) {
        TimeContext::Frame frame;
        std::int64_t value;
        // Starts as the text itself, so a value that cannot be read is carried over unchanged.
        std::string moved(part);
        // A period and a whole-day exclusion of a timed series stay as written.
        bool wholeDay = false;
        if (part.find('/') == std::string_view::npos && time.readValue(part, property, frame, value)) {
            wholeDay = frame.kind == TimeKind::date && changes.oldFrame.kind != TimeKind::date;
            if (!wholeDay) {
                std::int64_t to;
                // Within one frame the distance is added directly, keeping the time on that
                // frame's clock. Otherwise the value goes through local time into the new start's
                // frame.
                if (sameFrame(frame, changes.oldFrame) && sameFrame(frame, changes.newFrame))
                    to = value + changes.newStart - changes.oldStart;
                else
                    to = time.fromLocal(changes.newFrame,
                                        shiftedInstanceStart(time.toLocal(frame, value), changes, time));
                moved = formatIn(changes.newFrame, to);
                any = true;
            }
        }
        // Parameters apply to all of a property's values, so one value that must keep its form
        // leaves the whole property untouched.
        if (wholeDay)
            return;  // left as it is, with its own parameters
        if (!shifted.empty())
            shifted += ',';
        shifted += moved;
    }
    // With no value moved the property keeps its parameters too, since the start's new ones would
    // not fit it.
    if (!any)
        return;
    property.value = shifted;
    property.raw.clear();
    // The values are now written in the new start's frame, so they must carry its TZID or VALUE
    // and not the old ones.
    property.removeParam("TZID");
    property.removeParam("VALUE");
    for (const IcsParam& p : changes.startParams)
        property.params.push_back(p);
}

}  // namespace pim
