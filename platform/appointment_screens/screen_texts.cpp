/*
 * Turns dates, times, recurrences and category lists into Japanese text for the appointment
 * screens. The functions only read their arguments and return new strings, apart from
 * weekdayLetter, which returns a pointer into a constant table. The range and recurrence texts are
 * put together from the date, time and weekday helpers, so a change to dateInWords shows in them
 * too.
 */
#include "platform/appointment_screens/screen_texts.h"

#include "base/dates.h"
#include "platform/pim/ics_time.h"

#include <algorithm>

namespace {

// Sunday comes first, matching the bit order of RepeatChoice::weekdays.
const wchar_t* const weekdayLetters[7] = {L"日", L"月", L"火", L"水", L"木", L"金", L"土"};

std::wstring number(std::int64_t n)
{
    return std::to_wstring(n);
}

// The second date of a range, as short as it can be said after the first:
// "15日(水)" in the same month, "5月1日(金)" in the same year.
std::wstring laterDateInWords(std::int64_t first, std::int64_t later)
{
    CivilDate a = civilFromDays(first), b = civilFromDays(later);
    std::wstring weekday = std::wstring(L"(") + weekdayLetter(weekdayOfDays(later)) + L")";
    // Across a year boundary the full date is needed: after 2026年12月31日 comes "2027年1月1日(金)".
    if (a.year != b.year)
        return dateInWords(later);
    if (a.month != b.month)
        return number(b.month) + L"月" + number(b.day) + L"日" + weekday;
    return number(b.day) + L"日" + weekday;
}

std::wstring weekdaysInWords(unsigned bits)
{
    // "月・水・金曜日"; a single day "火曜日".
    std::wstring out;
    // Bits 1, 3 and 5, the value 42, give "月・水・金曜日"; 曜日 is added once, after the last letter.
    for (int w = 0; w < 7; ++w) {
        if (!(bits & (1u << w)))
            continue;
        if (!out.empty())
            out += L"・";
        out += weekdayLetters[w];
    }
    return out + L"曜日";
}

std::wstring monthDayInWords(int monthDay)
{
    return monthDay < 0 ? std::wstring(L"末日") : number(monthDay) + L"日";
}

// "毎週" for every one, "2週間ごと" for every n.
std::wstring everyInWords(int interval, const wchar_t* every, const wchar_t* unit)
{
    // An interval of 0 or less is worded like 1.
    return interval <= 1 ? std::wstring(every) : number(interval) + unit + L"ごと";
}

}  // namespace

const wchar_t* weekdayLetter(int weekday)
{
    // In C++ the remainder of a negative number is negative or zero, so 7 is added before the
    // second remainder: -1 gives 6, 土, and 7 gives 0, 日.
    return weekdayLetters[((weekday % 7) + 7) % 7];
}

std::wstring dateInWords(std::int64_t day)
{
    CivilDate d = civilFromDays(day);
    return number(d.year) + L"年" + number(d.month) + L"月" + number(d.day) + L"日(" +
           weekdayLetter(weekdayOfDays(day)) + L")";
}

std::wstring timeInWords(std::int64_t local)
{
    // Seconds since midnight: 32700 gives hour 9 and minute 5, written "9:05". Minutes are padded
    // to two digits, hours are not.
    std::int64_t seconds = local - pim::dayOf(local) * pim::secondsPerDay;
    std::wstring minutes = number(seconds / 60 % 60);
    return number(seconds / 3600) + L":" + (minutes.size() < 2 ? L"0" : L"") + minutes;
}

std::wstring timeRangeInWords(const pim::AppointmentForm& form)
{
    const std::int64_t startDay = pim::dayOf(form.start);
    if (form.allDay) {
        // An all-day end is exclusive, so the last day is the one before it: start day 100 and end
        // day 102 cover 100 and 101. The maximum keeps the start day when the end is not later.
        std::int64_t lastDay = std::max(startDay, pim::dayOf(form.end) - 1);
        std::wstring text = dateInWords(startDay);
        if (lastDay != startDay)
            text += L"～" + laterDateInWords(startDay, lastDay);
        return text + L" 終日";
    }
    // An end at exactly midnight belongs to the next day, so that day's date is written before
    // "0:00".
    const std::int64_t endDay = pim::dayOf(form.end);
    std::wstring text = dateInWords(startDay) + L" " + timeInWords(form.start) + L"～";
    if (endDay != startDay)
        text += laterDateInWords(startDay, endDay) + L" ";
    return text + timeInWords(form.end);
}

std::wstring repeatInWords(const pim::RepeatChoice& c)
{
    std::wstring text;
    switch (c.kind) {
    case pim::RepeatKind::none: return std::wstring();
    case pim::RepeatKind::other: return L"独自の繰り返し";
    case pim::RepeatKind::daily: text = everyInWords(c.interval, L"毎日", L"日"); break;
    case pim::RepeatKind::weekly:
        text = everyInWords(c.interval, L"毎週", L"週間") + L" " + weekdaysInWords(c.weekdays);
        break;
    case pim::RepeatKind::monthlyByDay:
        text = everyInWords(c.interval, L"毎月", L"か月") + L" " + monthDayInWords(c.monthDay);
        break;
    // Week 2 with weekday 2 reads "第2 火曜日"; a negative week reads 最終.
    case pim::RepeatKind::monthlyByWeekday:
        text = everyInWords(c.interval, L"毎月", L"か月") + L" " +
               (c.weekOfMonth < 0 ? std::wstring(L"最終") : L"第" + number(c.weekOfMonth)) + L" " +
               weekdayLetter(c.weekday) + L"曜日";
        break;
    case pim::RepeatKind::yearly:
        text = everyInWords(c.interval, L"毎年", L"年") + L" " + number(c.month) + L"月" + monthDayInWords(c.monthDay);
        break;
    }
    // `none` and `other` have returned by now, so only rules spelled out above get an end. A rule
    // without one gets no suffix.
    if (c.end == pim::RepeatEnd::onDate)
        text += L"（" + dateInWords(c.untilDay) + L"まで）";
    else if (c.end == pim::RepeatEnd::afterCount)
        text += L"（" + number(c.count) + L"回）";
    return text;
}

std::wstring categoriesInWords(const pim::AppointmentForm& form)
{
    std::wstring text;
    for (const std::wstring& name : form.categories) {
        // The separator goes in before each name but the first, so no categories give an empty
        // string.
        if (!text.empty())
            text += L"、";
        text += name;
    }
    return text;
}
