// The instances of a calendar text in a span of local time, for the
// companion's listing of a file's occurrences.
#pragma once

#include "platform/pim/local_zone.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pim {

struct OccurrenceLine {
    std::int64_t start = 0, end = 0;  // local wall seconds; midnight for an all-day event
    std::string uid;
    std::string summary;
    bool allDay = false;
};

// Every instance (single events, occurrences, overrides) whose start lies in
// [from, to), ascending by start, file order breaking ties. False when the
// text is not iCalendar. `complete`, when given, says whether the listing
// holds every instance, or a series had more than the store hands out
// (mostInstancesOfASeries) and was cut.
bool listOccurrences(std::string_view calendarText, std::int64_t from, std::int64_t to,
                     std::shared_ptr<const TimeZone> zone, std::vector<OccurrenceLine>& out, bool* complete = nullptr);

// "start<TAB>end<TAB>UID<TAB>SUMMARY": times as YYYYMMDDTHHMMSS, all-day
// values as YYYYMMDD; tabs and line breaks inside the texts become blanks.
std::string formatOccurrenceLine(const OccurrenceLine& line);

}  // namespace pim
