#include "platform/pim/ics_time.h"

#include <cmath>
#include <cstdio>

namespace pim {

std::int64_t makeWall(int year, int month, int day, int hour, int minute, int second)
{
    return daysFromCivil(year, month, day) * secondsPerDay + hour * 3600 + minute * 60 + second;
}

static bool digits(std::string_view text, size_t pos, size_t count, int& out)
{
    if (pos + count > text.size())
        return false;
    out = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

bool parseIcsDate(std::string_view text, std::int64_t& days)
{
    int y, m, d;
    if (text.size() != 8 || !digits(text, 0, 4, y) || !digits(text, 4, 2, m) || !digits(text, 6, 2, d))
        return false;
    if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return false;
    days = daysFromCivil(y, m, d);
    return true;
}

bool parseIcsDateTime(std::string_view text, std::int64_t& wall, bool& utc)
{
    if (text.size() < 15 || text[8] != 'T')
        return false;
    utc = text.size() == 16 && (text[15] == 'Z' || text[15] == 'z');
    if (text.size() != 15 && !utc)
        return false;
    std::int64_t days;
    int h, mi, s;
    if (!parseIcsDate(text.substr(0, 8), days) || !digits(text, 9, 2, h) || !digits(text, 11, 2, mi) ||
        !digits(text, 13, 2, s))
        return false;
    if (h > 23 || mi > 59 || s > 60)
        return false;
    if (s == 60)
        s = 59;  // a leap second is kept within its minute
    wall = days * secondsPerDay + h * 3600 + mi * 60 + s;
    return true;
}

std::string formatIcsDate(std::int64_t days)
{
    const CivilDate date = civilFromDays(days);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", date.year, date.month, date.day);
    return buf;
}

std::string formatIcsDateTime(std::int64_t wall, bool utc)
{
    std::int64_t days = dayOf(wall);
    std::int64_t sec = wall - days * secondsPerDay;
    char buf[24];
    std::snprintf(buf, sizeof buf, "T%02d%02d%02d%s", static_cast<int>(sec / 3600), static_cast<int>(sec / 60 % 60),
                  static_cast<int>(sec % 60), utc ? "Z" : "");
    return formatIcsDate(days) + buf;
}

// No two times of the calendar's years (0 to 9999) lie further apart than
// this: a longer duration cannot end on any day the calendar has, and every
// number of a duration is held to it before it is multiplied or added, so
// that none can overflow.
constexpr std::int64_t longestDuration = 3652425 * secondsPerDay;

bool parseIcsDuration(std::string_view text, IcsDuration& out)
{
    size_t i = 0;
    int sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        sign = text[i] == '-' ? -1 : 1;
        ++i;
    }
    if (i >= text.size() || text[i] != 'P')
        return false;
    ++i;
    IcsDuration d;
    bool inTime = false, any = false;
    while (i < text.size()) {
        if (text[i] == 'T') {
            inTime = true;
            ++i;
            continue;
        }
        std::int64_t n = 0;
        size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            n = n * 10 + (text[i++] - '0');
            if (n > longestDuration)
                return false;
        }
        if (i == start || i >= text.size())
            return false;
        char unit = text[i++];
        std::int64_t unitSeconds;
        if (!inTime && unit == 'W')
            unitSeconds = 7 * secondsPerDay;
        else if (!inTime && unit == 'D')
            unitSeconds = secondsPerDay;
        else if (inTime && unit == 'H')
            unitSeconds = 3600;
        else if (inTime && unit == 'M')
            unitSeconds = 60;
        else if (inTime && unit == 'S')
            unitSeconds = 1;
        else
            return false;
        // n and the total so far are at most longestDuration, so neither
        // the product nor the sum below can overflow.
        if (n > longestDuration / unitSeconds)
            return false;
        if (unitSeconds >= secondsPerDay)
            d.days += n * (unitSeconds / secondsPerDay);
        else
            d.seconds += n * unitSeconds;
        if (d.days * secondsPerDay + d.seconds > longestDuration)
            return false;
        any = true;
    }
    if (!any)
        return false;
    out.days = sign * d.days;
    out.seconds = sign * d.seconds;
    return true;
}

