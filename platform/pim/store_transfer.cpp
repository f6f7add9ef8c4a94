// The companion's import and export: another calendar's events added to the
// store, and the store's whole calendar as one text.
#include "base/utf8.h"
#include "platform/pim/calendar_edits.h"
#include "platform/pim/calendar_index.h"
#include "platform/pim/ics_text.h"
#include "platform/pim/store.h"
#include "platform/pim/store_core.h"
#include "platform/pim/time_context.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pim {

namespace {

// Calls `f` with every property of `c` and of the components in it.
template <typename F>
void forEachProperty(IcsComponent& c, F&& f)
{
    for (IcsNode& n : c.nodes) {
        if (n.component)
            forEachProperty(*n.component, f);
        else if (n.parsed)
            f(n.property);
    }
}

// A zone's definition, for telling whether two zones of one name are the
// same zone: its lines other than its name and the notes on where it came
// from and when it last changed, each observance as one text, in a fixed
// order.
std::string zoneDefinition(const IcsComponent& zone)
{
    std::vector<std::string> lines, observances;
    for (const IcsNode& n : zone.nodes) {
        if (n.component) {
            std::vector<std::string> own;
            for (const IcsNode& m : n.component->nodes)
                if (!m.component && m.parsed)
                    own.push_back(formatContentLine(m.property));
            std::sort(own.begin(), own.end());
            std::string text = n.component->name;
            for (const std::string& line : own)
                text += "\n" + line;
            observances.push_back(std::move(text));
        } else if (n.parsed && n.property.name != "TZID" && n.property.name != "LAST-MODIFIED" &&
                   n.property.name != "TZURL" && n.property.name != "X-LIC-LOCATION") {
            lines.push_back(formatContentLine(n.property));
        }
    }
    std::sort(lines.begin(), lines.end());
    std::sort(observances.begin(), observances.end());
    std::string definition;
    for (const std::string& line : lines)
        definition += line + "\n";
    for (const std::string& text : observances)
        definition += text + "\n\n";
    return definition;
}

// The zones of a calendar, each found by the name a TZID parameter gives it
// the way the calendar's times are read: each zone has a clock context that
// knows it alone.
class ZoneDirectory {
public:
    ZoneDirectory(const IcsComponent& tree, const std::shared_ptr<const TimeZone>& machine)
    {
        std::vector<const IcsComponent*> zones;
        collectComponents(tree, "VTIMEZONE", zones);
        for (const IcsComponent* z : zones) {
            auto alone = std::make_unique<IcsComponent>();
            appendComponent(*alone, z->clone());
            TimeContext context(machine, *alone);
            entries_.push_back({z, std::move(alone), std::move(context)});
        }
    }

    const IcsComponent* named(std::string_view tzid) const
    {
        for (const Entry& e : entries_)
            if (e.context.hasZone(tzid))
                return e.zone;
        return nullptr;
    }

private:
    struct Entry {
        const IcsComponent* zone;
        std::unique_ptr<IcsComponent> alone;
        TimeContext context;
    };
    std::vector<Entry> entries_;
};

// The categories of an event, each name once, unescaped.
void collectCategories(const IcsComponent& event, std::unordered_set<std::string>& seen, std::vector<std::wstring>& out)
{
    for (const IcsNode& n : event.nodes)
        if (!n.component && n.parsed && n.property.name == "CATEGORIES")
            for (std::string_view part : splitOnCommas(n.property.value)) {
                std::string name = unescapeText(part);
                if (!name.empty() && seen.insert(name).second)
                    out.push_back(fromUtf8(name));
            }
}

// The other file's events as the store (and the companion's listing of
// occurrences) reads them, in file order, grouped by UID: a series with its
// overrides is one item. Its events are taken out of its tree into the
// store's, not copied: the largest imports hold one tree of them at a time.
struct Incoming {
    struct Event {
        std::string uid;
        bool valid = false;
        IcsNode* node = nullptr;  // in `tree`
    };
    IcsComponent tree;
    std::vector<Event> events;
    std::vector<std::vector<std::uint32_t>> groups;
    std::vector<std::wstring> categories;  // of the readable events
    std::unique_ptr<ZoneDirectory> zones;
};

bool readIncoming(std::string_view text, const std::shared_ptr<const TimeZone>& machine, Incoming& in)
{
    in.events.clear();
    in.groups.clear();
    in.categories.clear();
    if (parseCalendarText(text, in.tree) != IcsParseResult::ok)
        return false;
    giveMissingUids(in.tree);
    std::vector<IcsNode*> nodes;
    collectComponentNodes(in.tree, "VEVENT", nodes);
    std::unordered_map<const IcsComponent*, IcsNode*> nodeOf;
    nodeOf.reserve(nodes.size());
    for (IcsNode* n : nodes)
        nodeOf.emplace(n->component.get(), n);
    // The index only tells which events can be read; it goes before the
    // store is changed.
    const CalendarIndex index(in.tree, machine);
    std::unordered_map<std::string_view, size_t> groupOf;
    groupOf.reserve(index.events().size());
    std::unordered_set<std::string> seenCategories;
    in.events.reserve(index.events().size());
    for (const EventRecord& e : index.events()) {
        in.events.push_back({e.uid, e.valid, nodeOf.at(e.component)});
        auto [at, fresh] = groupOf.emplace(in.events.back().uid, in.groups.size());
        if (fresh)
            in.groups.emplace_back();
        in.groups[at->second].push_back(static_cast<std::uint32_t>(in.events.size() - 1));
        if (e.valid)
            collectCategories(*e.component, seenCategories, in.categories);
    }
    in.zones = std::make_unique<ZoneDirectory>(in.tree, machine);
    return true;
}

// What each TZID of the other file becomes in the store: the same name, or
// a new one when the store has a different zone of that name. A zone the
// store lacks is added to its calendar when an event first names it.
class ZoneAdopter {
public:
    ZoneAdopter(StoreCore& core, const ZoneDirectory& theirs)
        : ours_(core.index->time()), ourZones_(core.root, core.zone), theirZones_(theirs),
          calendar_(calendarIn(core.root))
    {}

