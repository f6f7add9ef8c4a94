// The zones the store knows by name when a calendar names a zone without
// describing it in a VTIMEZONE: every zone and link of the IANA database
// ("America/New_York", "US/Pacific") and the Windows zone names Outlook
// writes ("Tokyo Standard Time"). The table is data generated at build time
// from the build machine's database (make_zone_table.py, from Debian's
// tzdata and unicode-cldr-core); rebuilding refreshes it.
//
// Each zone keeps its offset changes from 1970 on and, after the last of
// them, its POSIX rule (daylight saving on a weekday of a month, or none).
// Before 1970 a zone keeps the offset it had as 1970 began.
#pragma once

#include "platform/pim/local_zone.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace pim {

// The zone of a name of the table (ASCII letters of either case), or
// nothing. Names for the same offsets give the same index.
std::optional<std::size_t> builtInZoneIndex(std::string_view name);
// A new zone object for an index builtInZoneIndex gave (each object keeps
// its own caches, for the one thread that uses it).
std::shared_ptr<const TimeZone> builtInZoneAt(std::size_t index);
// Both in one: null for a name the table lacks.
std::shared_ptr<const TimeZone> builtInZone(std::string_view name);

// Every name of the table, in its order (for tests and diagnostics).
std::vector<std::string_view> builtInZoneNames();
// What the table was made from: "tzdata 2025b, CLDR windowsZones 2021a".
std::string_view builtInZoneSource();

}  // namespace pim
