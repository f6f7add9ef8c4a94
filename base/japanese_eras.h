// Japanese era years (和暦): the month heading's year counted in the era
// of the month's first day, and dates typed in era form ("R8.12.24",
// "令和8年12月24日") or as plain dates ("2026/12/24") read into days of the
// Gregorian calendar. Eras are counted from 1 January 1873, the first day of
// the Gregorian calendar in Japan (明治6年); earlier years stay Gregorian.
#pragma once

#include "base/dates.h"

#include <string>
#include <string_view>

// "2026年12月" as the headings have always shown it, or with `eraYears`
// "令和 8年12月", "令和元年 5月". The numbers keep the Gregorian heading's
// widths: a one-digit month or era year is preceded by a space.
std::wstring yearMonthHeading(int year, int month, bool eraYears);

// A date typed into a date field. `refusal` is empty when the text named a
// day (then in `date`), and otherwise says in Japanese what is wrong.
struct TypedDate {
    CivilDate date{};
    std::wstring refusal;
};

// Reads a plain date ("2026/12/24", "2026-12-24", "2026.12.24",
// "2026年12月24日", "20261224"), a month and day of `thisYear` ("12/24",
// "12月24日", "1224") or an era date: an era letter (M T S H R, either case)
// or name (明治 大正 昭和 平成 令和), the era year ("元" for 1) and the month
// and day, separated as a plain date is ("R8.12.24", "令和8年12月24日",
// "H31/4/30"). Full-width letters, digits and separators and blanks anywhere
// are taken too. A day before the era began or after it ended (S64.1.8,
// H31.5.1: those eras never reached them), a month or day that does not
// exist, and a year outside 1601 to 9999 are refused.
TypedDate readTypedDate(std::wstring_view text, int thisYear);
