// The appointment editor: full screen, in four pages behind tabs (予定: the
// subject, place and times; 繰り返し; 分類; メモ), with OK and キャンセル. OK
// refuses an end before the start, with a message, and stays open.
#pragma once

#include "platform/pim/appointment_form.h"

#include <windows.h>

// Lets the person change `form` over `owner`. On accepted `form` holds the
// changes and the categories added have joined the category database; on
// cancelled it is as it was. failed when the editor could not be shown.
pim::EditorAnswer runEditorDialog(HWND owner, pim::AppointmentForm& form, bool newAppointment);
