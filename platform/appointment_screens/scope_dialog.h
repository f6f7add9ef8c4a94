// The small question asked before an occurrence of a series is changed:
// the whole series, this occurrence only, or nothing at all.
#pragma once

#include "platform/pim/appointment_form.h"

#include <windows.h>

// Asks over `owner`; `failed` when the question could not be shown.
pim::ScopeAnswer runScopeDialog(HWND owner);
