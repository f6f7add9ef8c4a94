#include "platform/pim/recurrence.h"

#include "platform/pim/ics_text.h"
#include "platform/pim/ics_time.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace pim {

namespace {

int weekdayFromCode(std::string_view code)
{
    static const char* weekdayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (int i = 0; i < 7; ++i)
        if (code == weekdayCodes[i])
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
            static const std::pair<const char*, Frequency> frequencyNames[] = {
                {"SECONDLY", Frequency::secondly}, {"MINUTELY", Frequency::minutely}, {"HOURLY", Frequency::hourly},
                {"DAILY", Frequency::daily},       {"WEEKLY", Frequency::weekly},     {"MONTHLY", Frequency::monthly},
                {"YEARLY", Frequency::yearly}};
            ok = false;
            for (const auto& [name, f] : frequencyNames)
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
                if (d.size() > 2 && (!parseInt(d.substr(0, d.size() - 2), w.ordinal) || w.ordinal == 0 ||
                                     w.ordinal > 53 || w.ordinal < -53))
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
        rule.until = rule.untilIsDate ? rule.untilValue * secondsPerDay + secondsPerDay - 1 : rule.untilValue;
    return true;
}

namespace {

// The periods a walk may look at in a row without finding an instance
// before it gives up.
constexpr std::int64_t mostIdleSteps = 1000000;

// The lists the expansion reads are sorted and hold each value once, so
// that none is longer than the values it may hold (most have one or two).
bool contains(const std::vector<int>& list, int v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

void sortOnce(std::vector<int>& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The first value of a sorted list after `v`; -1 when there is none.
int nextListed(const std::vector<int>& list, int v)
{
    auto it = std::upper_bound(list.begin(), list.end(), v);
    return it == list.end() ? -1 : *it;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    return -floorDiv(-a, b);
}

std::int64_t weekOneStart(int year, int weekStart)
{
    std::int64_t jan1 = daysFromCivil(year, 1, 1);
    int offset = (weekdayOfDays(jan1) - weekStart + 7) % 7;
    std::int64_t start = jan1 - offset;
    // The first week of a year is the first with at least four of its days.
    return offset <= 3 ? start : start + 7;
}

std::vector<int> sortedOr(const std::vector<int>& list, int fallback)
{
    std::vector<int> v = list.empty() ? std::vector<int>{fallback} : list;
    sortOnce(v);
    return v;
}

int monthNumber(std::int64_t day)
{
    const CivilDate date = civilFromDays(day);
    return date.year * 12 + (date.month - 1);
}

}  // namespace

// One day as the filters see it, kept up to date by the walk over a
// period's days so that no day is converted from scratch.
struct RuleExpansion::Day {
    std::int64_t day;
    int y, m, d;
    int dim;       // days in the month
    int doy, diy;  // day of the year from 1, days in the year
    int wd;        // 0 = Sunday

    explicit Day(std::int64_t days) : day(days)
    {
        const CivilDate date = civilFromDays(days);
        y = date.year;
        m = date.month;
        d = date.day;
        dim = daysInMonth(y, m);
        diy = isLeapYear(y) ? 366 : 365;
        doy = static_cast<int>(days - daysFromCivil(y, 1, 1)) + 1;
        wd = weekdayOfDays(days);
    }
    void next()
    {
        ++day;
        wd = wd == 6 ? 0 : wd + 1;
        ++doy;
        if (++d > dim) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
                doy = 1;
                diy = isLeapYear(y) ? 366 : 365;
            }
            dim = daysInMonth(y, m);
        }
    }
    // `count` days on, a month at a time.
    void advance(int count)
    {
        while (d + count > dim) {
            count -= dim - d + 1;
            toNextMonth();
        }
        day += count;
        d += count;
        doy += count;
        wd = (wd + count) % 7;
    }
    // On to the first of the next month.
    void toNextMonth()
    {
        int count = dim - d + 1;
        day += count;
        wd = (wd + count) % 7;
        d = 1;
        if (++m > 12) {
            m = 1;
            ++y;
            doy = 1;
            diy = isLeapYear(y) ? 366 : 365;
        } else {
            doy += count;
        }
        dim = daysInMonth(y, m);
    }
};

RuleExpansion::RuleExpansion(const RecurrenceRule& rule, std::int64_t dtstart)
    : rule_(rule), dtstart_(dtstart), startDay_(dayOf(dtstart))
{
    const auto [y, m, d] = civilFromDays(startDay_);
    // A rule may name a value many times over; each counts once.
    sortOnce(rule_.byYearDay);
    sortOnce(rule_.byWeekNo);
    for (int pos : rule.bySetPos)
        (pos > 0 ? positionsFromStart_ : positionsFromEnd_).push_back(pos > 0 ? pos : -pos);
    sortOnce(positionsFromStart_);
    sortOnce(positionsFromEnd_);
    byMonth_ = rule.byMonth;
    byMonthDay_ = rule.byMonthDay;
    byDay_ = rule.byDay;
    if (rule.byWeekNo.empty() && rule.byYearDay.empty() && rule.byMonthDay.empty() && rule.byDay.empty()) {
        if (rule.frequency == Frequency::yearly) {
            if (byMonth_.empty())
                byMonth_.push_back(m);
            byMonthDay_.push_back(d);
        } else if (rule.frequency == Frequency::monthly) {
            byMonthDay_.push_back(d);
        } else if (rule.frequency == Frequency::weekly) {
            byDay_.push_back({0, weekdayOfDays(startDay_)});
        }
    }
    sortOnce(byMonth_);
    sortOnce(byMonthDay_);
    std::sort(byDay_.begin(), byDay_.end(), [](const WeekdayNum& a, const WeekdayNum& b) {
        return a.weekday < b.weekday || (a.weekday == b.weekday && a.ordinal < b.ordinal);
    });
    byDay_.erase(std::unique(byDay_.begin(), byDay_.end(),
                             [](const WeekdayNum& a, const WeekdayNum& b) {
                                 return a.weekday == b.weekday && a.ordinal == b.ordinal;
                             }),
                 byDay_.end());
    // Ordinals in BYDAY count within the month for a monthly rule and for
    // a yearly rule with BYMONTH, within the year for a yearly rule
    // without; other frequencies take the weekday alone.
    ordinalScope_ = rule.frequency == Frequency::monthly  ? 1
                    : rule.frequency == Frequency::yearly ? (byMonth_.empty() ? 2 : 1)
                                                          : 0;
    if (rule.frequency == Frequency::yearly && !rule.byWeekNo.empty())
        ordinalScope_ = 0;
    for (const WeekdayNum& w : byDay_) {
        hasOrdinals_ = hasOrdinals_ || w.ordinal != 0;
        weekdayMask_ |= 1u << w.weekday;
    }
    for (int wd = 0; wd < 7; ++wd) {
        int step = 1;
        while (step < 7 && !(weekdayMask_ & (1u << ((wd + step) % 7))))
            ++step;
        daysToListedWeekday_[wd] = static_cast<std::uint8_t>(step);
    }

    const std::int64_t startTime = dtstart - startDay_ * secondsPerDay;
    hours_ = sortedOr(rule.byHour, static_cast<int>(startTime / 3600));
    minutes_ = sortedOr(rule.byMinute, static_cast<int>(startTime / 60 % 60));
    seconds_ = sortedOr(rule.bySecond, static_cast<int>(startTime % 60));

    const bool fewerParts = rule.bySetPos.empty() && byMonth_.empty() && rule.byYearDay.empty() &&
                            rule.byWeekNo.empty() && hours_.size() == 1 && minutes_.size() == 1 && seconds_.size() == 1;
    if (fewerParts) {
        if (rule.frequency == Frequency::daily || rule.frequency == Frequency::weekly)
            direct_ = byMonthDay_.empty();
        else if (rule.frequency == Frequency::monthly)
            direct_ = byDay_.empty() && !byMonthDay_.empty();
    }
    timeOfDay_ = hours_.front() * 3600LL + minutes_.front() * 60LL + seconds_.front();

    // The period numbering: period p covers [periodStart(p), periodStart(p + 1)).
    y0_ = y;
    month0_ = y * 12LL + (m - 1);
    week0_ = startDay_ - (weekdayOfDays(startDay_) - rule.weekStart + 7) % 7;
    unit_ = rule.frequency == Frequency::hourly ? 3600 : rule.frequency == Frequency::minutely ? 60 : 1;
    base0_ = floorDiv(dtstart, unit_) * unit_;
}

bool RuleExpansion::accepts(const Day& day) const
{
    if (!byDay_.empty() && !(weekdayMask_ & (1u << day.wd)))
        return false;
    if (!byMonth_.empty() && !contains(byMonth_, day.m))
        return false;
    if (!byMonthDay_.empty() && !contains(byMonthDay_, day.d) && !contains(byMonthDay_, day.d - day.dim - 1))
        return false;
    if (!rule_.byYearDay.empty() && !contains(rule_.byYearDay, day.doy) &&
        !contains(rule_.byYearDay, day.doy - day.diy - 1))
        return false;
    if (!rule_.byWeekNo.empty() && !weekMatches(day.day, day.y))
        return false;
    if (hasOrdinals_ && ordinalScope_ != 0) {
        bool any = false;
        for (const WeekdayNum& w : byDay_) {
            if (w.weekday != day.wd)
                continue;
            if (w.ordinal == 0)
                any = true;
            else if (ordinalScope_ == 1)
                any = w.ordinal == (day.d - 1) / 7 + 1 || w.ordinal == -((day.dim - day.d) / 7 + 1);
            else
                any = w.ordinal == (day.doy - 1) / 7 + 1 || w.ordinal == -((day.diy - day.doy) / 7 + 1);
            if (any)
                break;
        }
        if (!any)
            return false;
    }
    return true;
}

int RuleExpansion::daysToNextCandidate(const Day& day) const
{
    // Only a day of the month the rule names, or one of its weekdays, can
    // be accepted; the days between are passed over. A day of the year it
    // names bounds the step too: each gives the nearest day that could be
    // one, and the farthest of those is the next worth looking at.
    int step = 1;
    if (!byMonthDay_.empty()) {
        int next = day.dim + 1;
        for (int v : byMonthDay_) {
            int d = v > 0 ? v : day.dim + v + 1;
            if (d > day.d && d < next)
                next = d;
        }
        step = next - day.d;
    } else if (weekdayMask_) {
        step = daysToListedWeekday_[day.wd];
    }
    if (!rule_.byYearDay.empty()) {
        int next = day.diy + 1;  // the first day of the next year
        for (int v : rule_.byYearDay) {
            int d = v > 0 ? v : day.diy + v + 1;
            if (d > day.doy && d < next)
                next = d;
        }
        step = std::max(step, next - day.doy);
    }
    return step;
}

bool RuleExpansion::weekMatches(std::int64_t day, int year) const
{
    // The starts of week one around `year`, worked out once per year.
    if (weekYear_ != year) {
        for (int k = 0; k < 4; ++k)
            weekOneStarts_[k] = weekOneStart(year - 1 + k, rule_.weekStart);
        weekYear_ = year;
    }
    std::int64_t prevStart = weekOneStarts_[0], start = weekOneStarts_[1], nextStart = weekOneStarts_[2];
    int number, weeks;
    if (day < start) {
        number = static_cast<int>((day - prevStart) / 7) + 1;
        weeks = static_cast<int>((start - prevStart) / 7);
    } else if (day >= nextStart) {
        number = 1;
        weeks = static_cast<int>((weekOneStarts_[3] - nextStart) / 7);
    } else {
        number = static_cast<int>((day - start) / 7) + 1;
        weeks = static_cast<int>((nextStart - start) / 7);
    }
    return contains(rule_.byWeekNo, number) || contains(rule_.byWeekNo, number - weeks - 1);
}

bool expandRule(const RecurrenceRule& rule, std::int64_t dtstart, std::int64_t from, std::int64_t to,
                std::vector<std::int64_t>& out, std::size_t limit)
{
    if (to < from)
        return true;
    return RuleExpansion(rule, dtstart).expand(from, to, out, limit);
}

// The instances of one expansion as the period walk finds them, in
// ascending order: DTSTART first, then each candidate from DTSTART on, until
// the end of the window (or UNTIL), COUNT, the limit or the search bound
// stops them. With BYSETPOS a period's candidates are gathered first and
// picked from.
struct RuleExpansion::Instances {
    std::int64_t dtstart;
    std::int64_t from, lastAllowed;
    std::int64_t windowFirstDay, windowEndDay;  // the days of [from, lastAllowed]
    int count;                                  // COUNT, 0 for none
    bool picking;
    std::vector<std::int64_t>& out;
    std::size_t limit;
    std::size_t appended = 0;
    std::int64_t produced = 0;
    bool dtstartTaken = false;
    bool cut = false;                        // the limit or the search bound stopped the walk
    std::int64_t idleSteps = 0;              // periods looked at since the last instance
    std::vector<std::int64_t> candidates{};  // a period's accepted days, or its times below a day
    std::vector<std::int64_t> picked{};      // indices into the candidates

