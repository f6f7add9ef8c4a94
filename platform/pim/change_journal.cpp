#include "platform/pim/change_journal.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "platform/pim/calendar_edits.h"

namespace pim {

namespace {

// The tree's events with a UID, in file order.
std::vector<std::pair<std::string, const IcsComponent*>> eventsInOrder(const IcsComponent& root)
{
    std::vector<const IcsComponent*> events;
    collectComponents(root, "VEVENT", events);
    std::vector<std::pair<std::string, const IcsComponent*>> out;
    out.reserve(events.size());
    for (const IcsComponent* c : events)
        if (std::string uid = eventUid(*c); !uid.empty())
            out.emplace_back(std::move(uid), c);
    return out;
}

// The VEVENTs a text of EventTexts holds, with bytes of their own.
std::vector<std::unique_ptr<IcsComponent>> componentsOf(const std::string& text)
{
    IcsComponent parsed;
    std::vector<std::unique_ptr<IcsComponent>> out;
    if (parseCalendarText("BEGIN:VCALENDAR\r\n" + text + "END:VCALENDAR\r\n", parsed) != IcsParseResult::ok)
        return out;
    std::vector<const IcsComponent*> events;
    collectComponents(parsed, "VEVENT", events);
    for (const IcsComponent* c : events)
        out.push_back(c->clone());
    return out;
}

// Puts `text` in place of the VEVENTs of `uid`: where the first of them is,
// or, when there is none, before the event `next` (at the end of the
// calendar when that is not there either).
void putEvent(IcsComponent& root, const std::string& uid, const std::string& text, const std::string& next)
{
    EventPlace target = takeOutEvents(root, uid);
    if (!target.owner && !next.empty()) {
        const std::vector<EventPlace> following = eventPlaces(root, next);
        if (!following.empty())
            target = following.front();
    }
    if (!target.owner) {
        IcsComponent& calendar = calendarIn(root);
        target = {&calendar, calendar.nodes.size()};
    }
    for (std::unique_ptr<IcsComponent>& c : componentsOf(text)) {
        IcsNode node;
        node.component = std::move(c);
        target.owner->nodes.insert(target.owner->nodes.begin() + static_cast<std::ptrdiff_t>(target.at++),
                                   std::move(node));
    }
}

const std::string& textIn(const EventTexts& texts, const std::string& uid)
{
    static const std::string none;
    auto it = texts.byUid.find(uid);
    return it == texts.byUid.end() ? none : it->second.text;
}

}  // namespace

EventTexts eventTextsOf(const IcsComponent& root)
{
    const auto events = eventsInOrder(root);
    EventTexts out;
    out.byUid.reserve(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        auto [entry, first] = out.byUid.try_emplace(events[i].first);
        if (first) {
            size_t j = i + 1;
            while (j < events.size() && events[j].first == events[i].first)
                ++j;
            if (j < events.size())
                entry->second.next = events[j].first;
            entry->second.text = calendarFileText(*events[i].second);
        } else {
            entry->second.text += calendarFileText(*events[i].second);
        }
    }
    return out;
}

ChangeStep changesBetween(const EventTexts& before, const EventTexts& after, const IcsComponent& afterRoot)
{
    auto change = [](const std::string& uid, const EventTexts::Entry* b, const EventTexts::Entry* a) {
        EventChange c;
        c.uid = uid;
        if (b) {
            c.before = b->text;
            c.nextBefore = b->next;
        }
        if (a) {
            c.after = a->text;
            c.nextAfter = a->next;
        }
        return c;
    };
    // The changed and the new ones, in file order; most changes touch one.
    std::unordered_set<std::string_view> changed;
    for (const auto& [uid, entry] : after.byUid) {
        auto b = before.byUid.find(uid);
        if (b == before.byUid.end() || b->second.text != entry.text)
            changed.insert(uid);
    }
    ChangeStep step;
    for (const auto& [uid, event] : eventsInOrder(afterRoot)) {
        if (changed.empty())
            break;
        if (changed.erase(uid) == 0)
            continue;
        const std::string key(uid);
        auto b = before.byUid.find(key);
        step.push_back(change(key, b == before.byUid.end() ? nullptr : &b->second, &after.byUid.at(key)));
    }
    // Those the change took out, in no particular order: each goes back
    // before the event that followed it.
    for (const auto& [uid, entry] : before.byUid)
        if (!after.byUid.count(uid))
            step.push_back(change(uid, &entry, nullptr));
    return step;
}

bool stepMatches(const EventTexts& now, const ChangeStep& step, bool back)
{
    for (const EventChange& c : step)
        if (textIn(now, c.uid) != (back ? c.after : c.before))
            return false;
    return true;
}

void applyStep(IcsComponent& root, const ChangeStep& step, bool back)
{
    // Taken back from the last event to the first, made again from the
    // first: an event goes back before one the same step may bring back.
    auto put = [&](const EventChange& c) {
        putEvent(root, c.uid, back ? c.before : c.after, back ? c.nextBefore : c.nextAfter);
    };
    if (back)
        std::for_each(step.rbegin(), step.rend(), put);
    else
        std::for_each(step.begin(), step.end(), put);
}

void ChangeJournal::end()
{
    if (open_ > 0 && --open_ == 0)
        stepBegun_ = false;
}

void ChangeJournal::record(ChangeStep&& step)
{
    if (step.empty())
        return;
    redo_.clear();
    if (open_ > 0 && stepBegun_ && !undo_.empty()) {
        // Into the open step: an event it has keeps its first "before".
        ChangeStep& into = undo_.back();
        for (EventChange& c : step) {
            auto same = std::find_if(into.begin(), into.end(), [&](const EventChange& e) { return e.uid == c.uid; });
            if (same == into.end()) {
                into.push_back(std::move(c));
                continue;
            }
            same->after = std::move(c.after);
            same->nextAfter = std::move(c.nextAfter);
        }
        std::erase_if(into, [](const EventChange& e) { return e.before == e.after; });
        if (into.empty()) {
            // The step came to nothing (an event made and taken out again).
            undo_.pop_back();
            stepBegun_ = false;
        }
        return;
    }
    undo_.push_back(std::move(step));
    stepBegun_ = open_ > 0;
}

void ChangeJournal::undone()
{
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
}

void ChangeJournal::redone()
{
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
}

}  // namespace pim
