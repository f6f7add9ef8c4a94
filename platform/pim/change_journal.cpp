#include "platform/pim/change_journal.h"

#include "platform/pim/calendar_edits.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_set>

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

const EventTexts::Entry* entryIn(const EventTexts& texts, const std::string& uid)
{
    auto it = texts.byUid.find(uid);
    return it == texts.byUid.end() ? nullptr : &it->second;
}

// An event's VEVENTs in the text EventTexts has for it; none when it has
// none.
std::vector<std::string_view> partsOf(const EventTexts::Entry* entry)
{
    std::vector<std::string_view> out;
    if (!entry)
        return out;
    out.reserve(entry->partEnds.size());
    const std::string_view text(entry->text);
    std::size_t from = 0;
    for (std::size_t end : entry->partEnds) {
        out.push_back(text.substr(from, end - from));
        from = end;
    }
    return out;
}

// An event the change touched, as it was (null: it was not there) and as it
// is (null: taken out).
struct Changed {
    std::string uid;
    const EventTexts::Entry* before;
    const EventTexts::Entry* after;
};

// The events whose text differs between the two, in file order of `after`
// and then of `before`.
std::vector<Changed> changesBetween(const EventTexts& before, const EventTexts& after, const IcsComponent& afterRoot)
{
    // The changed and the new ones, in file order; most changes touch one.
    std::unordered_set<std::string_view> changed;
    for (const auto& [uid, entry] : after.byUid) {
        auto b = before.byUid.find(uid);
        if (b == before.byUid.end() || b->second.text != entry.text)
            changed.insert(uid);
    }
    std::vector<Changed> out;
    for (const auto& [uid, event] : eventsInOrder(afterRoot)) {
        if (changed.empty())
            break;
        if (changed.erase(uid) == 0)
            continue;
        std::string key(uid);
        const EventTexts::Entry* was = entryIn(before, key);
        const EventTexts::Entry* is = entryIn(after, key);
        out.push_back({std::move(key), was, is});
    }
    // Those the change took out, in no particular order: each goes back
    // before the event that followed it.
    for (const auto& [uid, entry] : before.byUid)
        if (!after.byUid.count(uid))
            out.push_back({uid, &entry, nullptr});
    return out;
}

// What the journal's blocks cost: each block's size and the allocator's own
// header and rounding, as the C runtimes the program is built with have
// them (at most two words a block).
constexpr std::size_t blockCost = 2 * sizeof(void*);

std::size_t heapOf(const std::string& s)
{
    // A short text lives inside the string itself.
    static const std::size_t inside = std::string().capacity();
    return s.capacity() > inside ? s.capacity() + 1 + blockCost : 0;
}

template <typename T>
std::size_t blockOf(const std::vector<T>& v)
{
    return v.capacity() ? v.capacity() * sizeof(T) + blockCost : 0;
}

std::size_t heapOf(const EventParts& parts)
{
    std::size_t n = blockOf(parts);
    for (const std::string& part : parts)
        n += heapOf(part);
    return n;
}

std::size_t heapOf(const EventDiff& diff)
{
    std::size_t n = blockOf(diff);
    for (const PartsRun& run : diff)
        n += heapOf(run.parts);
    return n;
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
        }
        entry->second.text += calendarFileText(*events[i].second);
        entry->second.partEnds.push_back(entry->second.text.size());
    }
    return out;
}

void ChangeJournal::end()
{
    if (open_ > 0 && --open_ == 0) {
        stepBegun_ = false;
        stepDropped_ = false;
    }
}

ChangeJournal::StepEvent ChangeJournal::added(const std::string& uid, const EventTexts::Entry* before,
                                              const EventTexts::Entry* after)
{
    StepEvent change;
    change.uid = uid;
    if (before)
        change.nextBefore = before->next;
    if (after)
        change.nextAfter = after->next;
    const std::vector<std::string_view> found = partsOf(before);
    auto [at, fresh] = events_.try_emplace(uid);
    EventNow& now = at->second;
    // Another program changed the event since the last step that touched
    // it: the step keeps the way back to what that step left.
    if (!fresh && !sameParts(now.text, found))
        change.gap = diffBetween(found, viewsOf(now.text));
    if (fresh || !change.gap.empty())
        now.text.assign(found.begin(), found.end());
    change.edit = diffBetween(viewsOf(now.text), partsOf(after));
    swapAcross(now.text, change.edit);
    ++now.steps;
    return change;
}

bool ChangeJournal::merged(StepEvent& into, const EventTexts::Entry* after)
{
    // The open step keeps the event's text from before its first change.
    EventNow& now = events_.at(into.uid);
    swapAcross(now.text, into.edit);
    into.edit = diffBetween(viewsOf(now.text), partsOf(after));
    if (!into.edit.empty()) {
        swapAcross(now.text, into.edit);
        into.nextAfter = after ? after->next : std::string();
        return true;
    }
    // Back as it was (an event made and taken out again): the step leaves it
    // out, and it reads as the step before left it.
    swapAcross(now.text, into.gap);
    letGo(into.uid);
    return false;
}

