#include "platform/pim/recurrence.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/pim/ics_text.h"
#include "platform/pim/ics_time.h"

namespace pim {

namespace {

int weekdayFromCode(std::string_view code)
{
    static const char* kCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (int i = 0; i < 7; ++i)
        if (code == kCodes[i])
            return i;
    return -1;
}

bool parseInt(std::string_view text, int& out)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

bool parseIntList(std::string_view text, std::vector<int>& out, int low, int high, bool allowNegative)
{
    for (std::string_view part : splitOnCommas(text)) {
        int v;
        if (!parseInt(part, v))
            return false;
        int magnitude = v < 0 ? -v : v;
        if ((v < 0 && !allowNegative) || magnitude < low || magnitude > high)
            return false;
        out.push_back(v);
    }
    return true;
}

}  // namespace

bool parseRecurrenceRule(std::string_view text, RecurrenceRule& rule)
{
    rule = RecurrenceRule{};
    bool haveFrequency = false;
    std::string upper = upperAscii(text);
    std::string_view rest = upper;
    while (!rest.empty()) {
        size_t semi = rest.find(';');
        std::string_view part = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        if (part.empty())
            continue;
        size_t eq = part.find('=');
        if (eq == std::string_view::npos)
            return false;
        std::string_view key = part.substr(0, eq), value = part.substr(eq + 1);
        bool ok = true;
        if (key == "FREQ") {
            static const std::pair<const char*, Frequency> kFrequencies[] = {
                {"SECONDLY", Frequency::secondly}, {"MINUTELY", Frequency::minutely},
                {"HOURLY", Frequency::hourly},     {"DAILY", Frequency::daily},
                {"WEEKLY", Frequency::weekly},     {"MONTHLY", Frequency::monthly},
                {"YEARLY", Frequency::yearly}};
            ok = false;
            for (const auto& [name, f] : kFrequencies)
                if (value == name) {
                    rule.frequency = f;
                    ok = haveFrequency = true;
                }
        } else if (key == "INTERVAL") {
            ok = parseInt(value, rule.interval) && rule.interval >= 1;
        } else if (key == "COUNT") {
            ok = parseInt(value, rule.count) && rule.count >= 1;
        } else if (key == "UNTIL") {
            rule.hasUntil = true;
            if (value.size() == 8) {
                rule.untilIsDate = true;
                ok = parseIcsDate(value, rule.untilValue);
            } else {
                ok = parseIcsDateTime(value, rule.untilValue, rule.untilIsUtc);
            }
        } else if (key == "BYSECOND") {
            ok = parseIntList(value, rule.bySecond, 0, 60, false);
        } else if (key == "BYMINUTE") {
            ok = parseIntList(value, rule.byMinute, 0, 59, false);
        } else if (key == "BYHOUR") {
            ok = parseIntList(value, rule.byHour, 0, 23, false);
        } else if (key == "BYDAY") {
            for (std::string_view d : splitOnCommas(value)) {
                if (d.size() < 2)
                    return false;
                WeekdayNum w;
                w.weekday = weekdayFromCode(d.substr(d.size() - 2));
                if (w.weekday < 0)
                    return false;
                if (d.size() > 2 && (!parseInt(d.substr(0, d.size() - 2), w.ordinal) || w.ordinal == 0
                                     || w.ordinal > 53 || w.ordinal < -53))
                    return false;
                rule.byDay.push_back(w);
            }
        } else if (key == "BYMONTHDAY") {
            ok = parseIntList(value, rule.byMonthDay, 1, 31, true);
        } else if (key == "BYYEARDAY") {
            ok = parseIntList(value, rule.byYearDay, 1, 366, true);
        } else if (key == "BYWEEKNO") {
            ok = parseIntList(value, rule.byWeekNo, 1, 53, true);
        } else if (key == "BYMONTH") {
            ok = parseIntList(value, rule.byMonth, 1, 12, false);
        } else if (key == "BYSETPOS") {
            ok = parseIntList(value, rule.bySetPos, 1, 366, true);
        } else if (key == "WKST") {
            rule.weekStart = weekdayFromCode(value);
            ok = rule.weekStart >= 0;
        }
        // Other parts (an extension's) are not understood and are ignored.
        if (!ok)
            return false;
    }
    if (!haveFrequency)
        return false;
    for (int& s : rule.bySecond)
        if (s == 60)
            s = 59;
    if (rule.hasUntil)
        rule.until = rule.untilIsDate ? rule.untilValue * kSecondsPerDay + kSecondsPerDay - 1 : rule.untilValue;
    return true;
}

namespace {

bool contains(const std::vector<int>& list, int v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

std::int64_t weekOneStart(int year, int weekStart)
{
    std::int64_t jan1 = daysFromCivil(year, 1, 1);
    int offset = (weekdayOf(jan1) - weekStart + 7) % 7;
    std::int64_t start = jan1 - offset;
    // The first week of a year is the first with at least four of its days.
    return offset <= 3 ? start : start + 7;
}

// The rule's filters on one day, with what the day needs computed once.
class DayFilter {
public:
    DayFilter(const RecurrenceRule& rule, std::int64_t dtstartDay) : rule_(rule)
    {
        int y, m, d;
        civilFromDays(dtstartDay, y, m, d);
        byMonth_ = rule.byMonth;
        byMonthDay_ = rule.byMonthDay;
        byDay_ = rule.byDay;
        // A rule that names no day takes the day of its first start.
        if (rule.byWeekNo.empty() && rule.byYearDay.empty() && rule.byMonthDay.empty() && rule.byDay.empty()) {
            if (rule.frequency == Frequency::yearly) {
                if (byMonth_.empty())
                    byMonth_.push_back(m);
                byMonthDay_.push_back(d);
            } else if (rule.frequency == Frequency::monthly) {
                byMonthDay_.push_back(d);
            } else if (rule.frequency == Frequency::weekly) {
                byDay_.push_back({0, weekdayOf(dtstartDay)});
            }
        }
        // Ordinals in BYDAY count within the month for a monthly rule and for
        // a yearly rule with BYMONTH, within the year for a yearly rule
        // without; other frequencies take the weekday alone.
        ordinalScope_ = rule.frequency == Frequency::monthly ? 1
                        : rule.frequency == Frequency::yearly ? (byMonth_.empty() ? 2 : 1) : 0;
        if (rule.frequency == Frequency::yearly && !rule.byWeekNo.empty())
            ordinalScope_ = 0;
        for (const WeekdayNum& w : byDay_)
            hasOrdinals_ = hasOrdinals_ || w.ordinal != 0;
    }

    // `y`, `m`, `d` are the civil date of `day`, kept by the caller as it
    // walks the days, so that no day is converted twice.
    bool accepts(std::int64_t day, int y, int m, int d) const
    {
        if (!byDay_.empty() && !weekdayListed(weekdayOf(day)))
            return false;
        if (!byMonth_.empty() && !contains(byMonth_, m))
            return false;
        int dim = daysInMonth(y, m);
        if (!byMonthDay_.empty() && !contains(byMonthDay_, d) && !contains(byMonthDay_, d - dim - 1))
            return false;
        bool needYearDay = !rule_.byYearDay.empty() || (ordinalScope_ == 2 && hasOrdinals_);
        int diy = isLeapYear(y) ? 366 : 365;
        int doy = needYearDay ? static_cast<int>(day - daysFromCivil(y, 1, 1)) + 1 : 0;
        if (!rule_.byYearDay.empty() && !contains(rule_.byYearDay, doy) && !contains(rule_.byYearDay, doy - diy - 1))
            return false;
        if (!rule_.byWeekNo.empty() && !weekMatches(day, y))
            return false;
        if (hasOrdinals_ && ordinalScope_ != 0) {
            int wd = weekdayOf(day);
            bool any = false;
            for (const WeekdayNum& w : byDay_) {
                if (w.weekday != wd)
                    continue;
                if (w.ordinal == 0)
                    any = true;
                else if (ordinalScope_ == 1)
                    any = w.ordinal == (d - 1) / 7 + 1 || w.ordinal == -((dim - d) / 7 + 1);
                else
                    any = w.ordinal == (doy - 1) / 7 + 1 || w.ordinal == -((diy - doy) / 7 + 1);
                if (any)
                    break;
            }
            if (!any)
                return false;
        }
        return true;
    }

private:
    bool weekdayListed(int wd) const
    {
        for (const WeekdayNum& w : byDay_)
            if (w.weekday == wd)
                return true;
        return false;
    }

    bool weekMatches(std::int64_t day, int year) const
    {
        std::int64_t start = weekOneStart(year, rule_.weekStart);
        std::int64_t nextStart = weekOneStart(year + 1, rule_.weekStart);
        int number, weeks;
        if (day < start) {
            std::int64_t prevStart = weekOneStart(year - 1, rule_.weekStart);
            number = static_cast<int>((day - prevStart) / 7) + 1;
            weeks = static_cast<int>((start - prevStart) / 7);
        } else if (day >= nextStart) {
            number = 1;
            weeks = static_cast<int>((weekOneStart(year + 2, rule_.weekStart) - nextStart) / 7);
        } else {
            number = static_cast<int>((day - start) / 7) + 1;
            weeks = static_cast<int>((nextStart - start) / 7);
        }
        return contains(rule_.byWeekNo, number) || contains(rule_.byWeekNo, number - weeks - 1);
    }

    const RecurrenceRule& rule_;
    std::vector<int> byMonth_, byMonthDay_;
    std::vector<WeekdayNum> byDay_;
    int ordinalScope_ = 0;
    bool hasOrdinals_ = false;
};

std::vector<int> sortedOr(const std::vector<int>& list, int fallback)
{
    std::vector<int> v = list.empty() ? std::vector<int>{fallback} : list;
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

int monthNumber(std::int64_t day)
{
    int y, m, d;
    civilFromDays(day, y, m, d);
    return y * 12 + (m - 1);
}

}  // namespace

void expandRule(const RecurrenceRule& rule, std::int64_t dtstart, std::int64_t from, std::int64_t to,
                std::vector<std::int64_t>& out, std::size_t limit)
{
    if (to < from || limit == 0)
        return;
    const std::int64_t startDay = dayOf(dtstart);
    const std::int64_t startTime = dtstart - startDay * kSecondsPerDay;
    const int h0 = static_cast<int>(startTime / 3600), mi0 = static_cast<int>(startTime / 60 % 60),
              s0 = static_cast<int>(startTime % 60);
    const DayFilter filter(rule, startDay);
    const std::vector<int> hours = sortedOr(rule.byHour, h0), minutes = sortedOr(rule.byMinute, mi0),
                           seconds = sortedOr(rule.bySecond, s0);
    const std::int64_t interval = rule.interval;
    const bool counted = rule.count > 0;
    const std::int64_t lastAllowed = rule.hasUntil ? std::min(rule.until, to) : to;
    std::size_t appended = 0;

    // The period numbering: period p covers [periodStart(p), periodStart(p + 1)).
    int y0, m0, d0;
    civilFromDays(startDay, y0, m0, d0);
    const std::int64_t month0 = y0 * 12LL + (m0 - 1);
    const std::int64_t week0 = startDay - (weekdayOf(startDay) - rule.weekStart + 7) % 7;
    const std::int64_t unit = rule.frequency == Frequency::hourly ? 3600 : rule.frequency == Frequency::minutely ? 60 : 1;
    const std::int64_t base0 = floorDiv(dtstart, unit) * unit;
    auto periodOf = [&](std::int64_t t) -> std::int64_t {
        std::int64_t day = dayOf(t);
        switch (rule.frequency) {
        case Frequency::yearly: { int y, m, d; civilFromDays(day, y, m, d); return y - y0; }
        case Frequency::monthly: return monthNumber(day) - month0;
        case Frequency::weekly: return floorDiv(day - week0, 7);
        case Frequency::daily: return day - startDay;
        default: return floorDiv(t - base0, unit);
        }
    };

    // DTSTART is always the first instance; the rule's own instances follow.
    std::int64_t produced = 0;
    bool dtstartEmitted = false;
    auto emit = [&](std::int64_t t) -> bool {
        if (counted && produced >= rule.count)
            return false;
        ++produced;
        if (t >= from && t <= lastAllowed) {
            out.push_back(t);
            if (++appended >= limit)
                return false;
        }
        return true;
    };
    if (dtstart <= lastAllowed || counted) {
        if (!emit(dtstart))
            return;
        dtstartEmitted = true;
    }

    std::int64_t period = 0;
    if (!counted) {
        std::int64_t wanted = periodOf(from);
        if (wanted > 0)
            period = wanted / interval * interval;
    }
    std::vector<std::int64_t> candidates;
    const std::int64_t farEnd = lastAllowed;
    for (;; period += interval) {
        candidates.clear();
        std::int64_t firstDay, dayCount;
        switch (rule.frequency) {
        case Frequency::yearly: {
            std::int64_t y = y0 + period;
            if (y > 9999)
                return;
            firstDay = daysFromCivil(static_cast<int>(y), 1, 1);
            dayCount = isLeapYear(static_cast<int>(y)) ? 366 : 365;
            break;
        }
        case Frequency::monthly: {
            std::int64_t mn = month0 + period;
            int y = static_cast<int>(floorDiv(mn, 12)), m = static_cast<int>(mn - floorDiv(mn, 12) * 12) + 1;
            if (y > 9999)
                return;
            firstDay = daysFromCivil(y, m, 1);
            dayCount = daysInMonth(y, m);
            break;
        }
        case Frequency::weekly:
            firstDay = week0 + 7 * period;
            dayCount = 7;
            break;
        case Frequency::daily:
            firstDay = startDay + period;
            dayCount = 1;
            break;
        default:
            firstDay = dayOf(base0 + period * unit);
            dayCount = 0;
            break;
        }
        if (dayCount > 0) {
            if (firstDay * kSecondsPerDay > farEnd)
                break;
            // Without BYSETPOS and COUNT a day's instances do not depend on
            // the rest of the period, so only the days of the window are read.
            std::int64_t lastDay = firstDay + dayCount;
            if (!counted && rule.bySetPos.empty()) {
                firstDay = std::max(firstDay, dayOf(from));
                lastDay = std::min(lastDay, dayOf(farEnd) + 1);
            }
            int cy, cm, cd;
            civilFromDays(firstDay, cy, cm, cd);
            for (std::int64_t day = firstDay; day < lastDay; ++day) {
                bool accepted = filter.accepts(day, cy, cm, cd);
                if (++cd > daysInMonth(cy, cm)) {
                    cd = 1;
                    if (++cm > 12) {
                        cm = 1;
                        ++cy;
                    }
                }
                if (!accepted)
                    continue;
                for (int h : hours)
                    for (int mi : minutes)
                        for (int s : seconds)
                            candidates.push_back(day * kSecondsPerDay + h * 3600 + mi * 60 + s);
            }
        } else {
            // Sub-daily rules: the period is one hour, minute or second; the
            // parts below the frequency fill it, the parts above limit it.
            std::int64_t periodStart = base0 + period * unit;
            if (periodStart > farEnd)
                break;
            std::int64_t day = dayOf(periodStart);
            int cy, cm, cd;
            civilFromDays(day, cy, cm, cd);
            if (filter.accepts(day, cy, cm, cd)) {
                std::int64_t tod = periodStart - day * kSecondsPerDay;
                int h = static_cast<int>(tod / 3600), mi = static_cast<int>(tod / 60 % 60);
                bool ok = rule.byHour.empty() || contains(rule.byHour, h);
                if (rule.frequency != Frequency::hourly)
                    ok = ok && (rule.byMinute.empty() || contains(rule.byMinute, mi));
                if (rule.frequency == Frequency::secondly)
                    ok = ok && (rule.bySecond.empty() || contains(rule.bySecond, static_cast<int>(tod % 60)));
                if (ok) {
                    if (rule.frequency == Frequency::hourly) {
                        for (int m2 : minutes)
                            for (int s : seconds)
                                candidates.push_back(periodStart + m2 * 60 + s);
                    } else if (rule.frequency == Frequency::minutely) {
                        for (int s : seconds)
                            candidates.push_back(periodStart + s);
                    } else {
                        candidates.push_back(periodStart);
                    }
                }
            }
        }
        if (!rule.bySetPos.empty() && !candidates.empty()) {
            std::vector<std::int64_t> picked;
            const std::int64_t n = static_cast<std::int64_t>(candidates.size());
            for (int pos : rule.bySetPos) {
                std::int64_t index = pos > 0 ? pos - 1 : n + pos;
                if (index >= 0 && index < n)
                    picked.push_back(candidates[static_cast<size_t>(index)]);
            }
            std::sort(picked.begin(), picked.end());
            picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
            candidates.swap(picked);
        }
        for (std::int64_t t : candidates) {
            if (t < dtstart || (dtstartEmitted && t == dtstart))
                continue;
            if (t > lastAllowed)
                return;
            if (!emit(t))
                return;
        }
    }
}

}  // namespace pim
