/*
 * Fills a SYSTEMTIME with the local time in one call.
 */
#include "base/clock.h"

#include <windows.h>

SYSTEMTIME systemLocalNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}
