// What the store knows about a calendar's events, worked out once when the
// file is read: every VEVENT's times in the machine's local time, its texts,
// its recurrence, and an index that answers "what touches this window" by
// looking only at the events near it: single events sorted by start (long
// ones apart), series with the span they can reach, a counted series'
// instances expanded once (up to the cap), and the instances of the series in a calendar
// quarter, worked out the first time a window reaches that quarter and kept,
// so that the months of a quarter, a month shown again or the days of a week
// within it cost no expansion.
#pragma once

#include "platform/pim/calendar_file.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/local_zone.h"
#include "platform/pim/recurrence.h"
#include "platform/pim/time_context.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pim {

// The most instances one series gives: in one query, and in all for a
// series that counts its instances (COUNT). A rule may ask for billions;
// the store hands out this many and says that it cut the rest.
constexpr std::size_t mostInstancesOfASeries = 50000;

// A series' recurrence, kept apart from its record: most events have none.
// An event may have more than one RRULE (older calendars allowed it): its
// instances are those of every rule, each start once.
struct Recurrence {
    std::vector<RecurrenceRule> rules;      // as read, UNTIL in the frame; emptied once made ready
    bool hasRules = false;                  // it had rules (else only RDATEs)
    std::vector<RuleExpansion> expansions;  // the rules without COUNT, made ready
    std::vector<std::int64_t> rdates;       // in the frame
    std::vector<std::int64_t> exdates;      // in the frame, sorted
    std::vector<std::int64_t> exdateDays;   // EXDATEs given as dates, sorted
    std::vector<std::int64_t> counted;      // every start of the rules with COUNT, frame, sorted
    bool countedCut = false;                // the counted starts stop short of COUNT
    std::int64_t longestPeriod = 0;         // seconds of the longest INTERVAL of a rule
    bool fewADay = false;                   // a few instances a day at most, on days apart
};

// Where a record's text lies among the index's wide texts.
struct TextSpan {
    std::uint32_t at = 0, size = 0;
};

struct EventRecord {
    std::uint32_t order = 0;                  // place among the file's VEVENTs
    const IcsComponent* component = nullptr;  // valid while the tree it was built from is unchanged
    std::string uid;
    std::string key;  // the store's identity of the item (UID, made unique)
    // The texts as the program reads them, made wide once, kept by the
    // index (CalendarIndex::text).
    TextSpan subject, location, categories, body;
    bool valid = false;  // false: malformed, kept in the file, never shown
    bool allDay = false;
    bool isOverride = false;  // a RECURRENCE-ID event of a series
    bool isSeries = false;    // RRULE or RDATE
    TimeContext::Frame frame;
    std::int64_t start = 0;  // DTSTART in its frame
    IcsDuration duration;    // from DTEND or DURATION, in the frame
    std::int64_t startLocal = 0, endLocal = 0;
    std::int64_t recurrenceKey = 0;  // an override's RECURRENCE-ID, local
    std::uint32_t seriesOf = 0;      // an override's series
    // A series' recurrence: present for every series (RRULE or RDATE).
    bool hasRule = false;
    std::unique_ptr<Recurrence> recurrence;
    std::vector<std::uint32_t> overrides;      // events that replace one of its instances
    std::int64_t spanFirst = 0, spanLast = 0;  // local reach of all its instances
};

// One item of a query: an event or one instance of a series.
struct Instance {
    std::int64_t start = 0, end = 0;  // local
    std::uint32_t event = 0;          // the record giving the item's texts
    std::uint32_t series = 0;         // the series record, for occurrences and overrides
    bool recurring = false;
    std::int64_t recurrenceKey = 0;  // the instance's original start, local
    std::uint32_t order = 0;
};

// The SUMMARY of an event as written (unescaped), from its component.
std::string summaryOf(const IcsComponent& event);

// An index is built once and then only read; what it works out on demand (a
// quarter's instances) it keeps in caches of its own, which, like the zones it
// asks, are meant for the one thread that uses the store.
class CalendarIndex {
public:
    CalendarIndex(const IcsComponent& root, std::shared_ptr<const TimeZone> machine);
    // Records hold views of each other's keys: an index stays where it was built.
    CalendarIndex(const CalendarIndex&) = delete;
    CalendarIndex& operator=(const CalendarIndex&) = delete;

    const std::vector<EventRecord>& events() const { return events_; }
    std::wstring_view text(TextSpan span) const { return std::wstring_view(texts_).substr(span.at, span.size); }
    const TimeContext& time() const { return time_; }

