#include "store/month_query.h"

#include "calendar/month_grid.h"
#include "settings/category_colours.h"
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

// The colour of the first category named in the text: the characters before
// the first comma, compared exactly (case and blanks included). An empty name
// names no category.
COLORREF categoryColourOf(const std::wstring& categories)
{
    std::wstring_view first(categories);
    first = first.substr(0, first.find(L','));
    if (!first.empty())
        for (const CategoryColour& entry : categoryColours)
            if (entry.name && *entry.name == first)
                return entry.colour;
    return Settings.YoteiDefFg;
}
