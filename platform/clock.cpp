/*
 * Gives the local time from the system clock, or a fixed instant while fixLocalNow has set one.
 */
#include "platform/clock.h"

#include <windows.h>

#include <optional>

namespace {
std::optional<SYSTEMTIME> fixedNow;
}

SYSTEMTIME localNow()
{
    if (fixedNow)
        return *fixedNow;
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}

void fixLocalNow(const SYSTEMTIME* instant)
{
    if (instant)
        fixedNow = *instant;
    else
        fixedNow.reset();
}
