/*
 * Carries an appointment from the store to the screens and the person's changes back.
 * displayAppointment loops between the viewer and editAppointment; the latter reads a form with
 * currentForm, lets the editor change a copy, and gives both to storeForm, which writes only their
 * differences. Writing goes through core.change, whose callback may run again on a fresh tree, so
 * the callbacks look everything up anew and keep nothing from an earlier run. After a successful
 * store followItem points the AppointmentState at the new index's records.
 */
#include "platform/pim/appointment_editing.h"

#include "platform/pim/calendar_edits.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/store_core.h"

#include <algorithm>

namespace pim {

namespace {

// The screens the program registered at start-up (see setAppointmentScreens).
AppointmentScreens* registeredScreens = nullptr;

// Whether series `i` still has the instance that started at `key`: its
// override (given back), or an instance of its own not excluded.
bool findInstance(const CalendarIndex& index, std::uint32_t i, std::int64_t key, const EventRecord*& replaced,
                  Instance* own = nullptr)
{
    // The override is looked for first, as it stands in place of the series' own instance. `own`
    // is filled only when there is none, so callers must look at `replaced` before using it.
    replaced = overrideOf(index, index.events()[i], key);
    if (replaced)
        return true;
    std::vector<Instance> found;
    // The search covers the single moment `key`, and the match is then made on recurrenceKey. An
    // excluded occurrence yields no match and counts as gone.
    index.seriesInstances(i, key, key, found);
    auto it = std::find_if(found.begin(), found.end(), [&](const Instance& in) { return in.recurrenceKey == key; });
    if (it == found.end())
        return false;
    if (own)
        *own = *it;
    return true;
}

// After a change is stored: the state points at the item's new record, so
// that its texts and times are the ones now in the file. An occurrence
// whose instance is gone (its series changed its days) becomes the series.
void followItem(AppointmentState& st, std::int64_t key)
{
    // `key` matters only to an occurrence; other kinds take the series or single event itself, so
    // storeForm can pass 0 for a new appointment.
    StoreCore& core = *st.core;
    int found = findEvent(core, st.key());
    if (found < 0)
        return;
    const std::uint32_t i = static_cast<std::uint32_t>(found);
    const EventRecord& e = core.index->events()[i];
    // `readKey` and `texts` point into this index's records, so they have to be replaced along
    // with it.
    st.index = core.index;
    st.readKey = &e.key;
    st.startChanged = false;
    const EventRecord* replaced = nullptr;
    Instance own;
    if (st.kind == AppointmentState::Kind::occurrence && e.isSeries &&
        findInstance(*core.index, i, key, replaced, &own)) {
        st.recurrenceKey = key;
        st.texts = replaced ? replaced : &e;
        st.start = replaced ? replaced->startLocal : own.start;
        st.end = replaced ? replaced->endLocal : own.end;
        st.allDay = st.texts->allDay;
        st.recurring = true;
        return;
    }
    st.kind = AppointmentState::Kind::stored;
    st.recurrenceKey = 0;
    st.texts = &e;
    st.start = e.startLocal;
    st.end = e.endLocal;
    st.allDay = e.allDay;
    st.recurring = e.isSeries;
}

}  // namespace

void setAppointmentScreens(AppointmentScreens* screens)
{
    // Only the pointer is kept: the screens object must live as long as it is registered, and null
    // makes the display and edit calls answer resultNotImplemented.
    registeredScreens = screens;
}

AppointmentScreens* appointmentScreens()
{
    return registeredScreens;
}

HResult storeNewAppointment(AppointmentState& st, std::unique_ptr<IcsComponent> component)
{
    StoreCore& core = *st.core;
    const std::int64_t now = core.utcNow();
    std::string uid = core.newUid();
    component->set("UID", uid);
    component->set("CREATED", formatIcsDateTime(now, true));
    stampChange(*component, now, false);
    // Under the store's lock, on what the file holds now (made again from
    // the same contents if another program wrote it meanwhile).
    HResult hr = core.change([&]() -> HResult {
        // A clone goes into the tree so that `component` is still whole if the callback has to run
        // again.
        appendComponent(calendarIn(core.root), component->clone());
        return resultOk;
    });
    if (hr < 0)
        return hr;
    // The state changes only after the file is written. On a failure above it is still a fresh
    // item with its draft, and storing can be tried again.
    st.kind = AppointmentState::Kind::stored;
    st.savedKey = uid;
    st.readKey = nullptr;
    st.oid = core.oidFor(uid);
    st.draft.reset();
    st.startChanged = false;
    return resultOk;
}

bool currentForm(AppointmentState& st, bool wholeSeries, AppointmentForm& form)
{
    StoreCore& core = *st.core;
    const TimeContext& time = core.index->time();
    if (st.kind == AppointmentState::Kind::fresh) {
        // moveStart alters what it is given, so it works on a clone and the draft keeps its own
        // start.
        auto contents = st.draft->clone();
        moveStart(*contents, st.start, time);
        return readAppointmentForm(*contents, time, form);
    }
    int found = findEvent(core, st.key());
    if (found < 0)
        return false;
    const std::uint32_t i = static_cast<std::uint32_t>(found);
    const EventRecord& e = core.index->events()[i];
    if (st.kind == AppointmentState::Kind::stored || wholeSeries || !e.isSeries)
        return readAppointmentForm(*e.component, time, form);
    const EventRecord* replaced = nullptr;
    AppointmentForm series;
    // The series' form is read even when an override exists, because the recurrence shown for an
    // occurrence is taken from the series.
    if (!findInstance(*core.index, i, st.recurrenceKey, replaced) || !readAppointmentForm(*e.component, time, series))
        return false;
    if (replaced) {
        if (!readAppointmentForm(*replaced->component, time, form))
            return false;
    } else {
        auto instance = movedInstance(*e.component, st.recurrenceKey, st.recurrenceKey, time);
        if (!instance || !readAppointmentForm(*instance, time, form))
            return false;
    }
    form.repeat = series.repeat;
    // Keeps writeAppointmentForm from treating the recurrence as edited: one occurrence cannot
    // change its series' rule.
    form.oneOccurrence = true;
    return true;
}

// Both forms are needed: what differs between them is applied to the event as the file has it now,
// so another program's changes to the other fields survive.
HResult storeForm(AppointmentState& st, bool wholeSeries, const AppointmentForm& shown, const AppointmentForm& edited)
{
    if (edited.end < edited.start)
        return resultInvalidArgument;
    StoreCore& core = *st.core;
    if (core.refresh() != resultOk)
        return resultFailed;
    const std::int64_t now = core.utcNow();
    FormChanges changes;
    if (st.kind == AppointmentState::Kind::fresh) {
        const TimeContext& time = core.index->time();
        // Edited on a copy, so the draft stays as it was if the form is refused or the store
        // fails.
        auto contents = detachedCopy(*st.draft);
        moveStart(*contents, st.start, time);
        if (!writeAppointmentForm(shown, edited, *contents, time, changes))
            return resultInvalidArgument;
        HResult hr = storeNewAppointment(st, std::move(contents));
        if (hr >= 0)
            followItem(st, 0);
        return hr;
    }
    // Under the store's lock, on what the file holds now: the edit is made
    // again on a fresh tree if another program wrote the file meanwhile.
    std::int64_t key = st.recurrenceKey;
    HResult hr = core.change([&]() -> HResult {
        const TimeContext& time = core.index->time();
        int found = findEvent(core, st.key());
        if (found < 0)
            return resultNotFound;
        const std::uint32_t i = static_cast<std::uint32_t>(found);
        const EventRecord& e = core.index->events()[i];
        // Set afresh on each run, since an earlier run may already have shifted `key` and filled
        // `changes`.
        key = st.recurrenceKey;
        changes = FormChanges{};
        if (st.kind == AppointmentState::Kind::stored || wholeSeries || !e.isSeries) {
            IcsComponent& event = editable(e.component);
            if (!writeAppointmentForm(shown, edited, event, time, changes))
                return resultInvalidArgument;
            if (!changes.any)
                return resultUnchanged;
            stampChange(event, now, changes.rescheduled);
            // The series' overrides: gone with its recurrence, or still naming
            // their instances once the series moved.
            std::vector<const IcsComponent*> overrides;
            for (std::uint32_t o : e.overrides)
                overrides.push_back(core.index->events()[o].component);
            for (const IcsComponent* o : overrides) {
                // When a series moves from 10:00 to 11:00, an override naming the 10:00 instance
                // of 21 April must name the 11:00 one, or it would no longer replace anything.
                // Only that name shifts here; the override's own times stay.
                if (changes.repeatRemoved) {
                    removeComponent(core.root, o);
                } else if (IcsProperty* id = editable(o).find("RECURRENCE-ID"); id && changes.startMoved) {
                    shiftInstanceProperty(*id, changes, time);
                    stampChange(editable(o), now, false);
                }
            }
            // The occurrence the state stands for moved along with the series, so followItem must
            // look for it at its new start.
            key = shiftedInstanceStart(key, changes, time);
        } else {
            const EventRecord* replaced = nullptr;
            if (!findInstance(*core.index, i, key, replaced))
                return resultNotFound;
            if (replaced) {
                // An existing override is changed in place. Its RECURRENCE-ID stays, because it
                // names the instance replaced and not the time to which that was moved.
                IcsComponent& event = editable(replaced->component);
                if (!writeAppointmentForm(shown, edited, event, time, changes))
                    return resultInvalidArgument;
                if (!changes.any)
                    return resultUnchanged;
                stampChange(event, now, changes.rescheduled);
            } else {
                // Changed alone, the occurrence becomes an override of its
                // series, just after it.
                auto instance = movedInstance(*e.component, key, key, time);
                if (!instance)
                    return resultFailed;
                if (!writeAppointmentForm(shown, edited, *instance, time, changes))
                    return resultInvalidArgument;
                if (!changes.any)
                    return resultUnchanged;
                stampChange(*instance, now, true);
                insertAfter(core.root, e.component, std::move(instance));
            }
        }
        return resultOk;
    });
    if (hr < 0)
        return hr;
    // With nothing changed the file was not altered for this edit, so the state keeps its records
    // and the call still succeeds.
    if (hr == resultOk)
        followItem(st, key);
    return resultOk;
}

HResult editAppointment(AppointmentState& st, void* owner)
{
    AppointmentScreens* screens = appointmentScreens();
    if (!screens)
        return resultNotImplemented;
    // Single events and new items count as the whole series, so the question is asked for
    // occurrences only.
    bool wholeSeries = true;
    if (st.kind == AppointmentState::Kind::occurrence) {
        switch (screens->askScope(owner)) {
        case ScopeAnswer::failed: return resultFailed;
        case ScopeAnswer::cancelled: return resultOk;
        case ScopeAnswer::thisOccurrence: wholeSeries = false; break;
        case ScopeAnswer::wholeSeries: break;
        }
    }
    // Refreshed after the question, which may stay open for long, so that the editor starts from
    // what the file holds now.
    if (st.core->refresh() != resultOk)
        return resultFailed;
    AppointmentForm shown;
    if (!currentForm(st, wholeSeries, shown))
        return resultNotFound;
    AppointmentForm edited = shown;
    const bool isNew = st.kind == AppointmentState::Kind::fresh;
    switch (screens->edit(owner, edited, isNew)) {
    case EditorAnswer::failed: return resultFailed;
    case EditorAnswer::cancelled: return resultOk;
    case EditorAnswer::accepted: break;
    }
    // A new appointment is stored on OK even unchanged; a stored one only
    // when something changed.
    if (!isNew && edited == shown)
        return resultOk;
    return storeForm(st, wholeSeries, shown, edited);
}

HResult displayAppointment(AppointmentState& st, void* owner)
{
    AppointmentScreens* screens = appointmentScreens();
    if (!screens)
        return resultNotImplemented;
    for (bool first = true;; first = false) {
        if (st.core->refresh() != resultOk)
            return resultFailed;
        AppointmentForm form;
        // An item missing before the viewer ever opened is an error. Once it has been shown, its
        // disappearance, for example because another program deleted it during the edit, just ends
        // the display.
        if (!currentForm(st, false, form))
            return first ? resultNotFound : resultOk;
        switch (screens->view(owner, form)) {
        case ViewerAnswer::failed: return resultFailed;
        case ViewerAnswer::close: return resultOk;
        case ViewerAnswer::edit: break;
        }
        // A cancelled edit also gives success, so the viewer opens again, with the form read anew.
        HResult hr = editAppointment(st, owner);
        if (hr < 0)
            return hr;
    }
}

}  // namespace pim
