// The appointments of the displayed month, placed in its day cells.
#pragma once

#include "base/wintypes.h"
#include "calendar/appointment.h"

#include <deque>

// The records of the displayed month in the order the store returned them
// (ascending by start). Records never move while they are in the list, so
// the day cells may point at them.
extern std::deque<Appointment> monthAppointments;

// Rebuilds the grid for the year and month of `date` (calendar/month_grid.h)
// and fills its day cells with the month's appointments. Always 1.
int buildMonth(const SYSTEMTIME& date);

// Reads the month's appointments from the store into monthAppointments and
// gives each a DayEntry in every day cell it touches: 0, or the number of
// the message for what failed (the cells keep what was added before).
int queryMonthAppointments(const SYSTEMTIME& month);
void freeMonthAppointments();
