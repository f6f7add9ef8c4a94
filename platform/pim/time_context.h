// The clocks a calendar's times are written in (a DATE, a floating time,
// UTC, or a named zone) and the conversions between each of them and the
// machine's local time, in which the store hands out every time.
//
// A TZID names the zone of the calendar's VTIMEZONE of that name; when the
// calendar describes no such zone, the store's built-in table of IANA and
// Windows zone names (zone_table.h) is asked; a name found nowhere is read
// as the machine's own time, like a floating time. Zone names are compared
// as text: the VTIMEZONE's TZID with its escapes undone ("Bangkok\, Hanoi"
// is "Bangkok, Hanoi"), a parameter's value without its quotes.
#pragma once

#include "platform/pim/calendar_file.h"
#include "platform/pim/local_zone.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace pim {

// How a DTSTART is written, and so in which clock its event recurs.
enum class TimeKind { date, floating, utc, zoned };

// The zone name a property's TZID parameter gives ("" without one). A value
// written unquoted with commas, which the parameter splits, is joined again.
std::string zoneNameOf(const IcsProperty& property);
// The name a VTIMEZONE gives itself: its TZID as text ("" without one).
std::string zoneNameOf(const IcsComponent& vtimezone);

// The zones a calendar's times can refer to, and the machine's zone in which
// everything is handed out.
class TimeContext {
public:
    TimeContext(std::shared_ptr<const TimeZone> machine, const IcsComponent& root);

    struct Frame {
        TimeKind kind = TimeKind::floating;
        const TimeZone* zone = nullptr;  // for `zoned`
    };
    // Reads a DATE or DATE-TIME property (its VALUE and TZID parameters):
    // its frame and its value in that frame's clock. Under VALUE=DATE a
    // date-time's date is taken.
    bool read(const IcsProperty& property, Frame& frame, std::int64_t& value) const;
    bool readValue(std::string_view text, const IcsProperty& property, Frame& frame, std::int64_t& value) const;
    std::int64_t toLocal(const Frame& frame, std::int64_t value) const;
    std::int64_t fromLocal(const Frame& frame, std::int64_t local) const;
    const TimeZone& machine() const { return *machine_; }
    std::shared_ptr<const TimeZone> machineShared() const { return machine_; }
    // Whether the calendar describes the zone of that name (as text, see
    // zoneNameOf) in a VTIMEZONE of its own; the built-in table does not count.
    bool hasZone(std::string_view name) const { return zones_.find(name) != zones_.end(); }
    // The zone a TZID names (the calendar's, else the built-in one), or null.
    const TimeZone* zoneNamed(std::string_view name) const;

private:
    const TimeZone* builtIn(std::string_view name) const;

    std::shared_ptr<const TimeZone> machine_;
    std::map<std::string, std::shared_ptr<const TimeZone>, std::less<>> zones_;
    // The built-in zones asked for so far, by name (null: not in the table)
    // and by the table's index, so that two names of one zone give one
    // zone. Filled as times are read, by the thread that uses the store.
    mutable std::map<std::string, const TimeZone*, std::less<>> builtInByName_;
    mutable std::map<std::size_t, std::shared_ptr<const TimeZone>> builtInByIndex_;
};

}  // namespace pim