    // Counts an instance and keeps it when it lies in [from, last]; false
    // when no more are wanted.
    bool emit(std::int64_t t, std::int64_t last)
    {
        if (count > 0 && produced >= count)
            return false;
        ++produced;
        idleSteps = 0;
        if (t >= from && t <= last) {
            if (appended == limit) {
                cut = true;
                return false;
            }
            out.push_back(t);
            ++appended;
        }
        return true;
    }
    // One more period looked at; false once the search has gone on too
    // long without an instance.
    bool step()
    {
        if (++idleSteps <= mostIdleSteps)
            return true;
        cut = true;
        return false;
    }
    // A candidate of the rule, in ascending order; false to stop.
    bool take(std::int64_t t)
    {
        if (t < dtstart || (dtstartTaken && t == dtstart))
            return true;
        if (t > lastAllowed)
            return false;
        return emit(t, lastAllowed);
    }
    // A candidate of the period being filled.
    bool offer(std::int64_t t)
    {
        if (!picking)
            return take(t);
        candidates.push_back(t);
        return true;
    }
};

bool RuleExpansion::expand(std::int64_t from, std::int64_t to, std::vector<std::int64_t>& out, std::size_t limit) const
{
    if (to < from)
        return true;
    const std::int64_t lastAllowed = rule_.hasUntil ? std::min(rule_.until, to) : to;
    Instances found{
        dtstart_, from, lastAllowed, dayOf(from), dayOf(lastAllowed) + 1, rule_.count, !rule_.bySetPos.empty(),
        out,      limit};
    const bool counted = rule_.count > 0;

    // DTSTART is always the first instance, wherever UNTIL lies; the rule's
    // own instances follow.
    if (dtstart_ <= to || counted) {
        if (!found.emit(dtstart_, to))
            return !found.cut;
        found.dtstartTaken = true;
    }

    // Without COUNT the walk starts at the period of the window, not at the
    // first one.
    std::int64_t period = 0;
    if (!counted) {
        const std::int64_t wanted = periodOf(from);
        if (wanted > 0)
            period = wanted / rule_.interval * rule_.interval;
    }
    std::optional<Day> walk;
    while (found.step()) {
        std::int64_t firstDay, dayCount;
        if (!periodDays(period, firstDay, dayCount))
            break;
        std::int64_t next = period + rule_.interval;
        if (dayCount == 0) {
            const std::int64_t periodStart = base0_ + period * unit_;
            if (periodStart > lastAllowed)
                break;
            std::int64_t resume;
            if (!offerTimesOfPeriod(periodStart, found, resume))
                break;
            if (resume > periodStart)
                next = std::max(next, periodFrom(resume));
        } else {
            if (firstDay * secondsPerDay > lastAllowed)
                break;
            std::int64_t endDay = firstDay + dayCount;
            if (direct_) {
                if (!takeListedDays(firstDay, endDay, found))
                    break;
                period = next;
                continue;
            }
            const std::int64_t periodEnd = endDay;
            // Without BYSETPOS and COUNT a day's instances do not depend on
            // the rest of the period, so only the days of the window are read.
            if (!counted && !found.picking) {
                firstDay = std::max(firstDay, found.windowFirstDay);
                endDay = std::min(endDay, found.windowEndDay);
            }
            if (firstDay < endDay && !offerDays(firstDay, endDay, walk, found))
                break;
            // The walk passed over days that cannot be instances: the
            // periods that hold only such days are not looked at.
            if (walk && walk->day > periodEnd)
                next = std::max(next, periodFrom(walk->day * secondsPerDay));
        }
        if (found.picking && !takePicked(found))
            break;
        period = next;
    }
    return !found.cut;
}

std::int64_t RuleExpansion::periodOf(std::int64_t t) const
{
    const std::int64_t day = dayOf(t);
    switch (rule_.frequency) {
    case Frequency::yearly: return civilFromDays(day).year - y0_;
    case Frequency::monthly: return monthNumber(day) - month0_;
    case Frequency::weekly: return floorDiv(day - week0_, 7);
    case Frequency::daily: return day - startDay_;
    default: return floorDiv(t - base0_, unit_);
    }
}

std::int64_t RuleExpansion::periodFrom(std::int64_t t) const
{
    // A period shorter than a day starts at `t` or after it; a longer one
    // may hold `t`.
    const std::int64_t period = rule_.frequency < Frequency::daily ? ceilDiv(t - base0_, unit_) : periodOf(t);
    return ceilDiv(period, rule_.interval) * rule_.interval;
}

bool RuleExpansion::periodDays(std::int64_t period, std::int64_t& firstDay, std::int64_t& dayCount) const
{
    switch (rule_.frequency) {
    case Frequency::yearly: {
        const std::int64_t y = y0_ + period;
        if (y > 9999)
            return false;
        firstDay = daysFromCivil(static_cast<int>(y), 1, 1);
        dayCount = isLeapYear(static_cast<int>(y)) ? 366 : 365;
        return true;
    }
    case Frequency::monthly: {
        const std::int64_t mn = month0_ + period;
        const int y = static_cast<int>(floorDiv(mn, 12)), m = static_cast<int>(mn - floorDiv(mn, 12) * 12) + 1;
        if (y > 9999)
            return false;
        firstDay = daysFromCivil(y, m, 1);
        dayCount = daysInMonth(y, m);
        return true;
    }
    case Frequency::weekly:
        firstDay = week0_ + 7 * period;
        dayCount = 7;
        return true;
    case Frequency::daily:
        firstDay = startDay_ + period;
        dayCount = 1;
        return true;
    default:
        firstDay = dayOf(base0_ + period * unit_);
        dayCount = 0;
        return true;
    }
}

bool RuleExpansion::takeListedDays(std::int64_t firstDay, std::int64_t endDay, Instances& found) const
{
    // A counted rule counts its instances before the window too.
    const std::int64_t from = rule_.count > 0 ? firstDay : std::max(firstDay, found.windowFirstDay);
    const std::int64_t to = std::min(endDay, found.windowEndDay);
    if (rule_.frequency == Frequency::monthly) {
        // The month's days the rule names, each once, in order.
        const int dim = static_cast<int>(endDay - firstDay);
        bool named[32] = {};
        for (int v : byMonthDay_) {
            const int d = v > 0 ? v : dim + v + 1;
            if (d >= 1 && d <= dim)
                named[d] = true;
        }
        for (std::int64_t day = from; day < to; ++day)
            if (named[day - firstDay + 1] && !found.take(day * secondsPerDay + timeOfDay_))
                return false;
        return true;
    }
    // Daily or weekly: each day kept when its weekday is one the rule names
    // (or the rule names none).
    int wd = weekdayOfDays(from);
    for (std::int64_t day = from; day < to; ++day, wd = wd == 6 ? 0 : wd + 1) {
        if (weekdayMask_ && !(weekdayMask_ & (1u << wd)))
            continue;
        if (!found.take(day * secondsPerDay + timeOfDay_))
            return false;
    }
    return true;
}

bool RuleExpansion::offerDays(std::int64_t firstDay, std::int64_t endDay, std::optional<Day>& walk,
                              Instances& found) const
{
    // The walk goes on from where the last period's stopped, rather than
    // working the date out afresh: the days it passed over could not be
    // instances in any period. When it stopped beyond this period's first
    // day, the days before are such days.
    if (!walk || firstDay - walk->day > 31)
        walk.emplace(firstDay);
    else if (walk->day < firstDay)
        walk->advance(static_cast<int>(firstDay - walk->day));
    for (Day& day = *walk; day.day < endDay;) {
        if (!byMonth_.empty() && !contains(byMonth_, day.m)) {
            day.toNextMonth();
            continue;
        }
        if (accepts(day)) {
            // A period gathered for BYSETPOS keeps the day; its times are
            // the same as every other day's.
            if (found.picking)
                found.candidates.push_back(day.day);
            else if (!offerTimesOfDay(day.day, found))
                return false;
        }
        day.advance(daysToNextCandidate(day));
    }
    return true;
}

bool RuleExpansion::offerTimesOfDay(std::int64_t day, Instances& found) const
{
    for (int h : hours_)
        for (int mi : minutes_)
            for (int s : seconds_)
                if (!found.offer(day * secondsPerDay + h * 3600 + mi * 60 + s))
                    return false;
    return true;
}

bool RuleExpansion::offerTimesOfPeriod(std::int64_t periodStart, Instances& found, std::int64_t& resume) const
{
    // The period is one hour, minute or second; the parts below the
    // frequency fill it, the parts above limit it. A period they leave out
    // says where the next one they allow could begin: the next month the
    // rule names, the next day it could accept, the next hour or minute it
    // lists.
    resume = 0;
    Day day(dayOf(periodStart));
    const std::int64_t dayStart = day.day * secondsPerDay;
    if (!accepts(day)) {
        const bool monthLeftOut = !byMonth_.empty() && !contains(byMonth_, day.m);
        resume = (day.day + (monthLeftOut ? day.dim - day.d + 1 : daysToNextCandidate(day))) * secondsPerDay;
        return true;
    }
    const std::int64_t tod = periodStart - dayStart;
    const int h = static_cast<int>(tod / 3600), mi = static_cast<int>(tod / 60 % 60), s = static_cast<int>(tod % 60);
    if (!rule_.byHour.empty() && !contains(hours_, h)) {
        const int nextHour = nextListed(hours_, h);
        resume = nextHour < 0 ? dayStart + secondsPerDay : dayStart + nextHour * 3600;
        return true;
    }
    if (rule_.frequency != Frequency::hourly && !rule_.byMinute.empty() && !contains(minutes_, mi)) {
        const int nextMinute = nextListed(minutes_, mi);
        const std::int64_t hourStart = dayStart + h * 3600;
        resume = nextMinute < 0 ? hourStart + 3600 : hourStart + nextMinute * 60;
        return true;
    }
    if (rule_.frequency == Frequency::secondly && !rule_.bySecond.empty() && !contains(seconds_, s)) {
        const int nextSecond = nextListed(seconds_, s);
        const std::int64_t minuteStart = periodStart - s;
        resume = nextSecond < 0 ? minuteStart + 60 : minuteStart + nextSecond;
        return true;
    }
    if (rule_.frequency == Frequency::hourly) {
        for (int m : minutes_)
            for (int sec : seconds_)
                if (!found.offer(periodStart + m * 60 + sec))
                    return false;
        return true;
    }
    if (rule_.frequency == Frequency::minutely) {
        for (int sec : seconds_)
            if (!found.offer(periodStart + sec))
                return false;
        return true;
    }
    return found.offer(periodStart);
}

std::int64_t RuleExpansion::timeOfDayAt(std::int64_t index) const
{
    const std::int64_t m = static_cast<std::int64_t>(minutes_.size()), s = static_cast<std::int64_t>(seconds_.size());
    return hours_[static_cast<size_t>(index / (m * s))] * 3600LL + minutes_[static_cast<size_t>(index / s % m)] * 60LL +
           seconds_[static_cast<size_t>(index % s)];
}

bool RuleExpansion::takePicked(Instances& found) const
{
    std::vector<std::int64_t>& candidates = found.candidates;
    if (candidates.empty())
        return true;
    const bool ofDays = rule_.frequency >= Frequency::daily;
    const std::int64_t timesADay =
        ofDays ? static_cast<std::int64_t>(hours_.size() * minutes_.size() * seconds_.size()) : 1;
    const std::int64_t n = static_cast<std::int64_t>(candidates.size()) * timesADay;
    // Only the positions within the period's candidates pick one; the
    // lists are sorted, so the rest are never looked at.
    std::vector<std::int64_t>& picked = found.picked;
    picked.clear();
    for (int pos : positionsFromStart_) {
        if (pos > n)
            break;
        picked.push_back(pos - 1);
    }
    for (int pos : positionsFromEnd_) {
        if (pos > n)
            break;
        picked.push_back(n - pos);
    }
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    bool more = true;
    for (std::int64_t index : picked) {
        const std::int64_t t =
            ofDays ? candidates[static_cast<size_t>(index / timesADay)] * secondsPerDay + timeOfDayAt(index % timesADay)
                   : candidates[static_cast<size_t>(index)];
        if (!found.take(t)) {
            more = false;
            break;
        }
    }
    candidates.clear();
    return more;
}

}  // namespace pim
