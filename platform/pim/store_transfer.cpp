// The companion's import and export: another calendar's events added to the
// store, and the store's whole calendar as one text.
#include "platform/pim/store.h"

#include <set>

#include "base/utf8.h"
#include "platform/pim/calendar_edits.h"
#include "platform/pim/ics_text.h"
#include "platform/pim/store_core.h"

namespace pim {

HResult Application::ImportCalendar(std::string_view calendarText, ImportSummary& out)
{
    out = ImportSummary{};
    IcsComponent other;
    if (parseCalendarText(calendarText, other) != IcsParseResult::ok)
        return resultInvalidArgument;
    if (core_->refresh() != resultOk)
        return resultFailed;
    // The other file's events by UID, in file order, and its zones.
    std::vector<const IcsComponent*> events, zones;
    for (const IcsNode& n : other.nodes) {
        if (!n.component || n.component->name != "VCALENDAR")
            continue;
        for (const IcsNode& m : n.component->nodes) {
            if (m.component && m.component->name == "VEVENT")
                events.push_back(m.component.get());
            else if (m.component && m.component->name == "VTIMEZONE")
                zones.push_back(m.component.get());
        }
    }
    std::set<std::string> known;
    for (const EventRecord& e : core_->index->events())
        known.insert(e.uid);
    std::set<std::string> seenCategories, done, zonesAdded;
    IcsComponent& calendar = calendarIn(core_->root);
    for (size_t i = 0; i < events.size(); ++i) {
        const IcsComponent& ev = *events[i];
        for (const IcsNode& n : ev.nodes)
            if (!n.component && n.parsed && n.property.name == "CATEGORIES")
                for (std::string_view part : splitOnCommas(n.property.value)) {
                    std::string name = unescapeText(part);
                    if (!name.empty() && seenCategories.insert(name).second)
                        out.categories.push_back(fromUtf8(name));
                }
        const IcsProperty* uidProp = ev.find("UID");
        std::string uid = uidProp ? uidProp->value : std::string();
        if (!uid.empty() && !done.insert(uid).second)
            continue;  // an override already taken with its series
        if (!uid.empty() && known.count(uid)) {
            ++out.skipped;
            continue;
        }
        std::vector<const IcsComponent*> group{&ev};
        if (!uid.empty())
            for (size_t j = i + 1; j < events.size(); ++j)
                if (const IcsProperty* u = events[j]->find("UID"); u && u->value == uid)
                    group.push_back(events[j]);
        for (const IcsComponent* c : group) {
            for (const IcsNode& n : c->nodes) {
                if (n.component || !n.parsed)
                    continue;
                std::string tzid = zoneNameOf(n.property);
                if (tzid.empty() || core_->index->time().hasZone(tzid) || !zonesAdded.insert(tzid).second)
                    continue;
                for (const IcsComponent* z : zones)
                    if (zoneNameOf(*z) == tzid) {
                        insertBeforeComponents(calendar, z->clone());
                        break;
                    }
            }
            appendComponent(calendar, c->clone());
        }
        ++out.added;
    }
    if (out.added == 0)
        return resultOk;
    return core_->commit();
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
        out = serialiseCalendar(empty);
        return resultOk;
    }
    out = serialiseCalendar(core_->root);
    return resultOk;
}

}  // namespace pim
