/*
 * Keeps an optional copied instant that, while set, replaces the machine's clock and does not
 * advance.
 */
#include "base/clock.h"

#include <optional>

namespace {
std::optional<SYSTEMTIME> fixedNow;
}

SYSTEMTIME localNow()
{
    return fixedNow ? *fixedNow : systemLocalNow();
}

void fixLocalNow(const SYSTEMTIME* instant)
{
    if (instant)
        fixedNow = *instant;
    else
        fixedNow.reset();
}
