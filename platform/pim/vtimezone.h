// A zone described by a calendar's own VTIMEZONE: its STANDARD and DAYLIGHT
// observances, each with its onset, offsets and the rule (or dates) on which
// it begins again.
#pragma once

#include "platform/pim/calendar_file.h"
#include "platform/pim/local_zone.h"
#include "platform/pim/recurrence.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pim {

class CalendarTimeZone final : public TimeZone {
public:
    // Null when the component has no TZID or no usable observance.
    static std::shared_ptr<CalendarTimeZone> fromComponent(const IcsComponent& vtimezone);

    // The TZID as text, its escapes undone.
    const std::string& id() const { return id_; }
    std::int64_t offsetAtUtc(std::int64_t utc) const override;

private:
    struct Observance {
        std::int64_t onsetWall = 0;  // DTSTART, in the wall time of the offset before it
        std::int64_t offsetFrom = 0;
        std::int64_t offsetTo = 0;
        bool hasRule = false;
        RecurrenceRule rule;
        std::vector<std::int64_t> onsets;  // DTSTART and RDATEs, wall, when there is no open rule
    };
    struct Change {
        std::int64_t utc;
        std::int64_t offset;
    };
    const std::vector<Change>& changesOfYear(int year) const;
    std::int64_t offsetAtYearStart(int year) const;

    std::string id_;
    std::vector<Observance> observances_;
    std::int64_t offsetBeforeAll_ = 0;
    // Offsets change only a few times a year; the changes of a year are
    // worked out once and kept.
    mutable std::map<int, std::vector<Change>> changesByYear_;
    mutable std::map<int, std::int64_t> offsetAtYearStart_;
    int firstOnsetYear_ = 0;
    // The stretch of UTC time of the last answer, over which the offset is
    // the same; conversions ask about nearby instants again and again. Like
    // the caches above, kept without a lock for the thread that uses the store.
    mutable std::int64_t hitFrom_ = 1, hitTo_ = 0, hitOffset_ = 0;
};

}  // namespace pim