    // Items that start at or before `to` and end at or after `from`, in
    // ascending order of start, file order breaking ties. False when some
    // are missing: a series had more than mostInstancesOfASeries of them, or
    // its rule was given up after a long search that found nothing.
    bool query(std::int64_t from, std::int64_t to, std::vector<Instance>& out) const;
    // The instance of a series (or a single event) starting at `start`.
    bool findInstanceAt(std::uint32_t event, std::int64_t start, Instance& out) const;
    // The series or single event with this identity; -1 when gone.
    int findByKey(const std::string& key) const;
    // The instances of one series whose start lies in [from, to].
    void seriesInstances(std::uint32_t event, std::int64_t from, std::int64_t to, std::vector<Instance>& out) const;

private:
    // A kept short instance of a series: its event is its series, its
    // original start its start, which lies in its block.
    struct KeptInstance {
        std::uint32_t offset;  // seconds from the start of the block
        std::uint32_t length;
        std::uint32_t event;
    };
    struct BlockInstances {
        std::int64_t first = 0;               // the block's first second, local
        std::vector<KeptInstance> shortOnes;  // in query order; none longer than shortSpan
        std::vector<Instance> longOnes;       // in query order
        bool complete = true;                 // no series was cut short in the block
    };

    // Reading one VEVENT into its record, step by step: its properties
    // (the texts kept, the rules parsed), then, once its start reads, its
    // length, a series' dates and the bounds of its rules, and an
    // override's RECURRENCE-ID. A record that stops at a step stays invalid.
    struct EventFields;
    void readEvent(const IcsComponent& c, EventRecord& e, std::string& scratch);
    void readFields(const IcsComponent& c, EventRecord& e, EventFields& fields, std::string& scratch);
    bool readLength(EventRecord& e, const EventFields& fields) const;
    void readRecurrenceDates(const IcsComponent& c, EventRecord& e, const EventFields& fields) const;
    // A rule's UNTIL in the series' own clock.
    void placeUntils(EventRecord& e) const;
    bool readRecurrenceId(const IcsProperty& recurrenceId, EventRecord& e) const;
    // A time read in `frame` as the event's own frame reads it.
    std::int64_t inFrameOf(const EventRecord& e, const TimeContext::Frame& frame, std::int64_t value) const;
    // An escaped TEXT value (`escaped`) or a plain one, kept wide.
    TextSpan keepText(std::string_view utf8, bool escaped, std::string& scratch);
    void prepareSeries(EventRecord& e) const;
    std::int64_t endOf(const EventRecord& e, std::int64_t frameStart) const;
    std::int64_t utcOf(const TimeContext::Frame& frame, std::int64_t value) const;
    // A window's edge in a series' clock, on the safe side (`lower`: the
    // window's first instant).
    std::int64_t frameEdge(const TimeContext::Frame& frame, std::int64_t local, bool lower) const;
    // Appends at most `limit` instances of a series starting in [from, to];
    // false when there were more, or the search for them was given up.
    bool appendSeriesInstances(std::uint32_t event, std::int64_t from, std::int64_t to, std::vector<Instance>& out,
                               std::vector<std::int64_t>& starts, std::size_t limit = mostInstancesOfASeries) const;
    // Gives `take` the local start and end of each instance of a series
    // starting in [from, to], at most `limit`; false as appendSeriesInstances.
    template <typename Take>
    bool forEachSeriesInstance(std::uint32_t event, std::int64_t from, std::int64_t to,
                               std::vector<std::int64_t>& starts, std::size_t limit, Take&& take) const;
    // Appends the instances of series `i` that touch [from, to], in any
    // order; false as above.
    bool appendTouching(std::uint32_t i, std::int64_t from, std::int64_t to, std::vector<Instance>& out) const;
    // The kept series' instances starting in one block of months (a
    // quarter; blocks counted from year 0, the first from January).
    const BlockInstances& blockInstances(int block) const;
    static void keptInstance(std::int64_t blockStart, const KeptInstance& kept, Instance& in);

    TimeContext time_;
    std::vector<EventRecord> events_;
    std::wstring texts_;  // the records' texts, one after another
    struct Span {
        std::int64_t start, end;
        std::uint32_t event;
        bool isOverride;  // its record's, so that a query reads no record for the others
    };
    std::vector<Span> shortEvents_;  // sorted by start; none longer than shortSpan
    std::vector<Span> longEvents_;
    struct SeriesSpan {
        std::int64_t first, last;  // the record's spanFirst and spanLast
        std::int64_t period;       // its longest period, at most 400 days
        std::uint32_t event;
    };
    std::vector<SeriesSpan> keptSpans_;       // the series whose instances are kept by block
    std::vector<std::uint32_t> otherSeries_;  // the rest, expanded for each window
    struct CutSeries {
        std::int64_t lastKept;  // local start of the last instance kept
        std::uint32_t event;
    };
    std::vector<CutSeries> cutSeries_;                           // counted series whose starts were cut at the cap
    std::int64_t longestKept_ = 0;                               // the longest local length of a kept instance
    std::unordered_map<std::string_view, std::uint32_t> byKey_;  // views of the records' keys

    mutable std::map<int, BlockInstances> blocks_;
    mutable std::vector<std::int64_t> starts_;
    mutable std::vector<Instance> singles_, found_, rest_, filling_;
    mutable std::vector<std::uint32_t> candidates_;
    mutable std::vector<KeptInstance> keptFilling_, keptSorting_;
    // Per kept series: no instance of it starts after `after` and before
    // `next` (local); nothing known when both are 0.
    struct Gap {
        std::int64_t after, next;
    };
    mutable std::vector<Gap> gaps_;
};

}  // namespace pim
