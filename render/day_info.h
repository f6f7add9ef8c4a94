// The cursor day's details in the month view: its number and holiday name in
// the day information panel, and its appointments as bars on the day time
// bar, drawn into monthImage; then the day list is refilled with the same
// appointments.
#pragma once

#include "calendar/month_grid.h"

#include <string>

// Repaints the panel's inside, the day time bar and its ticks for the
// grid's cursor day, then has the day list refilled with the day's
// appointments. paintMonth must have painted the month at least once, and
// the cursor must be on a day of the month.
void paintDayInfo();

// The panel's large text for a day of the displayed month: its number, and
// when the settings show it and the calendar knows it, its 六曜 ("22日 大安").
std::wstring dayPanelText(const DayCell& cell);

// The day list lives with the window that shows it (the main window's
// dayList); that window hands its refill here when it creates the list and
// takes it back (nullptr) when the list goes. Until then nothing is refilled.
using DayListRefill = void (*)(const DayCell& cursorDay);
void setDayListRefill(DayListRefill refill);
