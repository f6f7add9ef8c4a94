// The machine's zone on a native (non-Windows) build for quick model checks:
// the C library's view of TZ.
#include "platform/pim/local_zone.h"

#include <ctime>

namespace pim {

namespace {

class PosixZone final : public TimeZone {
public:
    std::int64_t offsetAtUtc(std::int64_t utc) const override
    {
        std::time_t t = static_cast<std::time_t>(utc);
        std::tm local{};
        if (!localtime_r(&t, &local))
            return 0;
        return local.tm_gmtoff;
    }
};

}  // namespace

std::shared_ptr<const TimeZone> machineTimeZone()
{
    return std::make_shared<PosixZone>();
}

}  // namespace pim