    // Makes the event's times name the zones as the store has them.
    void adopt(IcsComponent& event)
    {
        forEachProperty(event, [&](IcsProperty& p) {
            for (IcsParam& param : p.params)
                if (param.name == "TZID" && !param.values.empty()) {
                    // The name as text: an unquoted name with a comma was
                    // read as several values.
                    const std::string tzid = zoneNameOf(p);
                    const std::string& name = nameFor(tzid);
                    if (name != tzid) {
                        param.values.assign(1, name);
                        p.raw.clear();
                    }
                }
        });
    }

private:
    const TimeContext& ours_;
    const ZoneDirectory ourZones_;
    const ZoneDirectory& theirZones_;
    IcsComponent& calendar_;
    std::unordered_map<std::string, std::string> names_;
    std::unordered_set<std::string> added_;

    const std::string& nameFor(const std::string& tzid)
    {
        auto found = names_.find(tzid);
        if (found != names_.end())
            return found->second;
        std::string name = tzid;
        if (const IcsComponent* theirs = theirZones_.named(tzid)) {
            const IcsComponent* mine = ourZones_.named(tzid);
            if (!ours_.hasZone(tzid) && !mine) {
                if (added_.insert(tzid).second)
                    insertBeforeComponents(calendar_, theirs->clone());
            } else if (!mine || zoneDefinition(*mine) != zoneDefinition(*theirs)) {
                // Another zone by the same name: the one coming in keeps its
                // own offsets under a name of its own.
                std::string suffix;
                for (int n = 2;; ++n) {
                    suffix = std::to_string(n);
                    suffix.insert(suffix.begin(), '-');
                    name = tzid + suffix;
                    if (!ours_.hasZone(name) && !ourZones_.named(name) && !theirZones_.named(name) &&
                        !added_.count(name))
                        break;
                }
                added_.insert(name);
                auto renamed = theirs->clone();
                if (IcsProperty* id = renamed->find("TZID")) {
                    id->value = id->value + suffix;
                    id->raw.clear();
                }
                insertBeforeComponents(calendar_, std::move(renamed));
            }
        }
        return names_.emplace(tzid, std::move(name)).first->second;
    }
};

// Moves the readable events of one incoming group into the store's tree:
// at `place` when it has an owner, at the end of the calendar otherwise.
// Returns how many went in; `unreadable` counts the others.
int putGroup(StoreCore& core, Incoming& in, const std::vector<std::uint32_t>& group, ZoneAdopter& zones,
             EventPlace place, bool& textTaken, int& unreadable)
{
    if (!place.owner) {
        IcsComponent& calendar = calendarIn(core.root);
        place = {&calendar, calendar.nodes.size()};
    }
    int put = 0;
    for (std::uint32_t i : group) {
        if (!in.events[i].valid) {
            ++unreadable;
            continue;
        }
        std::unique_ptr<IcsComponent> taken = std::move(in.events[i].node->component);
        // Its lines refer to the text it was read from, which the store's
        // tree now keeps too.
        if (!textTaken) {
            core.root.sources.insert(core.root.sources.end(), in.tree.sources.begin(), in.tree.sources.end());
            textTaken = true;
        }
        zones.adopt(*taken);
        IcsNode node;
        node.component = std::move(taken);
        place.owner->nodes.insert(place.owner->nodes.begin() + static_cast<std::ptrdiff_t>(place.at++),
                                  std::move(node));
        ++put;
    }
    return put;
}

bool hasReadableEvent(const Incoming& in, const std::vector<std::uint32_t>& group)
{
    return std::any_of(group.begin(), group.end(), [&](std::uint32_t i) { return in.events[i].valid; });
}

}  // namespace

