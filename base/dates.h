// The program's one day arithmetic: days of the proleptic Gregorian calendar
// counted from 1 January 1970, weekdays, leap years and month lengths. The
// calendar, the holidays and the appointment store all count days with it.
#pragma once

#include <cstdint>

// a / b rounded towards minus infinity (b > 0). Always inlined: with b a
// constant (days of seconds, weeks of days) the division becomes a
// multiplication, where a call would divide.
[[gnu::always_inline]] inline std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1 January 1970 (negative before it).
std::int64_t daysFromCivil(int year, int month, int day);

struct CivilDate {
    int year;
    int month;
    int day;
};
CivilDate civilFromDays(std::int64_t days);

// 0 = Sunday ... 6 = Saturday.
int weekdayOfDays(std::int64_t days);

bool isLeapYear(int year);

// 28 to 31; month 1 to 12.
int daysInMonth(int year, int month);

bool isValidDate(int year, int month, int day);
