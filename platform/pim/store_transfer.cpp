// The companion's import and export: another calendar's events added to the
// store, and the store's whole calendar as one text.
#include "platform/pim/store.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/utf8.h"
#include "platform/pim/calendar_edits.h"
#include "platform/pim/calendar_index.h"
#include "platform/pim/ics_text.h"
#include "platform/pim/store_core.h"
#include "platform/pim/time_context.h"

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
void collectCategories(const IcsComponent& event, std::unordered_set<std::string>& seen,
                       std::vector<std::wstring>& out)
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
        const TimeContext& ours = core_->index->time();
        const ZoneDirectory ourZones(core_->root, core_->zone);
        const ZoneDirectory& theirZones = *in.zones;
        IcsComponent& calendar = calendarIn(core_->root);
        // What each TZID of the other file becomes here: the same name, or a
        // new one when this store has a different zone of that name.
        std::unordered_map<std::string, std::string> zoneNames;
        std::unordered_set<std::string> namesAdded;
        auto zoneNameFor = [&](const std::string& tzid) -> const std::string& {
            auto found = zoneNames.find(tzid);
            if (found != zoneNames.end())
                return found->second;
            std::string name = tzid;
            if (const IcsComponent* theirs = theirZones.named(tzid)) {
                const IcsComponent* mine = ourZones.named(tzid);
                if (!ours.hasZone(tzid) && !mine) {
                    if (namesAdded.insert(tzid).second)
                        insertBeforeComponents(calendar, theirs->clone());
                } else if (!mine || zoneDefinition(*mine) != zoneDefinition(*theirs)) {
                    // Another zone by the same name: the one coming in keeps
                    // its own offsets under a name of its own.
                    std::string suffix;
                    for (int n = 2;; ++n) {
                        suffix = std::to_string(n);
                        suffix.insert(suffix.begin(), '-');
                        name = tzid + suffix;
                        if (!ours.hasZone(name) && !ourZones.named(name) && !theirZones.named(name) &&
                            !namesAdded.count(name))
                            break;
                    }
                    namesAdded.insert(name);
                    auto renamed = theirs->clone();
                    if (IcsProperty* id = renamed->find("TZID")) {
                        id->value = id->value + suffix;
                        id->raw.clear();
                    }
                    insertBeforeComponents(calendar, std::move(renamed));
                }
            }
            return zoneNames.emplace(tzid, std::move(name)).first->second;
        };
        for (const std::vector<std::uint32_t>& group : in.groups) {
            if (known.count(in.events[group.front()].uid)) {
                ++summary.skipped;
                continue;
            }
            bool added = false;
            for (std::uint32_t i : group) {
                if (!in.events[i].valid) {
                    ++summary.unreadable;
                    continue;
                }
                std::unique_ptr<IcsComponent> taken = std::move(in.events[i].node->component);
                // Its lines refer to the text it was read from, which the
                // store's tree now keeps too.
                if (!textTaken) {
                    core_->root.sources.insert(core_->root.sources.end(), in.tree.sources.begin(), in.tree.sources.end());
                    textTaken = true;
                }
                forEachProperty(*taken, [&](IcsProperty& p) {
                    for (IcsParam& param : p.params)
                        if (param.name == "TZID" && !param.values.empty()) {
                            // The name as text: an unquoted name with a comma
                            // was read as several values.
                            const std::string tzid = zoneNameOf(p);
                            const std::string& name = zoneNameFor(tzid);
                            if (name != tzid) {
                                param.values.assign(1, name);
                                p.raw.clear();
                            }
                        }
                });
                appendComponent(calendar, std::move(taken));
                added = true;
            }
            summary.added += added ? 1 : 0;
        }
        return summary.added > 0 ? resultOk : resultUnchanged;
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
