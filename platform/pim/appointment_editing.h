// The store's side of the appointment screens: the form of an appointment,
// an occurrence or a new item as the screens show it, and what the person
// changed in it written to the file at once. Display and Edit of Appointment
// and Item come here.
#pragma once

#include "platform/pim/appointment_form.h"
#include "platform/pim/appointment_state.h"
#include "platform/pim/store.h"

namespace pim {

// The viewer, and the editor when the person asks for it from there, until
// the viewer is closed.
HResult displayAppointment(AppointmentState& st, void* owner);

// The editor; for an occurrence, first the question whether the whole
// series is meant. Cancelling at either step changes nothing and succeeds.
HResult editAppointment(AppointmentState& st, void* owner);

// What the form of the item is now in the store: for an occurrence the
// instance itself (its override, or the series' contents at its time) or,
// with `wholeSeries`, the series' own event. False when it is gone.
bool currentForm(AppointmentState& st, bool wholeSeries, AppointmentForm& form);

// Stores the changes from `shown` to `edited`: a new appointment is added
// (whether changed or not), an occurrence changed alone becomes an override
// of its series (or changes the one it has), and the series or event itself
// otherwise. The state follows the item to its new times and texts.
HResult storeForm(AppointmentState& st, bool wholeSeries, const AppointmentForm& shown, const AppointmentForm& edited);

// Adds a new appointment's contents to the calendar with an identity of its
// own (UID, CREATED, the stamps) and writes the file; the state becomes the
// stored item.
HResult storeNewAppointment(AppointmentState& st, std::unique_ptr<IcsComponent> contents);

}  // namespace pim
