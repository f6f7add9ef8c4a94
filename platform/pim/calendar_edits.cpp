/*
 * Edits a parsed calendar tree in place: finds nodes, takes them out or puts them in, and rewrites
 * the properties that a moved, split or stamped event needs. The searches share one rule of
 * descent, into VCALENDARs and whatever lies under the nameless root, and yield an owner and an
 * index that hold until that owner's nodes change. Time edits read a value in the clock it is
 * written in, go through local time and write it back in the same clock. A changed property also
 * loses its raw text, because the writers prefer that text to the value.
 */
#include "platform/pim/calendar_edits.h"

#include "platform/pim/ics_time.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace pim {

IcsComponent& calendarIn(IcsComponent& root)
{
    // Looks just among the root's own children; of several calendars the first is used.
    for (IcsNode& n : root.nodes)
        if (n.component && n.component->name == "VCALENDAR")
            return *n.component;
    IcsNode node;
    node.component = std::make_unique<IcsComponent>();
    // The reference is to the heap object, so it outlives both the move of the node and later
    // growth of root.nodes.
    IcsComponent& c = *node.component;
    c.name = "VCALENDAR";
    c.set("VERSION", "2.0");
    c.set("PRODID", "-//Mirovel//Mirovel//JA");
    root.nodes.push_back(std::move(node));
    return c;
}

namespace {

// Depth-first search by address: an equal copy of the target does not match, and a null target is
// never found. `owner` and `at` are written on success alone, so callers may read them only after
// true.
bool locate(IcsComponent& parent, const IcsComponent* target, IcsComponent*& owner, size_t& at)
{
    for (size_t i = 0; i < parent.nodes.size(); ++i) {
        IcsComponent* child = parent.nodes[i].component.get();
        if (!child)
            continue;
        if (child == target) {
            owner = &parent;
            at = i;
            return true;
        }
        if ((child->name == "VCALENDAR" || parent.name.empty()) && locate(*child, target, owner, at))
            return true;
    }
    return false;
}

// Writes a value in the form its clock calls for: a date keeps the day and drops the time of day,
// and UTC is marked as such.
std::string formatIn(const TimeContext::Frame& frame, std::int64_t value)
{
    if (frame.kind == TimeKind::date)
        return formatIcsDate(dayOf(value));
    return formatIcsDateTime(value, frame.kind == TimeKind::utc);
}

}  // namespace

