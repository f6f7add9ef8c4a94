// One appointment of the displayed month and its entries in the day cells.
#pragma once

#include "base/wintypes.h"

#include <cstdint>
#include <string>

struct Appointment {
    SYSTEMTIME start{};  // local time, as the store gives it
    SYSTEMTIME end{};
    std::wstring subject;
    COLORREF colour = 0;  // from the first category, or YoteiDefFg
    std::wstring categories;
    std::wstring location;
    std::uint32_t oid = 0;  // the store item; for an occurrence, its series
    BYTE allDay = 0;
    BYTE recurring = 0;
    float startHours = 0;  // hour + minute / 60
    float endHours = 0;
};

// The subject as the views show it: an appointment stored without one shows
// "(件名なし)" (its stored subject stays empty), and the location follows in
// full-width parentheses.
inline std::wstring shownSubject(const Appointment& appointment)
{
    std::wstring text = appointment.subject.find_first_not_of(L" \u3000") == std::wstring::npos
                            ? std::wstring(L"(件名なし)")
                            : appointment.subject;
    if (!appointment.location.empty())
        text += L"（" + appointment.location + L"）";
    return text;
}

// One appointment shown in one day cell; the record belongs to
// monthAppointments and stays valid until the month is built again.
struct DayEntry {
    const Appointment* appointment = nullptr;
    BYTE continuedFromPreviousDay = 0;
    BYTE continuesToNextDay = 0;
};
