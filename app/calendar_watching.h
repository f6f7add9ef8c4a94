// Following the calendar file while the program runs: when another program
// changes it (the companion's restore or import, a sync, any editor), the
// store reads it again and the calendar windows show it within a second,
// once no dialog or menu is open (the one open may be working on an
// appointment of the month as it was). A file that is no longer a calendar
// is said once, in a message box.
#pragma once

#include <windows.h>

// Starts following the file the store is open over; false when its folder
// cannot be watched (the windows then show changes made elsewhere only when
// the month is built again).
bool startFollowingCalendarFile();
// The program's end, before the store closes.
void stopFollowingCalendarFile();

// Sent to each of the program's top-level windows when the store shows a
// calendar another program changed; a view shows the store as it is now.
UINT calendarChangedElsewhereMessage();

// How long the program waits after a change before it reads the file,
// so that the steps of one writer's change are read as one.
const UINT calendarSettleMs = 300;
