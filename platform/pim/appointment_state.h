// One appointment as the program holds it behind its handles: what it was
// read from, what it changed, and how to find it again in the store.
#pragma once

#include "platform/pim/calendar_file.h"
#include "platform/pim/calendar_index.h"
#include "platform/pim/store_core.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pim {

struct AppointmentState {
    enum class Kind { stored, occurrence, fresh };
    std::shared_ptr<StoreCore> core;
    Kind kind = Kind::fresh;
    // What the item was read from: a record of an index, kept alive with the
    // index, which is never changed once built. It gives the item's texts
    // (a new appointment copied from another shows its source's) and, for
    // stored items and occurrences, the series' or event's key.
    std::shared_ptr<const CalendarIndex> index;
    const EventRecord* texts = nullptr;
    const std::string* readKey = nullptr;
    std::string savedKey;            // the key of a new appointment once saved
    std::int64_t recurrenceKey = 0;  // the occurrence's original start
    std::int64_t start = 0, end = 0;
    bool allDay = false, recurring = false;
    std::uint32_t oid = 0;
    bool startChanged = false;
    std::unique_ptr<IcsComponent> draft;  // a fresh appointment's contents

    // The series or event, for stored and occurrence.
    const std::string& key() const { return readKey ? *readKey : savedKey; }
};

// Makes `st` the state of an item of a query of `index`, as new.
void fillState(AppointmentState& st, const std::shared_ptr<StoreCore>& core,
               const std::shared_ptr<const CalendarIndex>& index, const std::vector<std::uint32_t>& oids,
               const Instance& in);
// The state of an item of a query of `index`.
std::shared_ptr<AppointmentState> stateOf(const std::shared_ptr<StoreCore>& core,
                                          const std::shared_ptr<const CalendarIndex>& index,
                                          const std::vector<std::uint32_t>& oids, const Instance& in);
// The state of a record of the store's current index as a whole: an event,
// or a series as itself.
std::shared_ptr<AppointmentState> stateOfEvent(const std::shared_ptr<StoreCore>& core, std::uint32_t event);

// The record of the series or event with this key in the store's current
// index; -1 when it is gone or can no longer be read.
int findEvent(StoreCore& core, const std::string& key);

// The override that replaces the instance of `series` that starts at
// `recurrenceKey`; null when the instance is the series' own.
const EventRecord* overrideOf(const CalendarIndex& index, const EventRecord& series, std::int64_t recurrenceKey);

}  // namespace pim
