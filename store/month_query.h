// The appointments of the displayed month, placed in its day cells.
#pragma once

#include "platform/wintypes.h"
#include "store/appointment.h"

#include <deque>
#include <string>

// The records of the displayed month in the order the store returned them
// (ascending by start). Records never move while they are in the list, so
// the day cells may point at them.
extern std::deque<Appointment> monthAppointments;

int queryMonthAppointments(const SYSTEMTIME& month);
void freeMonthAppointments();
void freeDayEntries(int cell);
COLORREF categoryColourOf(const std::wstring& categories);
