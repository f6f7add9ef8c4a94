// The clocks a calendar's times are written in (a DATE, a floating time,
// UTC, or a zone the calendar describes in a VTIMEZONE) and the conversions
// between each of them and the machine's local time, in which the store
// hands out every time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pim/calendar_file.h"
#include "platform/pim/local_zone.h"

namespace pim {

// How a DTSTART is written, and so in which clock its event recurs.
enum class TimeKind { date, floating, utc, zoned };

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
    // its frame and its value in that frame's clock.
    bool read(const IcsProperty& property, Frame& frame, std::int64_t& value) const;
    bool readValue(std::string_view text, const IcsProperty& property, Frame& frame, std::int64_t& value) const;
    std::int64_t toLocal(const Frame& frame, std::int64_t value) const;
    std::int64_t fromLocal(const Frame& frame, std::int64_t local) const;
    const TimeZone& machine() const { return *machine_; }
    std::shared_ptr<const TimeZone> machineShared() const { return machine_; }
    bool hasZone(std::string_view tzid) const { return zones_.find(tzid) != zones_.end(); }

private:
    std::shared_ptr<const TimeZone> machine_;
    std::map<std::string, std::shared_ptr<const TimeZone>, std::less<>> zones_;
};

}  // namespace pim