HResult Application::ImportCalendar(std::string_view calendarText, ImportSummary& out)
{
    out = ImportSummary{};
    Incoming in;
    if (!readIncoming(calendarText, core_->zone, in))
        return resultInvalidArgument;
    ImportSummary summary;
    int runs = 0;
    HResult hr = core_->change([&]() -> HResult {
        // Run again (another program wrote the file meanwhile): the events
        // went into the tree the store has since dropped; read them anew.
        if (runs++ > 0 && !readIncoming(calendarText, core_->zone, in))
            return resultFailed;
        summary = ImportSummary{};
        bool textTaken = false;
        std::unordered_set<std::string_view> known;
        known.reserve(core_->index->events().size());
        for (const EventRecord& e : core_->index->events())
            known.insert(e.uid);
        ZoneAdopter zones(*core_, *in.zones);
        for (const std::vector<std::uint32_t>& group : in.groups) {
            if (known.count(in.events[group.front()].uid)) {
                ++summary.skipped;
                continue;
            }
            summary.added += putGroup(*core_, in, group, zones, {}, textTaken, summary.unreadable) > 0 ? 1 : 0;
        }
        return summary.added > 0 ? resultOk : resultUnchanged;
    });
    if (hr < 0)
        return hr;
    out = std::move(summary);
    out.categories = std::move(in.categories);
    return resultOk;
}

HResult Application::UpdateEvents(const EventUpdates& updates, UpdateSummary& out)
{
    out = UpdateSummary{};
    Incoming in;
    if (!readIncoming(updates.incoming, core_->zone, in))
        return resultInvalidArgument;
    UpdateSummary summary;
    int runs = 0;
    HResult hr = core_->change([&]() -> HResult {
        if (runs++ > 0 && !readIncoming(updates.incoming, core_->zone, in))
            return resultFailed;
        summary = UpdateSummary{};
        const EventTexts now = eventTextsOf(core_->root);
        const EventUpdates::EventText textOf = [&](const std::string& uid) -> std::string_view {
            auto found = now.byUid.find(uid);
            return found == now.byUid.end() ? std::string_view() : std::string_view(found->second.text);
        };
        // Asked before anything changes, so that each answer is about the
        // events as the store had them.
        std::unordered_set<std::string> refused;
        auto ask = [&](const std::string& uid) {
            if (updates.mayUpdate && !updates.mayUpdate(uid, textOf) && refused.insert(uid).second)
                summary.passedOver.push_back(uid);
        };
        for (const std::vector<std::uint32_t>& group : in.groups)
            if (hasReadableEvent(in, group))
                ask(in.events[group.front()].uid);
        for (const std::string& uid : updates.removals)
            ask(uid);
        auto stillAsRead = [&](const std::string& uid) { return !refused.count(uid); };
        bool textTaken = false;
        ZoneAdopter zones(*core_, *in.zones);
        for (const std::vector<std::uint32_t>& group : in.groups) {
            const std::string& uid = in.events[group.front()].uid;
            if (!hasReadableEvent(in, group)) {
                summary.unreadable += static_cast<int>(group.size());
                continue;
            }
            if (!stillAsRead(uid))
                continue;
            const EventPlace place = takeOutEvents(core_->root, uid);
            summary.put += putGroup(*core_, in, group, zones, place, textTaken, summary.unreadable) > 0 ? 1 : 0;
        }
        for (const std::string& uid : updates.removals)
            if (stillAsRead(uid) && takeOutEvents(core_->root, uid).owner)
                ++summary.removed;
        return summary.put + summary.removed > 0 ? resultOk : resultUnchanged;
    });
    if (hr < 0)
        return hr;
    out = std::move(summary);
    out.categories = std::move(in.categories);
    return resultOk;
}

HResult Application::ExportCalendar(std::string& out)
{
    out.clear();
    if (core_->refresh() != resultOk)
        return resultFailed;
    bool hasCalendar = false;
    for (const IcsNode& n : core_->root.nodes)
        hasCalendar = hasCalendar || (n.component && n.component->name == "VCALENDAR");
    if (!hasCalendar) {
        // No calendar yet (no file, or one of blank lines): an empty one.
        IcsComponent empty;
        calendarIn(empty);
        out = calendarFileText(empty);
        return resultOk;
    }
    out = calendarFileText(core_->root);
    return resultOk;
}

}  // namespace pim
