// The appointment viewer: the subject, place, time, recurrence, categories
// and notes of one appointment, full screen, with 編集 and 閉じる.
#pragma once

#include "platform/pim/appointment_form.h"

#include <windows.h>

// Shows `form` over `owner` until the person closes it (close) or asks to
// change it (edit); failed when it could not be shown.
pim::ViewerAnswer runViewerDialog(HWND owner, const pim::AppointmentForm& form);
