/*
 * Prints the failed condition to stderr, then aborts.
 */
#include "base/check.h"

#include <cstdio>
#include <cstdlib>

void invariantBroken(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: an invariant does not hold: %s\n", file, line, condition);
    // abort() need not flush streams.
    std::fflush(stderr);
    std::abort();
}
