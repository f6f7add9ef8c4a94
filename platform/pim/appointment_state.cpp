/*
 * Builds the state behind an appointment handle from an index record and finds such records again.
 * stateOfEvent makes a plain Instance and goes through stateOf to fillState, which can also refill
 * a used state. The state points into the index, so it shares ownership of it.
 */
#include "platform/pim/appointment_state.h"

#include "platform/pim/block_list.h"

namespace pim {

void fillState(AppointmentState& st, const std::shared_ptr<StoreCore>& core,
               const std::shared_ptr<const CalendarIndex>& index, const std::vector<std::uint32_t>& oids,
               const Instance& in)
{
    // For an overridden occurrence these differ: texts come from the override's record, key and
    // oid from the series'.
    const EventRecord& text = index->events()[in.event];
    const EventRecord& series = index->events()[in.series];
    // Assigned only when different, which spares the reference counting when a state is refilled
    // from the same index.
    if (st.core != core)
        st.core = core;
    st.kind = in.recurring && series.isSeries ? AppointmentState::Kind::occurrence : AppointmentState::Kind::stored;
    if (st.index != index)
        st.index = index;
    st.texts = &text;
    st.readKey = &series.key;
    st.savedKey.clear();
    st.recurrenceKey = in.recurrenceKey;
    st.start = in.start;
    st.end = in.end;
    st.allDay = text.allDay;
    st.recurring = in.recurring;
    st.oid = oids[in.series];
    st.startChanged = false;
    st.draft.reset();
}

std::shared_ptr<AppointmentState> stateOf(const std::shared_ptr<StoreCore>& core,
                                          const std::shared_ptr<const CalendarIndex>& index,
                                          const std::vector<std::uint32_t>& oids, const Instance& in)
{
    auto st = std::allocate_shared<AppointmentState>(Recycled<AppointmentState>());
    fillState(*st, core, index, oids, in);
    return st;
}

std::shared_ptr<AppointmentState> stateOfEvent(const std::shared_ptr<StoreCore>& core, std::uint32_t event)
{
    const EventRecord& e = core->index->events()[event];
    // Passing recurring as false makes fillState choose stored even for a series; the flag is
    // corrected afterwards.
    Instance in{e.startLocal, e.endLocal, event, event, false, 0, e.order};
    auto st = stateOf(core, core->index, *core->oids, in);
    st->recurring = e.isSeries;
    return st;
}

int findEvent(StoreCore& core, const std::string& key)
{
    int i = core.index->findByKey(key);
    // A record that is present but not valid counts as gone.
    if (i < 0 || !core.index->events()[static_cast<size_t>(i)].valid)
        return -1;
    return i;
}

const EventRecord* overrideOf(const CalendarIndex& index, const EventRecord& series, std::int64_t recurrenceKey)
{
    for (std::uint32_t o : series.overrides)
        if (index.events()[o].recurrenceKey == recurrenceKey)
            return &index.events()[o];
    return nullptr;
}

}  // namespace pim
