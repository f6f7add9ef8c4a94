#include "store/month_query.h"

#include "calendar/month_grid.h"
#include "settings/settings.h"

std::deque<Appointment> monthAppointments;

// Until the store is open there is nothing to place: the month shows its days
// and holidays alone.
int queryMonthAppointments(const SYSTEMTIME&)
{
    freeMonthAppointments();
    return 0;
}

void freeMonthAppointments()
{
    monthAppointments.clear();
}

void freeDayEntries(int cell)
{
    monthGrid.cells[cell].appointments.clear();
}

COLORREF categoryColourOf(const std::wstring&)
{
    return Settings.YoteiDefFg;
}
