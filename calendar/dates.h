// The calendar's dates: the years the program shows, OLE automation dates
// and midnight of a date as a SYSTEMTIME. The day arithmetic underneath is
// the program's one count in base/dates.h.
#pragma once

#include "base/dates.h"
#include "base/wintypes.h"

// The years the platform's dates allow: the calendar has no month before
// January of the first nor after December of the last.
const int firstSupportedYear = 1601;
const int lastSupportedYear = 9999;

// Days since 30 December 1899, the epoch of OLE automation dates.
double oleDateOf(int year, int month, int day);

// Midnight of a date as a SYSTEMTIME; the weekday is left 0.
SYSTEMTIME dateAt(int year, int month, int day);
