// The appointment screens of the pocket platform: the viewer and the editor
// that the store's Display and Edit show. The program installs them at
// start-up; the store reaches them only through its registration point
// (platform/pim/appointment_form.h).
#pragma once

// Registers the screens with the store, once for the whole run.
void installAppointmentScreens();
