#include "calendar/dates.h"

#include "platform/pim/ics_time.h"

// The day arithmetic is the appointment store's: one proleptic Gregorian
// count for the whole program.

std::int64_t daysFromCivil(int year, int month, int day)
{
    return pim::daysFromCivil(year, month, day);
}

CivilDate civilFromDays(std::int64_t days)
{
    CivilDate date{};
    pim::civilFromDays(days, date.year, date.month, date.day);
    return date;
}

double oleDateOf(int year, int month, int day)
{
    return static_cast<double>(daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30));
}

int weekdayOfDays(std::int64_t days)
{
    return pim::weekdayOf(days);
}

bool isLeapYear(int year)
{
    return pim::isLeapYear(year);
}

SYSTEMTIME dateAt(int year, int month, int day)
{
    SYSTEMTIME date{};
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    return date;
}

bool isValidDate(int year, int month, int day)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= pim::daysInMonth(year, month);
}
