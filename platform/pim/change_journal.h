// The program's changes of the calendar, kept so that they can be taken back
// and made again: for each change, the events it touched, each as it was
// written before and after (an event: every VEVENT of one UID, a series with
// its overrides). Taking a step back puts the events' earlier text in place
// of what the file has for them now, so whatever else was saved meanwhile,
// by another program or the companion, stays.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/pim/calendar_file.h"

namespace pim {

// One event before and after a change. An empty text: the event was not
// there. `next...`: the UID of the event that followed it in the file, where
// it goes back to; empty when it was the last.
struct EventChange {
    std::string uid;
    std::string before, after;
    std::string nextBefore, nextAfter;
};
using ChangeStep = std::vector<EventChange>;

// The calendar's events by UID: the text of each (its VEVENTs as the store
// writes them, in file order) and the UID of the event after it.
struct EventTexts {
    struct Entry {
        std::string text;
        std::string next;
    };
    std::unordered_map<std::string, Entry> byUid;
};
EventTexts eventTextsOf(const IcsComponent& root);

// The events whose text differs between the two, in file order of `after`
// and then of `before`.
ChangeStep changesBetween(const EventTexts& before, const EventTexts& after, const IcsComponent& afterRoot);

// Whether each event of the step reads now as the step left it (`back`: as
// it was after the change, to be taken back; otherwise as before it, to be
// made again).
bool stepMatches(const EventTexts& now, const ChangeStep& step, bool back);
// Puts each event of the step as it was before the change (`back`) or after
// it into the tree, in place of what the tree has under its UID.
void applyStep(IcsComponent& root, const ChangeStep& step, bool back);

// The steps that can be taken back and made again. The changes made while
// a step is open (begin and end nest) make one step; a change made outside
// one is a step of its own. A new step forgets the ones taken back.
class ChangeJournal {
public:
    void begin() { ++open_; }
    void end();
    void record(ChangeStep&& step);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    const ChangeStep& lastDone() const { return undo_.back(); }
    const ChangeStep& lastUndone() const { return redo_.back(); }
    // The step taken back (or made again) is moved to the other list.
    void undone();
    void redone();

private:
    std::vector<ChangeStep> undo_, redo_;
    int open_ = 0;
    bool stepBegun_ = false;  // the open step has a change already
};

}  // namespace pim
