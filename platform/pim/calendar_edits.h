// The changes the store makes to a calendar's component tree: the calendar
// itself, components found, removed and inserted where the store keeps its
// events, an event's start moved in the clock it is written in, the stamps
// of a change, and the copies and instance properties of a series. They
// change only the tree they are handed (no file, no index), so each can be
// tried on a tree in memory.
#pragma once

#include "platform/pim/calendar_file.h"
#include "platform/pim/time_context.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pim {

// The tree's VCALENDAR; a tree without one (a file not yet written) gets
// one, with the store's VERSION and PRODID.
IcsComponent& calendarIn(IcsComponent& root);

// Takes `target` out of the tree, from the places collectComponents looks
// in; false when it is not there.
bool removeComponent(IcsComponent& root, const IcsComponent* target);
// Puts `component` just after `anchor` (an override after its series), or at
// the end of the top level when the anchor is not in the tree.
void insertAfter(IcsComponent& root, const IcsComponent* anchor, std::unique_ptr<IcsComponent> component);
void appendComponent(IcsComponent& parent, std::unique_ptr<IcsComponent> component);

// A place in the tree: the component holding a node and the node's index.
struct EventPlace {
    IcsComponent* owner = nullptr;
    size_t at = 0;
};
// Where the VEVENTs of `uid` are, in file order.
std::vector<EventPlace> eventPlaces(IcsComponent& root, std::string_view uid);
// Takes every VEVENT of `uid` out of the tree and tells where the first of
// them was (no owner when there was none), for a new version to go there.
EventPlace takeOutEvents(IcsComponent& root, std::string_view uid);
// Puts `component` after the properties of `parent` and before its first
// component: zones go before the events, where readers look for them first.
void insertBeforeComponents(IcsComponent& parent, std::unique_ptr<IcsComponent> component);

// Gives every VEVENT of the tree that has no UID (old files may leave it
// out) one made from its contents: the same event read again, from this file
// or another, gets the same UID, and a second event with the same contents
// the next one of a numbered run. The event's stamp (DTSTAMP, which a
// program may set anew each time it writes a file) does not count. Returns
// how many were given.
size_t giveMissingUids(IcsComponent& root);

// Moves DTSTART to `newLocal` (the machine's local time) in the clock it is
// written in, and DTEND with it, so that the event keeps its length. False
// when the event has no DTSTART that can be read.
bool moveStart(IcsComponent& event, std::int64_t newLocal, const TimeContext& time);

// DTSTAMP and LAST-MODIFIED at `utcNow`; a change of time also counts up
// the SEQUENCE.
void stampChange(IcsComponent& event, std::int64_t utcNow, bool rescheduled);

// An event's contents without what makes it part of a series or gives it
// its identity.
std::unique_ptr<IcsComponent> detachedCopy(const IcsComponent& source);

// A RECURRENCE-ID or EXDATE (`name`) for the instance of `series` that
// starts at `localStart`, written with the DATE-TIME parameters of the
// series' DTSTART, which it must have.
IcsProperty instanceProperty(const IcsComponent& series, const char* name, const TimeContext& time,
                             std::int64_t localStart);

// The override that moves the instance of `series` that starts at
// `recurrenceKey` to `newLocal`: the series' contents without its
// recurrence, named by RECURRENCE-ID, keeping the series' length. Null when
// the series' start cannot be read.
std::unique_ptr<IcsComponent> movedInstance(const IcsComponent& series, std::int64_t recurrenceKey,
                                            std::int64_t newLocal, const TimeContext& time);

}  // namespace pim
