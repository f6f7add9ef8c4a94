// The words the appointment screens write: dates, times, an appointment's
// time range and its recurrence in Japanese, as a person reads them on the
// calendar ("2009年4月14日(火)", "毎月 第2 水曜日", "2日ごと").
#pragma once

#include "platform/pim/appointment_form.h"

#include <cstdint>
#include <string>

// "火", for 0 Sunday ... 6 Saturday.
const wchar_t* weekdayLetter(int weekday);

// "2009年4月14日(火)" for a day counted from 1970.
std::wstring dateInWords(std::int64_t day);

// "9:05" for a local time's time of day.
std::wstring timeInWords(std::int64_t local);

// When the appointment is: "2009年4月14日(火) 10:00～11:00", across days
// "2009年4月14日(火) 22:00～4月15日(水) 2:00", all day "2009年4月14日(火) 終日",
// and over days "2009年4月14日(火)～16日(木) 終日".
std::wstring timeRangeInWords(const pim::AppointmentForm& form);

// The recurrence: "毎日", "2日ごと", "毎週 火曜日", "2週間ごと 月・水曜日",
// "毎月 10日", "毎月 末日", "毎月 第2 水曜日", "3か月ごと 最終 金曜日",
// "毎年 4月14日", with its end: "（2009年12月31日まで）", "（10回）". Empty
// for none.
std::wstring repeatInWords(const pim::RepeatChoice& choice);

// The categories as one line: "仕事、重要".
std::wstring categoriesInWords(const pim::AppointmentForm& form);
