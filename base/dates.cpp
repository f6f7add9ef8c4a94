#include "base/dates.h"

namespace {
const int monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}

// Days are counted in 400-year eras, so that the leap rules become plain
// integer arithmetic.
std::int64_t daysFromCivil(int year, int month, int day)
{
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    std::int64_t era = floorDiv(y, 400);
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (month + 9) % 12;
    std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(std::int64_t days)
{
    // Within some thousands of years of 1970 (every date a program shows)
    // the date comes from a few multiplications on 32-bit numbers: the
    // count is moved to a March-based era far enough back that it stays
    // positive, then centuries, years of the century, and months and days
    // of the March-based year are each taken out by multiplying with a
    // reciprocal rather than by dividing.
    const std::int64_t erasBack = 82;
    const std::int64_t shift = 719468 + 146097 * erasBack;  // 0000-03-01, erasBack eras back
    CivilDate date;
    if (days > -shift && days < 1000000000) {
        const std::uint32_t n = static_cast<std::uint32_t>(days + shift);
        const std::uint32_t n1 = 4 * n + 3;
        const std::uint32_t century = n1 / 146097;
        const std::uint32_t ofCentury = n1 % 146097 / 4;
        const std::uint64_t p2 = 2939745ULL * (4 * ofCentury + 3);
        const std::uint32_t yearOfCentury = static_cast<std::uint32_t>(p2 >> 32);
        const std::uint32_t dayOfYear = static_cast<std::uint32_t>(p2) / 2939745 / 4;  // from 1 March
        const std::uint32_t n3 = 2141 * dayOfYear + 197913;
        const bool janFeb = dayOfYear >= 306;
        date.year = static_cast<int>(static_cast<std::int64_t>(100 * century + yearOfCentury) - 400 * erasBack +
                                     (janFeb ? 1 : 0));
        date.month = static_cast<int>(janFeb ? (n3 >> 16) - 12 : n3 >> 16);
        date.day = static_cast<int>((n3 & 0xFFFF) / 2141 + 1);
        return date;
    }
    std::int64_t z = days + 719468;
    std::int64_t era = floorDiv(z, 146097);
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

int weekdayOfDays(std::int64_t days)
{
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    return month == 2 && isLeapYear(year) ? 29 : monthLengths[month - 1];
}

bool isValidDate(int year, int month, int day)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}