bool removeComponent(IcsComponent& root, const IcsComponent* target)
{
    IcsComponent* owner;
    size_t at;
    if (!locate(root, target, owner, at))
        return false;
    // The node owns its component, so this destroys it: `target`, and pointers to anything inside
    // it, must not be used afterwards.
    owner->nodes.erase(owner->nodes.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

void insertAfter(IcsComponent& root, const IcsComponent* anchor, std::unique_ptr<IcsComponent> component)
{
    IcsComponent* owner;
    size_t at;
    IcsNode node;
    node.component = std::move(component);
    if (locate(root, anchor, owner, at))
        owner->nodes.insert(owner->nodes.begin() + static_cast<std::ptrdiff_t>(at + 1), std::move(node));
    else
        root.nodes.push_back(std::move(node));
}

namespace {

// Descends as locate does but never into a VEVENT, so no place found lies inside another. Indexes
// within one owner come out ascending, which takeOutEvents relies on.
void findPlaces(IcsComponent& parent, std::string_view uid, std::vector<EventPlace>& out)
{
    for (size_t i = 0; i < parent.nodes.size(); ++i) {
        IcsComponent* child = parent.nodes[i].component.get();
        if (!child)
            continue;
        if (child->name == "VEVENT") {
            const IcsProperty* id = child->find("UID");
            // Compares the unescaped text: a file's "a\,b" matches the uid "a,b". An event with no
            // UID property matches nothing, not even an empty uid.
            if (id && uidText(id->value.view()) == uid)
                out.push_back({&parent, i});
        } else if (child->name == "VCALENDAR" || parent.name.empty()) {
            findPlaces(*child, uid, out);
        }
    }
}

}  // namespace

std::vector<EventPlace> eventPlaces(IcsComponent& root, std::string_view uid)
{
    std::vector<EventPlace> out;
    findPlaces(root, uid, out);
    return out;
}

EventPlace takeOutEvents(IcsComponent& root, std::string_view uid)
{
    const std::vector<EventPlace> places = eventPlaces(root, uid);
    if (places.empty())
        return {};
    // From the last, so that the places before stay as found.
    for (auto p = places.rbegin(); p != places.rend(); ++p)
        p->owner->nodes.erase(p->owner->nodes.begin() + static_cast<std::ptrdiff_t>(p->at));
    // Still right after the erasures, as everything else removed came later. With events at 3, 5
    // and 8 of one owner, index 3 now holds what followed the first event, or is the end of the
    // nodes, and an insertion there takes the old place.
    return places.front();
}

void appendComponent(IcsComponent& parent, std::unique_ptr<IcsComponent> component)
{
    IcsNode node;
    node.component = std::move(component);
    parent.nodes.push_back(std::move(node));
}

void insertBeforeComponents(IcsComponent& parent, std::unique_ptr<IcsComponent> component)
{
    size_t at = 0;
    while (at < parent.nodes.size() && !parent.nodes[at].component)
        ++at;
    IcsNode node;
    node.component = std::move(component);
    parent.nodes.insert(parent.nodes.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
}

namespace {

// The contents of a component as one text: its lines as the store would
// write them, unfolded, whatever line ends and folds the file had.
void appendContents(const IcsComponent& c, std::string& out, bool top)
{
    out += "BEGIN:" + c.name + "\n";
    for (const IcsNode& n : c.nodes) {
        if (n.component) {
            // Only the outermost component leaves out its DTSTAMP; one in a nested component
            // counts as contents.
            appendContents(*n.component, out, false);
        } else if (!n.parsed) {
            // Dropping the line-end characters gives a file with CRLF and one with LF the same
            // text here.
            for (char ch : n.property.raw)
                if (ch != '\r' && ch != '\n')
                    out += ch;
            out += '\n';
        } else if (!(top && n.property.name == "DTSTAMP")) {
            out += formatContentLine(n.property);
            out += '\n';
        }
    }
    out += "END:" + c.name + "\n";
}

// 128-bit FNV-1a of the text, as 32 hexadecimal digits.
std::string digestOf(std::string_view text)
{
    using Wide = unsigned __int128;
    // The standard FNV prime and offset basis for 128 bits; the product wraps modulo 2^128. Other
    // constants would give the same event a different UID from the one it got before.
    const Wide prime = (static_cast<Wide>(1) << 88) + (1u << 8) + 0x3b;
    Wide hash = (static_cast<Wide>(0x6c62272e07bb0142ull) << 64) | 0x62b821756295c58dull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= prime;
    }
    // Two halves of 16 digits and the terminator; the zero padding keeps the length at 32 when a
    // half has leading zeros.
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(hash >> 64),
                  static_cast<unsigned long long>(hash));
    return buf;
}

}  // namespace

size_t giveMissingUids(IcsComponent& root)
{
    std::vector<const IcsComponent*> events;
    collectComponents(root, "VEVENT", events);
    auto lacksUid = [](const IcsComponent* e) {
        const IcsProperty* uid = e->find("UID");
        return !uid || uid->value.empty();
    };
    if (std::none_of(events.begin(), events.end(), lacksUid))
        return 0;
    // Existing UIDs are gathered from the whole tree first, so that a made one cannot clash with
    // an event further down.
    std::unordered_set<std::string> taken;
    for (const IcsComponent* e : events)
        if (!lacksUid(e))
            taken.insert(eventUid(*e));
    size_t given = 0;
    std::string contents;
    for (const IcsComponent* e : events) {
        if (!lacksUid(e))
            continue;
        contents.clear();
        appendContents(*e, contents, true);
        const std::string digest = "content-" + digestOf(contents);
        std::string uid = digest + "@mirovel";
        // Three identical events without a UID get the bare digest, then "-2", then "-3", in file
        // order.
        for (int n = 2; taken.count(uid); ++n)
            uid = digest + "-" + std::to_string(n) + "@mirovel";
        taken.insert(uid);
        // The tree is the caller's own; collectComponents only hands out views.
        const_cast<IcsComponent*>(e)->set("UID", uid);
        ++given;
    }
    return given;
}

bool moveStart(IcsComponent& event, std::int64_t newLocal, const TimeContext& time)
{
    IcsProperty* start = event.find("DTSTART");
    TimeContext::Frame frame;
    std::int64_t value;
    if (!start || !time.read(*start, frame, value))
        return false;
    std::int64_t oldLocal = time.toLocal(frame, value);
    std::int64_t newValue = time.fromLocal(frame, newLocal);
    start->value = formatIn(frame, newValue);
    start->raw.clear();
    // Without a readable DTEND the start still moves and the result is true; an event with a
    // DURATION needs no more.
    if (IcsProperty* end = event.find("DTEND")) {
        TimeContext::Frame endFrame;
        std::int64_t endValue;
        if (time.read(*end, endFrame, endValue)) {
            // In a shared clock the end shifts by the same difference: 9:00-10:00 moved to 11:00
            // ends at 12:00. In different clocks the shift is measured in local time and converted
            // back, starting from newValue so that the end follows the start as its own clock
            // holds it.
            if (endFrame.kind == frame.kind && endFrame.zone == frame.zone)
                endValue += newValue - value;
            else
                endValue = time.fromLocal(endFrame,
                                          time.toLocal(endFrame, endValue) + time.toLocal(frame, newValue) - oldLocal);
            end->value = formatIn(endFrame, endValue);
            end->raw.clear();
        }
    }
    return true;
}

void stampChange(IcsComponent& event, std::int64_t utcNow, bool rescheduled)
{
    std::string stamp = formatIcsDateTime(utcNow, true);
    // set keeps the parameters of an existing property, and a leftover TZID or VALUE would
    // contradict the UTC stamp.
    event.set("DTSTAMP", stamp).params.clear();
    event.set("LAST-MODIFIED", stamp).params.clear();
    if (rescheduled) {
        // A missing or non-numeric SEQUENCE counts as 0, so the first reschedule writes 1.
        int sequence = 0;
        if (const IcsProperty* s = event.find("SEQUENCE"))
            sequence = std::atoi(s->value.str().c_str());
        event.set("SEQUENCE", std::to_string(sequence + 1));
    }
}

std::unique_ptr<IcsComponent> detachedCopy(const IcsComponent& source)
{
    // A deep copy, alarms included; removeAll touches the event's own properties, not those of its
    // sub-components. The result has no UID or DTSTAMP until the caller sets them.
    auto copy = source.clone();
    for (const char* name : {"RRULE", "RDATE", "EXDATE", "EXRULE", "RECURRENCE-ID", "UID", "DTSTAMP", "LAST-MODIFIED",
                             "CREATED", "SEQUENCE"})
        copy->removeAll(name);
    return copy;
}

IcsProperty instanceProperty(const IcsComponent& series, const char* name, const TimeContext& time,
                             std::int64_t localStart)
{
    IcsProperty p;
    p.name = name;
    const IcsProperty* start = series.find("DTSTART");
    TimeContext::Frame frame;
    std::int64_t value;
    time.read(*start, frame, value);
    // The value below is written in DTSTART's clock, so it needs the same TZID or VALUE to be read
    // alike; other parameters stay behind.
    for (const IcsParam& param : start->params)
        if (param.name == "TZID" || param.name == "VALUE")
            p.params.push_back(param);
    p.value = formatIn(frame, time.fromLocal(frame, localStart));
    return p;
}

std::unique_ptr<IcsComponent> movedInstance(const IcsComponent& series, std::int64_t recurrenceKey,
                                            std::int64_t newLocal, const TimeContext& time)
{
    if (!series.find("DTSTART"))
        return nullptr;
    auto c = series.clone();
    // Unlike detachedCopy this keeps the UID, which ties the override to its series.
    for (const char* name : {"RRULE", "RDATE", "EXDATE", "EXRULE", "RECURRENCE-ID"})
        c->removeAll(name);
    // For a series at 9:00-10:00 whose instance of 8 June goes to 9 June 14:00, this names 8 June
    // 9:00; the first move below puts DTEND at 8 June 10:00, the second at 9 June 15:00.
    c->add(instanceProperty(series, "RECURRENCE-ID", time, recurrenceKey));
    // DTSTART first goes to the instance's own start, so that DTEND
    // follows with the series' length.
    if (!moveStart(*c, recurrenceKey, time) || !moveStart(*c, newLocal, time))
        return nullptr;
    return c;
}

}  // namespace pim
