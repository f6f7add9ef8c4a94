// Recurrence rules (RRULE) and their expansion. A rule is expanded in the
// clock of its event's DTSTART ("wall" seconds of that zone, UTC seconds for
// a UTC start, days times 86400 for a date), period by period: the period of
// the rule's frequency is filled with the days and times its BYxxx parts
// allow, then BYSETPOS picks from them. A window far from DTSTART is reached
// by arithmetic on the period number, not by walking from DTSTART, unless the
// rule counts its instances (COUNT), which needs every instance from the
// first.
//
// Whatever a rule says, one expansion is bounded: it hands out at most the
// limit it is given, a walk that has looked at a million periods without
// finding an instance gives up (a period of days looks at no more
// days than it has), and a walk shorter than a day passes over the months,
// days, hours and minutes its filters leave out instead of visiting each of
// their periods.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pim {

enum class Frequency { secondly, minutely, hourly, daily, weekly, monthly, yearly };

struct WeekdayNum {
    int ordinal = 0;  // 0: every such weekday of the period; -1 the last, 2 the second...
    int weekday = 0;  // 0 = Sunday ... 6 = Saturday
};

struct RecurrenceRule {
    Frequency frequency = Frequency::daily;
    int interval = 1;
    int count = 0;  // 0: not limited by a count
    bool hasUntil = false;
    bool untilIsDate = false;
    bool untilIsUtc = false;
    std::int64_t untilValue = 0;  // as written: days for a date, else wall or UTC seconds
    std::int64_t until = 0;       // the last allowed start in the expansion's clock, set by the caller
    std::vector<int> bySecond, byMinute, byHour;
    std::vector<WeekdayNum> byDay;
    std::vector<int> byMonthDay, byYearDay, byWeekNo, byMonth, bySetPos;
    int weekStart = 1;  // Monday unless WKST says otherwise
};

// False for a rule this program cannot read (no FREQ, a value out of range).
bool parseRecurrenceRule(std::string_view text, RecurrenceRule& rule);

// Appends the starts of the rule's instances that lie in [from, to], in
// ascending order. `dtstart` is the series' first start; it is an instance
// even when the rule would not produce it, and even when UNTIL lies before
// it. At most `limit` instances are appended. False when the expansion was
// cut short: the window held more than `limit` instances, or the walk gave
// up its search; true when every instance of the window was appended.
bool expandRule(const RecurrenceRule& rule, std::int64_t dtstart, std::int64_t from, std::int64_t to,
                std::vector<std::int64_t>& out, std::size_t limit = 1000000);

// A rule made ready for expansion once (its filters, the times of its days,
// its period numbering), for a series whose windows are expanded again and
// again: each expansion then allocates nothing beyond what it appends,
// unless the rule has BYSETPOS. The same instances as expandRule.
class RuleExpansion {
public:
    RuleExpansion() = default;
    RuleExpansion(const RecurrenceRule& rule, std::int64_t dtstart);
    bool expand(std::int64_t from, std::int64_t to, std::vector<std::int64_t>& out, std::size_t limit = 1000000) const;

private:
    struct Day;
    struct Instances;
    // The period walk: the number of the period a time lies in, and the
    // days of a period (false beyond the year 9999; no days for one shorter
    // than a day).
    std::int64_t periodOf(std::int64_t t) const;
    bool periodDays(std::int64_t period, std::int64_t& firstDay, std::int64_t& dayCount) const;
    // The first period of the rule (a multiple of INTERVAL) that ends after
    // `t`, for a walk that knows no instance lies before `t`.
    std::int64_t periodFrom(std::int64_t t) const;
    // A direct rule's instances in the days [firstDay, endDay) of a period,
    // read off without looking at days that cannot be ones.
    bool takeListedDays(std::int64_t firstDay, std::int64_t endDay, Instances& found) const;
    // The candidates of the days [firstDay, endDay) that pass the filters,
    // with `walk` carried from one period to the next.
    bool offerDays(std::int64_t firstDay, std::int64_t endDay, std::optional<Day>& walk, Instances& found) const;
    // The times of an accepted day, and of a period shorter than a day.
    bool offerTimesOfDay(std::int64_t day, Instances& found) const;
    // For a period its filters leave out, `resume` is the first time at
    // which a later period could be one (0 when the next may be).
    bool offerTimesOfPeriod(std::int64_t periodStart, Instances& found, std::int64_t& resume) const;
    // BYSETPOS: the picked candidates of the period just filled. A period
    // of days gathers the accepted days only; its candidates are each of
    // them at each time of the day, counted out rather than listed.
    bool takePicked(Instances& found) const;
    std::int64_t timeOfDayAt(std::int64_t index) const;
    bool accepts(const Day& day) const;
    int daysToNextCandidate(const Day& day) const;
    bool weekMatches(std::int64_t day, int year) const;

    RecurrenceRule rule_;
    std::int64_t dtstart_ = 0;
    std::int64_t startDay_ = 0;
    // The filters with the rule's defaults filled in: a rule that names no
    // day takes the day of its first start.
    std::vector<int> byMonth_, byMonthDay_;
    std::vector<WeekdayNum> byDay_;
    unsigned weekdayMask_ = 0;                  // bit w: weekday w is listed in byDay_
    std::uint8_t daysToListedWeekday_[7] = {};  // from each weekday to the next listed one, 1 to 7
    int ordinalScope_ = 0;                      // BYDAY ordinals count within 0: nothing, 1: the month, 2: the year
    bool hasOrdinals_ = false;
    // A daily or weekly rule limited by weekdays at most, or a monthly one
    // by days of the month only, with one time of day and no BYSETPOS: its
    // instances are counted out directly, period by period (with COUNT,
    // from the first period on).
    bool direct_ = false;
    std::int64_t timeOfDay_ = 0;  // of every instance, for a direct rule
    // The times of an instance's day, sorted, each at least one.
    std::vector<int> hours_, minutes_, seconds_;
    // BYSETPOS sorted, each value once: the positions from the start (1 for
    // the first) and from the end (1 for the last).
    std::vector<int> positionsFromStart_, positionsFromEnd_;
    // The period numbering.
    int y0_ = 0;
    std::int64_t month0_ = 0, week0_ = 0, unit_ = 1, base0_ = 0;
    // The starts of week one of the years around the last one asked about
    // (for BYWEEKNO): a cache, kept without a lock like the store's others.
    mutable int weekYear_ = -1000000;
    mutable std::int64_t weekOneStarts_[4] = {};
};

}  // namespace pim
