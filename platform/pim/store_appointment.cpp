// One appointment, occurrence or new item: its texts and times, and the
// program's changes to it (a moved start, a copy, a deletion), each written
// to the file at once.
#include "platform/pim/appointment_editing.h"
#include "platform/pim/appointment_state.h"
#include "platform/pim/calendar_edits.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/store.h"
#include "platform/pim/store_core.h"

namespace pim {

namespace {

// The spans fit only the index they were taken from, so they are read through the state's own
// index and not the core's current one. An item without a record gives an empty text.
std::wstring_view textOf(const AppointmentState& st, TextSpan EventRecord::*field)
{
    return st.texts ? st.index->text(st.texts->*field) : std::wstring_view();
}

// Takes out the event and its overrides in one change. A new item has nothing in the store, so it
// fails.
HResult deleteWhole(AppointmentState& st)
{
    StoreCore& core = *st.core;
    if (st.kind == AppointmentState::Kind::fresh)
        return resultFailed;
    return core.change([&]() -> HResult {
        // Looked up by key inside the change, because a position noted earlier may belong to
        // another event by now.
        int i = findEvent(core, st.key());
        if (i < 0)
            return resultNotFound;
        const EventRecord& e = core.index->events()[static_cast<size_t>(i)];
        // The list is complete before the first removal, so the overrides are not walked while the
        // tree changes. A series with two overrides loses three components.
        std::vector<const IcsComponent*> doomed{e.component};
        for (std::uint32_t o : e.overrides)
            doomed.push_back(core.index->events()[o].component);
        for (const IcsComponent* c : doomed)
            removeComponent(core.root, c);
        return resultOk;
    });
}

// Whether the series' instance that started at `recurrenceKey` is still
// there, as itself or moved by its override.
bool instanceIsThere(const CalendarIndex& index, std::uint32_t series, std::int64_t recurrenceKey)
{
    // An override settles it first, since its moved instance may lie outside the moment queried
    // below.
    if (overrideOf(index, index.events()[series], recurrenceKey))
        return true;
    std::vector<Instance> found;
    index.seriesInstances(series, recurrenceKey, recurrenceKey, found);
    // Being returned for that moment is not enough; an instance counts only when its own key
    // matches.
    for (const Instance& in : found)
        if (in.recurrenceKey == recurrenceKey)
            return true;
    return false;
}

}  // namespace

HResult Appointment::get_Start(double& out)
{
    // The time comes from the handle's state, so it already shows a put_Start that has not been
    // saved.
    out = oleFromSeconds(state_->start);
    return resultOk;
}

HResult Appointment::get_End(double& out)
{
    out = oleFromSeconds(state_->end);
    return resultOk;
}

HResult Appointment::get_Subject(std::wstring& out)
{
    out.assign(textOf(*state_, &EventRecord::subject));
    return resultOk;
}

HResult Appointment::get_Location(std::wstring& out)
{
    out.assign(textOf(*state_, &EventRecord::location));
    return resultOk;
}

HResult Appointment::get_Categories(std::wstring& out)
{
    out.assign(textOf(*state_, &EventRecord::categories));
    return resultOk;
}

HResult Appointment::get_Body(std::wstring& out)
{
    out.assign(textOf(*state_, &EventRecord::body));
    return resultOk;
}

HResult Appointment::get_AllDayEvent(bool& out)
{
    out = state_->allDay;
    return resultOk;
}

HResult Appointment::get_IsRecurring(bool& out)
{
    out = state_->recurring;
    return resultOk;
}

HResult Appointment::get_Oid(std::uint32_t& out)
{
    out = state_->oid;
    return resultOk;
}

HResult Appointment::GetRecurrencePattern(std::shared_ptr<RecurrencePattern>& out)
{
    out.reset();
    if (!state_->recurring || state_->kind == AppointmentState::Kind::fresh)
        return resultFailed;
    // The pattern shares this state, an occurrence's too; GetOccurrence finds the series through
    // its key.
    out = std::make_shared<RecurrencePattern>(state_);
    return resultOk;
}

HResult Appointment::Display()
{
    return displayAppointment(*state_, nullptr);
}

HResult Appointment::Edit()
{
    return editAppointment(*state_, nullptr);
}

HResult Appointment::Delete()
{
    AppointmentState& st = *state_;
    if (st.kind != AppointmentState::Kind::occurrence)
        return deleteWhole(st);
    StoreCore& core = *st.core;
    return core.change([&]() -> HResult {
        int i = findEvent(core, st.key());
        if (i < 0)
            return resultNotFound;
        const EventRecord& series = core.index->events()[static_cast<size_t>(i)];
        const EventRecord* replaced = overrideOf(*core.index, series, st.recurrenceKey);
        std::vector<Instance> found;
        core.index->seriesInstances(static_cast<std::uint32_t>(i), st.recurrenceKey, st.recurrenceKey, found);
        // The instance exists either as an override, perhaps moved away from its key, or as a
        // regular instance with that key. With neither it is gone, and no exclusion is written.
        bool stillThere = replaced != nullptr;
        for (const Instance& in : found)
            stillThere = stillThere || in.recurrenceKey == st.recurrenceKey;
        if (!stillThere)
            return resultNotFound;
        // Dropping an override alone would bring the regular instance back; the
        // exclusion removes the instance itself.
        IcsComponent& master = editable(series.component);
        // The exclusion names the instance's original start, not the place an override moved it
        // to: one moved from 10:00 to 14:00 is excluded at 10:00.
        master.add(instanceProperty(master, "EXDATE", core.index->time(), st.recurrenceKey));
        stampChange(master, core.utcNow(), false);
        if (replaced)
            removeComponent(core.root, replaced->component);
        return resultOk;
    });
}

HResult Appointment::Copy(std::shared_ptr<Appointment>& out)
{
    out.reset();
    AppointmentState& st = *state_;
    StoreCore& core = *st.core;
    std::unique_ptr<IcsComponent> contents;
    // A new item has only its draft. The copy needs no move here, since the start goes along in
    // the state and Save applies it.
    if (st.kind == AppointmentState::Kind::fresh) {
        contents = detachedCopy(*st.draft);
    } else {
        if (core.refresh() != resultOk)
            return resultFailed;
        int i = findEvent(core, st.key());
        if (i < 0)
            return resultNotFound;
        const EventRecord& e = core.index->events()[static_cast<size_t>(i)];
        const EventRecord* source = &e;
        // An occurrence with an override is copied from that override, which has contents of its
        // own; one without takes those of the series.
        if (st.kind == AppointmentState::Kind::occurrence)
            if (const EventRecord* o = overrideOf(*core.index, e, st.recurrenceKey))
                source = o;
        contents = detachedCopy(*source->component);
        // A copied occurrence is a single appointment at that occurrence's time.
        moveStart(*contents, st.start, core.index->time());
    }
    // Index and texts are carried over together, since the spans fit only that index. The Oid, the
    // recurrence key and the recurring flag stay behind, because the copy is a single unsaved
    // item.
    auto copy = std::make_shared<AppointmentState>();
    copy->core = st.core;
    copy->kind = AppointmentState::Kind::fresh;
    copy->start = st.start;
    copy->end = st.end;
    copy->index = st.index;
    copy->texts = st.texts;
    copy->allDay = st.allDay;
    copy->draft = std::move(contents);
    out = std::make_shared<Appointment>(std::move(copy));
    return resultOk;
}

HResult Appointment::put_Start(double start)
{
    AppointmentState& st = *state_;
    std::int64_t s = secondsFromOle(start);
    // The end has to be worked out while st.start still holds the old start: 9:00 to 10:30 moved
    // to 11:00 ends at 12:30. Only the state changes here; Save writes it.
    st.end = s + (st.end - st.start);
    st.start = s;
    st.startChanged = true;
    return resultOk;
}

HResult Appointment::Save()
{
    AppointmentState& st = *state_;
    StoreCore& core = *st.core;
    // A stored item or occurrence that was not moved succeeds without touching the file; a new
    // item goes on even when its start was never set.
    if (st.kind != AppointmentState::Kind::fresh && !st.startChanged)
        return resultOk;
    if (st.kind == AppointmentState::Kind::fresh) {
        if (core.refresh() != resultOk)
            return resultFailed;
        // The start is applied to a copy, so the handle's draft stays as it was whatever becomes
        // of the save.
        auto component = detachedCopy(*st.draft);
        moveStart(*component, st.start, core.index->time());
        return storeNewAppointment(st, std::move(component));
    }
    HResult hr = core.change([&]() -> HResult {
        int i = findEvent(core, st.key());
        if (i < 0)
            return resultNotFound;
        const TimeContext& time = core.index->time();
        std::int64_t now = core.utcNow();
        const EventRecord& e = core.index->events()[static_cast<size_t>(i)];
        // A stored event is moved itself, an occurrence with an override through that override,
        // and one without gets a new override, so that the rest of its series stays where it is.
        if (st.kind == AppointmentState::Kind::stored) {
            IcsComponent& c = editable(e.component);
            if (!moveStart(c, st.start, time))
                return resultFailed;
            stampChange(c, now, true);
        } else if (const EventRecord* o = overrideOf(*core.index, e, st.recurrenceKey)) {
            // The recurrence key does not change with a move, so a second Save of the same
            // occurrence finds the override made by the first and moves it instead of adding
            // another.
            IcsComponent& c = editable(o->component);
            if (!moveStart(c, st.start, time))
                return resultFailed;
            stampChange(c, now, true);
        } else if (!instanceIsThere(*core.index, static_cast<std::uint32_t>(i), st.recurrenceKey)) {
            // A deleted occurrence is not brought back by moving it.
            return resultNotFound;
        } else {
            // A moved occurrence becomes an override of its series, just after it.
            auto c = movedInstance(*e.component, st.recurrenceKey, st.start, time);
            if (!c)
                return resultFailed;
            stampChange(*c, now, true);
            insertAfter(core.root, e.component, std::move(c));
        }
        return resultOk;
    });
    // After a failure the mark stays, so that calling Save again tries the write again instead of
    // returning early.
    if (hr >= 0)
        st.startChanged = false;
    return hr;
}

HResult Appointment::QueryItem(std::shared_ptr<pim::Item>& out)
{
    out = std::make_shared<pim::Item>(state_);
    return resultOk;
}

HResult RecurrencePattern::GetOccurrence(double start, std::shared_ptr<Appointment>& out)
{
    out.reset();
    StoreCore& core = *series_->core;
    if (core.refresh() != resultOk)
        return resultFailed;
    int i = findEvent(core, series_->key());
    if (i < 0)
        return resultNotFound;
    Instance in;
    // The date is turned into whole seconds before the search, so tiny errors in the double do not
    // miss the occurrence.
    if (!core.index->findInstanceAt(static_cast<std::uint32_t>(i), secondsFromOle(start), in))
        return resultNotFound;
    // Has to be set before stateOf, which builds the appointment's state from this instance.
    in.recurring = true;
    out = std::make_shared<Appointment>(stateOf(series_->core, core.index, *core.oids, in));
    return resultOk;
}

HResult Item::SetProps(std::uint32_t flags, std::uint32_t propertyId, std::uint64_t fileTime)
{
    if (flags != 0 || propertyId != propStart)
        return resultInvalidArgument;
    // Going through put_Start keeps the appointment's length, and other handles on the same state
    // see the new start. Nothing is written until an Appointment on this state is saved.
    return Appointment(state_).put_Start(oleFromSeconds(secondsFromFileTimeTicks(fileTime)));
}

HResult Item::Display(void* ownerWindow)
{
    return displayAppointment(*state_, ownerWindow);
}

HResult Item::Edit(void* ownerWindow)
{
    return editAppointment(*state_, ownerWindow);
}

HResult Item::Delete()
{
    // Goes by the key alone, so an item taken from an occurrence removes the whole series, unlike
    // Appointment::Delete.
    return deleteWhole(*state_);
}

}  // namespace pim
