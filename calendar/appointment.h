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

// One appointment shown in one day cell; the record belongs to
// monthAppointments and stays valid until the month is built again.
struct DayEntry {
    const Appointment* appointment = nullptr;
    BYTE continuedFromPreviousDay = 0;
    BYTE continuesToNextDay = 0;
};
