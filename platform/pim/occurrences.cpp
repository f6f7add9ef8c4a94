/*
 * Parses a calendar text, queries an index built over it for a span of time, and turns the
 * instances found into records that can be written as tab-separated lines.
 */
#include "platform/pim/occurrences.h"

#include "platform/pim/calendar_file.h"
#include "platform/pim/calendar_index.h"
#include "platform/pim/ics_time.h"

namespace pim {

bool listOccurrences(std::string_view calendarText, std::int64_t from, std::int64_t to,
                     std::shared_ptr<const TimeZone> zone, std::vector<OccurrenceLine>& out, bool* complete)
{
    out.clear();
    // Set before parsing, so after a failed parse `complete` still reads true and only the return
    // value tells.
    if (complete)
        *complete = true;
    IcsComponent root;
    if (parseCalendarText(calendarText, root) != IcsParseResult::ok)
        return false;
    CalendarIndex index(root, zone ? std::move(zone) : machineTimeZone());
    std::vector<Instance> instances;
    bool all = true;
    // The span is half-open, so its last second is `to - 1`; an empty or reversed span succeeds
    // with no lines.
    if (to > from)
        all = index.query(from, to - 1, instances);
    if (complete)
        *complete = all;
    for (const Instance& in : instances) {
        // Goes by start alone: an event already running at `from` is left out.
        if (in.start < from || in.start >= to)
            continue;
        const EventRecord& e = index.events()[in.event];
        out.push_back({in.start, in.end, e.uid, summaryOf(*e.component), e.allDay});
    }
    return true;
}

// Keeps the four columns on one line; a CR LF pair becomes two blanks.
static std::string flat(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

std::string formatOccurrenceLine(const OccurrenceLine& line)
{
    auto when = [&](std::int64_t t) { return line.allDay ? formatIcsDate(dayOf(t)) : formatIcsDateTime(t, false); };
    return when(line.start) + "\t" + when(line.end) + "\t" + flat(line.uid) + "\t" + flat(line.summary);
}

}  // namespace pim
