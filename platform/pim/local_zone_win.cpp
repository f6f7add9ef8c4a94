// The machine's zone on Windows, through the platform's own conversion with
// the zone currently set. The offset is asked once per quarter hour of UTC
// (zones change their offset on quarter-hour boundaries at the finest) and
// remembered, because a calendar converts the same days again and again.
#include "platform/pim/local_zone.h"

#include <windows.h>

#include <mutex>
#include <unordered_map>

#include "platform/pim/ics_time.h"

namespace pim {

namespace {

class WindowsZone final : public TimeZone {
public:
    std::int64_t offsetAtUtc(std::int64_t utc) const override
    {
        std::int64_t bucket = floorDiv(utc, 900);
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(bucket);
        if (it != cache_.end())
            return it->second;
        std::int64_t offset = ask(bucket * 900);
        if (cache_.size() > 200000)
            cache_.clear();
        cache_.emplace(bucket, offset);
        return offset;
    }

private:
    static std::int64_t ask(std::int64_t utc)
    {
        SYSTEMTIME universal = systemTimeFromSeconds(utc);
        SYSTEMTIME local;
        if (universal.wYear < 1601 || universal.wYear > 30827
            || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
            return 0;
        std::int64_t wall;
        if (!secondsFromSystemTime(local, wall))
            return 0;
        return wall - utc;
    }

    mutable std::mutex mutex_;
    mutable std::unordered_map<std::int64_t, std::int64_t> cache_;
};

}  // namespace

std::shared_ptr<const TimeZone> machineTimeZone()
{
    return std::make_shared<WindowsZone>();
}

}  // namespace pim