std::string formatIcsDuration(const IcsDuration& duration)
{
    std::int64_t days = duration.days, secs = duration.seconds;
    std::string out;
    if (days < 0 || (days == 0 && secs < 0)) {
        out += '-';
        days = -days;
        secs = -secs;
    }
    out += 'P';
    if (days)
        out += std::to_string(days) + "D";
    if (secs || !days) {
        out += 'T';
        if (secs / 3600)
            out += std::to_string(secs / 3600) + "H";
        if (secs / 60 % 60)
            out += std::to_string(secs / 60 % 60) + "M";
        if (secs % 60 || secs == 0)
            out += std::to_string(secs % 60) + "S";
    }
    return out;
}

// 1899-12-30 is 25569 days before 1970-01-01.
constexpr std::int64_t oleEpochDays = 25569;

double oleFromSeconds(std::int64_t wall)
{
    std::int64_t days = dayOf(wall);
    double fraction = static_cast<double>(wall - days * secondsPerDay) / secondsPerDay;
    double whole = static_cast<double>(days + oleEpochDays);
    // Before 1899-12-30 an automation date counts the day backwards and the
    // time forwards: -1.25 is 1899-12-29 06:00.
    if (whole < 0)
        return whole - fraction;
    return whole + fraction;
}

std::int64_t secondsFromOle(double ole)
{
    // Before 1899-12-30 the day counts backwards and the time forwards, so
    // the whole days are cut towards zero and the fraction taken as it is.
    // An automation date has far fewer than 2^53 seconds, so the casts are
    // exact where std::trunc and std::llround would be.
    std::int64_t days = static_cast<std::int64_t>(ole);
    double fraction = ole - static_cast<double>(days);
    if (fraction < 0)
        fraction = -fraction;
    // Rounded to the nearest second, halves away from zero.
    double scaled = fraction * secondsPerDay;
    std::int64_t secs = static_cast<std::int64_t>(scaled);
    if (scaled - static_cast<double>(secs) >= 0.5)
        ++secs;
    return (days - oleEpochDays) * secondsPerDay + secs;
}

SYSTEMTIME systemTimeFromSeconds(std::int64_t wall)
{
    std::int64_t days = dayOf(wall);
    std::int64_t sec = wall - days * secondsPerDay;
    const CivilDate date = civilFromDays(days);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(date.year);
    st.wMonth = static_cast<WORD>(date.month);
    st.wDay = static_cast<WORD>(date.day);
    st.wDayOfWeek = static_cast<WORD>(weekdayOfDays(days));
    st.wHour = static_cast<WORD>(sec / 3600);
    st.wMinute = static_cast<WORD>(sec / 60 % 60);
    st.wSecond = static_cast<WORD>(sec % 60);
    st.wMilliseconds = 0;
    return st;
}

bool secondsFromSystemTime(const SYSTEMTIME& st, std::int64_t& wall)
{
    if (st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wDay > daysInMonth(st.wYear, st.wMonth) || st.wHour > 23 ||
        st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
        return false;
    wall = makeWall(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    return true;
}

// 1601-01-01 is 134774 days before 1970-01-01.
constexpr std::int64_t fileTimeEpochSeconds = 134774LL * secondsPerDay;

std::int64_t secondsFromFileTimeTicks(std::uint64_t ticks)
{
    return static_cast<std::int64_t>(ticks / 10000000ULL) - fileTimeEpochSeconds;
}

std::uint64_t fileTimeTicksFromSeconds(std::int64_t wall)
{
    return static_cast<std::uint64_t>(wall + fileTimeEpochSeconds) * 10000000ULL;
}

}  // namespace pim
