// Gregorian date arithmetic for the month grid, the holidays and the store:
// day counts, weekdays and OLE automation dates, correct for every year the
// platform's dates allow (the proleptic Gregorian calendar throughout).
#pragma once

#include "platform/wintypes.h"

#include <cstdint>

// The years the platform's dates allow: the calendar has no month before
// January of the first nor after December of the last.
const int firstSupportedYear = 1601;
const int lastSupportedYear = 9999;

// Days since 1 January 1970 (negative before it).
std::int64_t daysFromCivil(int year, int month, int day);

struct CivilDate {
    int year;
    int month;
    int day;
};
CivilDate civilFromDays(std::int64_t days);

// Days since 30 December 1899, the epoch of OLE automation dates.
double oleDateOf(int year, int month, int day);

// 0 = Sunday ... 6 = Saturday.
int weekdayOfDays(std::int64_t days);

bool isLeapYear(int year);

// Midnight of a date as a SYSTEMTIME; the weekday is left 0.
SYSTEMTIME dateAt(int year, int month, int day);
bool isValidDate(int year, int month, int day);
