// The program's changes of the calendar, kept so that they can be taken back
// and made again: for each change, the events it touched (an event: every
// VEVENT of one UID, a series with its overrides). Taking a step back puts
// the events' earlier text in place of what the file has for them now, so
// whatever else was saved meanwhile, by another program or the companion,
// stays.
//
// Each text is held once. The journal keeps every event its steps touch
// whole, as it reads where the journal stands (as the last step done that
// touched it left it; for one that only steps taken back touch, as the first
// of them found it), and each step only the VEVENTs that differ on its far
// side: a step done keeps those of the event before it, a step taken back
// those after it. So one occurrence of a long series changed costs a step
// the override that changed, not the series twice. Taking a step back or
// making it again trades those VEVENTs with the event's text: both stay
// exact, line for line, and the step's events are still compared whole with
// the file before it is replayed.
#pragma once

#include "platform/pim/calendar_file.h"
#include "platform/pim/event_diff.h"

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace pim {

// The calendar's events by UID: the text of each (its VEVENTs as the store
// writes them, in file order, each ending at its `partEnds`) and the UID of
// the event after it.
struct EventTexts {
    struct Entry {
        std::string text;
        std::vector<std::size_t> partEnds;
        std::string next;
    };
    std::unordered_map<std::string, Entry> byUid;
};
EventTexts eventTextsOf(const IcsComponent& root);

// What the journal may hold: the last `steps` steps, and at most `bytes`
// (32 MB of 2^20 bytes) of memory in all, for the steps that can be taken
// back and those that can be made again together. The oldest go first; a
// step that outgrows the limit alone is not kept, nor are the later changes
// of its command.
struct JournalLimits {
    std::size_t steps = 100;
    std::size_t bytes = std::size_t{32} << 20;
};

// The steps that can be taken back and made again. The changes made while
// a step is open (begin and end nest) make one step; a change made outside
// one is a step of its own. A new step forgets the ones taken back.
class ChangeJournal {
public:
    explicit ChangeJournal(JournalLimits limits = {}) : limits_(limits) {}
    void begin() { ++open_; }
    void end();
    // The change that turned the events `before` into `after`, the tree as
    // it is now (whose order the step keeps).
    void record(const EventTexts& before, const EventTexts& after, const IcsComponent& afterRoot);
    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < steps_.size(); }
    // Whether each event of the next step to take back (`back`) or to make
    // again reads now as that step left it or found it.
    bool nextMatches(const EventTexts& now, bool back) const;
    // Puts each event of that step into the tree as it was before the step
    // (`back`) or after it, in place of what the tree has under its UID.
    // The journal itself stays as it is until the step is saved.
    void applyNext(IcsComponent& root, bool back) const;
    // The step taken back (or made again) is saved: the journal moves past it.
    void undone();
    void redone();
    // The memory the journal holds, its own blocks included: what its
    // limit counts.
    std::size_t bytes() const;

private:
    // One event of a step. `edit` leads from the event on the step's side
    // toward the journal's place (after the step when it is done, before it
    // when it was taken back) to the other side. `gap`, when another program
    // changed the event between the previous step that touched it and this
    // one, leads the same way across that change: between what the previous
    // step left and what this one found. `next...`: the UID of the event
    // that followed it in the file, where it goes back to; empty when it was
    // the last.
    struct StepEvent {
        std::string uid;
        EventDiff edit;
        EventDiff gap;
        std::string nextBefore, nextAfter;
    };
    using Step = std::vector<StepEvent>;
    // An event as it reads where the journal stands, and how many steps
    // touch it.
    struct EventNow {
        EventParts text;
        std::size_t steps = 0;
    };

    // An event's change as a step done, the journal's text of the event
    // moved on to `after`.
    StepEvent added(const std::string& uid, const EventTexts::Entry* before, const EventTexts::Entry* after);
    // A later change of an event the open step has; false when the event is
    // back as the step found it, and the step leaves it out.
    bool merged(StepEvent& into, const EventTexts::Entry* after);
    // One step fewer touches the event; the last lets go of its text.
    void letGo(const std::string& uid);
    // The first step done, and the last one taken back.
    void dropOldest();
    void dropNewest();
    void keepWithinLimits();

    JournalLimits limits_;
    // In the order they were made; the first `done_` can be taken back, the
    // rest made again.
    std::deque<Step> steps_;
    std::size_t done_ = 0;
    std::unordered_map<std::string, EventNow> events_;
    int open_ = 0;
    bool stepBegun_ = false;    // the open step has a change already
    bool stepDropped_ = false;  // the open step outgrew the limit
};

}  // namespace pim
