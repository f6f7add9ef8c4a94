/*
 * Converts a civil date to an OLE day count, 2 for 1 January 1900, or to a midnight SYSTEMTIME.
 */
#include "calendar/dates.h"

double oleDateOf(int year, int month, int day)
{
    return static_cast<double>(daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30));
}

SYSTEMTIME dateAt(int year, int month, int day)
{
    SYSTEMTIME date{};
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    return date;
}