void ChangeJournal::record(const EventTexts& before, const EventTexts& after, const IcsComponent& afterRoot)
{
    const std::vector<Changed> changes = changesBetween(before, after, afterRoot);
    if (changes.empty())
        return;
    while (canRedo())
        dropNewest();
    // The rest of a step that did not fit in the journal is not kept either.
    if (open_ > 0 && stepDropped_)
        return;
    const bool into = open_ > 0 && stepBegun_;
    if (!into) {
        steps_.emplace_back();
        ++done_;
        stepBegun_ = open_ > 0;
    }
    Step& step = steps_.back();
    // Into the open step: an event it has keeps its first text.
    const std::size_t had = step.size();
    std::vector<bool> gone(had, false);
    for (const Changed& c : changes) {
        auto same = std::find_if(step.begin(), step.begin() + static_cast<std::ptrdiff_t>(had),
                                 [&](const StepEvent& e) { return e.uid == c.uid; });
        const auto at = static_cast<std::size_t>(same - step.begin());
        if (at == had)
            step.push_back(added(c.uid, c.before, c.after));
        else if (!gone[at] && !merged(*same, c.after))
            gone[at] = true;
    }
    for (std::size_t i = had; i-- > 0;)
        if (gone[i])
            step.erase(step.begin() + static_cast<std::ptrdiff_t>(i));
    if (step.empty()) {
        // The step came to nothing.
        steps_.pop_back();
        --done_;
        stepBegun_ = false;
        return;
    }
    keepWithinLimits();
}

bool ChangeJournal::nextMatches(const EventTexts& now, bool back) const
{
    const Step& step = steps_[back ? done_ - 1 : done_];
    for (const StepEvent& e : step) {
        const EventParts& text = events_.at(e.uid).text;
        const std::vector<std::string_view> there = partsOf(entryIn(now, e.uid));
        // Made again, the step finds the event as it found it the first time,
        // across whatever another program changed before it.
        if (!(back || e.gap.empty() ? sameParts(text, there) : sameParts(partsAcross(text, e.gap), there)))
            return false;
    }
    return true;
}

void ChangeJournal::applyNext(IcsComponent& root, bool back) const
{
    const Step& step = steps_[back ? done_ - 1 : done_];
    auto put = [&](const StepEvent& e) {
        const EventParts& text = events_.at(e.uid).text;
        const std::string other =
            back || e.gap.empty() ? textAcross(text, e.edit) : textAcross(partsAcross(text, e.gap), e.edit);
        putEvent(root, e.uid, other, back ? e.nextBefore : e.nextAfter);
    };
    // Taken back from the last event to the first, made again from the
    // first: an event goes back before one the same step may bring back.
    if (back)
        std::for_each(step.rbegin(), step.rend(), put);
    else
        std::for_each(step.begin(), step.end(), put);
}

void ChangeJournal::undone()
{
    for (StepEvent& e : steps_[--done_]) {
        EventParts& text = events_.at(e.uid).text;
        swapAcross(text, e.edit);
        swapAcross(text, e.gap);
    }
    // Later changes of an open step no longer go into the one taken back.
    stepBegun_ = false;
}

void ChangeJournal::redone()
{
    for (StepEvent& e : steps_[done_++]) {
        EventParts& text = events_.at(e.uid).text;
        swapAcross(text, e.gap);
        swapAcross(text, e.edit);
    }
}

void ChangeJournal::letGo(const std::string& uid)
{
    auto at = events_.find(uid);
    if (at != events_.end() && --at->second.steps == 0)
        events_.erase(at);
}

void ChangeJournal::dropOldest()
{
    // The oldest step is one done.
    const Step oldest = std::move(steps_.front());
    steps_.pop_front();
    --done_;
    for (const StepEvent& e : oldest) {
        auto at = events_.find(e.uid);
        if (--at->second.steps == 0) {
            events_.erase(at);
            continue;
        }
        // The next step that touches the event is now its first: it no
        // longer leads back to the one dropped.
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            auto next =
                std::find_if(steps_[i].begin(), steps_[i].end(), [&](const StepEvent& s) { return s.uid == e.uid; });
            if (next == steps_[i].end())
                continue;
            if (i >= done_)
                swapAcross(at->second.text, next->gap);  // the event as that step finds it
            next->gap.clear();
            break;
        }
    }
}

void ChangeJournal::dropNewest()
{
    // The newest step is one taken back: the events read where the journal
    // stands without it.
    for (const StepEvent& e : steps_.back())
        letGo(e.uid);
    steps_.pop_back();
}

void ChangeJournal::keepWithinLimits()
{
    while (!steps_.empty() && (steps_.size() > limits_.steps || bytes() > limits_.bytes)) {
        if (done_ > 0)
            dropOldest();
        else
            dropNewest();
    }
    if (stepBegun_ && steps_.empty()) {
        stepBegun_ = false;
        stepDropped_ = true;
    }
}

std::size_t ChangeJournal::bytes() const
{
    std::size_t n = sizeof *this + steps_.size() * sizeof(Step);
    for (const Step& step : steps_) {
        n += blockOf(step);
        for (const StepEvent& e : step)
            n += heapOf(e.uid) + heapOf(e.edit) + heapOf(e.gap) + heapOf(e.nextBefore) + heapOf(e.nextAfter);
    }
    n += events_.bucket_count() * sizeof(void*) + blockCost;
    for (const auto& [uid, event] : events_)
        n += sizeof(std::pair<const std::string, EventNow>) + 2 * sizeof(void*) + blockCost + heapOf(uid) +
             heapOf(event.text);
    return n;
}

}  // namespace pim
