// The old Japanese lunisolar calendar (旧暦) and the 六曜 read from it.
//
// A lunar month starts on the day (Japan time, UTC+9) of a new moon. The
// month holding the winter solstice is the 11th; each month after it takes the
// next number, except that in a lunar year of thirteen months (from one
// solstice month to the next) the first month holding no principal solar term
// (中気) is a leap month and repeats the number before it. The new moons and
// the solar terms come from the program's own astronomy (lunisolar.cpp).
#pragma once

#include <cstdint>
#include <optional>

// The Gregorian years whose lunar dates have been checked; outside them the
// calendar gives none.
const int firstLunisolarYear = 1873;
const int lastLunisolarYear = 2200;

struct LunarDate {
    int month;  // 1 to 12
    int day;    // 1 to 30
    bool leap;  // 閏: a leap month, numbered as the month before it

    bool operator==(const LunarDate&) const = default;
};

// The lunar date of a Gregorian date; nothing outside the checked years or
// for a date that does not exist.
std::optional<LunarDate> lunarDateOf(int year, int month, int day);

// The 六曜 of a lunar date: (month + day) mod 6, an index of rokuyoNames.
int rokuyoOf(const LunarDate& date);

// 大安, 赤口, 先勝, 友引, 先負, 仏滅.
const int rokuyoCount = 6;
extern const wchar_t* const rokuyoNames[rokuyoCount];

// The 六曜's name for a Gregorian date, or nullptr where lunarDateOf gives
// no date.
const wchar_t* rokuyoNameOf(int year, int month, int day);

// The moments the calendar is built from, in days since 1 January 1970 00:00
// Japan time (so that the day is the whole part), for the lunisolar
// calendar's own tests and the companion. The new moon nearest `day`, and the
// moment the Sun's apparent longitude reaches `degrees` (a multiple of 30)
// nearest `day`.
double newMoonNear(double day);
double solarTermNear(int degrees, double day);
