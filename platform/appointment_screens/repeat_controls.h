// The editor's 繰り返し page: how often the appointment recurs, on which
// days, and until when, as controls that show a recurrence choice and give
// back the one the person made. Only the rows the chosen kind needs are
// shown.
#pragma once

#include "platform/appointment_screens/page_layout.h"
#include "platform/pim/appointment_form.h"

#include <windows.h>

#include <cstdint>
#include <vector>

struct RepeatControls {
    HWND kind = nullptr;
    HWND interval = nullptr, intervalSpin = nullptr, intervalUnit = nullptr;
    HWND weekdays[7] = {};
    HWND monthDay = nullptr, weekOfMonth = nullptr, weekdayOfMonth = nullptr, yearMonth = nullptr, yearDay = nullptr;
    HWND endNever = nullptr, endOnDate = nullptr, untilDate = nullptr, endAfter = nullptr;
    HWND count = nullptr, countSpin = nullptr, countUnit = nullptr;
    HWND note = nullptr;  // why the recurrence cannot be changed here, when it cannot
    // The recurrence shown: the series' rule of one occurrence is shown, not
    // changed; a rule the form cannot show is kept as it is unless another
    // kind is chosen.
    pim::RepeatChoice shown;
    bool locked = false;
    // The page's rows, for the layout: which are shown follows the kind.
    std::vector<LayoutRow> rows;
};

// Makes the page's controls (in the dialog's tab order) and shows `form`'s
// recurrence.
void makeRepeatControls(HWND dialog, RepeatControls& c, const pim::AppointmentForm& form);

// The kind chosen changed: the days take the defaults of a recurrence of
// that kind from `start`.
void onRepeatKindChosen(RepeatControls& c, std::int64_t start);

// The start moved: the days follow it where they said no more than the
// start did (pim::followStart).
void onRepeatStartMoved(RepeatControls& c, std::int64_t oldStart, std::int64_t newStart);

// An end radio button was pressed: the date or the count it goes with is
// enabled.
void onRepeatEndChosen(RepeatControls& c);

// The choice the controls show.
pim::RepeatChoice chosenRepeat(const RepeatControls& c);

// What is wrong with the choice for an appointment starting on `startDay`:
// false with a message and the control to go to, true when nothing is.
bool checkRepeat(const RepeatControls& c, std::int64_t startDay, const wchar_t*& message, HWND& culprit);
