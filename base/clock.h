// The local date and time as the program sees it. The companion and the tests
// can fix the instant that counts as "now"; the program itself never does.
#pragma once

#include "base/wintypes.h"

SYSTEMTIME localNow();

// Makes localNow() return the given instant from now on; nullptr restores the
// real clock. Called before any other thread starts (the companion's
// arguments, a test's set-up), never while a sync runs: the sync's thread
// reads localNow() too (the names of the calendar's kept versions), and the
// instant is kept without a lock.
void fixLocalNow(const SYSTEMTIME* instant);

// The machine's own clock, whatever has been fixed.
SYSTEMTIME systemLocalNow();
