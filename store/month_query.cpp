#include "store/month_query.h"

#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "platform/pim/restriction.h"
#include "res/resource.h"
#include "settings/category_colours.h"
#include "settings/settings.h"
#include "store/poom_session.h"

#include <cstdint>
#include <new>
#include <string>
#include <unordered_map>

std::deque<Appointment> monthAppointments;

namespace {

bool inMonth(const SYSTEMTIME& date, const SYSTEMTIME& month)
{
    return date.wYear == month.wYear && date.wMonth == month.wMonth;
}

float hoursOf(const SYSTEMTIME& time)
{
    return static_cast<float>(time.wHour + time.wMinute * (1.0 / 60.0));
}

// Dates and times compared field by field, without day arithmetic: the
// placement runs for every record of a month.
std::uint64_t instantKey(const SYSTEMTIME& t)
{
    return ((((static_cast<std::uint64_t>(t.wYear) * 16 + t.wMonth) * 32 + t.wDay) * 32 + t.wHour) * 64 + t.wMinute) *
               64 +
           t.wSecond;
}

int monthKey(int year, int month)
{
    return year * 12 + month - 1;
}

struct LastDay {
    int month;  // monthKey
    int day;
};

// The last day an appointment covers. One that ends at 00:00, later than it
// starts, stops as the day before ends: an all-day appointment always ends
// so, and a timed one from 22:00 to midnight too. One of no length covers
// the day it starts on.
LastDay lastDayOf(const Appointment& record)
{
    const SYSTEMTIME& start = record.start;
    const SYSTEMTIME& end = record.end;
    const std::uint64_t startKey = instantKey(start), endKey = instantKey(end);
    if (endKey <= startKey)
        return {monthKey(start.wYear, start.wMonth), start.wDay};
    const bool atMidnight = end.wHour == 0 && end.wMinute == 0 && end.wSecond == 0 && end.wMilliseconds == 0;
    if (!atMidnight)
        return {monthKey(end.wYear, end.wMonth), end.wDay};
    if (end.wDay > 1)
        return {monthKey(end.wYear, end.wMonth), end.wDay - 1};
    const int previous = monthKey(end.wYear, end.wMonth) - 1;
    return {previous, daysInMonth(previous / 12, previous % 12 + 1)};
}

// The day entries the occurrences of one series may fill in a month, over
// days: the store hands out at most as many occurrences of a series (its
// own cap), and a series of long occurrences close together (every second,
// each lasting a year) would otherwise put each of them in every cell.
constexpr std::size_t mostEntriesOfASeries = 50000;

// The entries each series' occurrences of more than a day have filled.
using SeriesEntries = std::unordered_map<std::uint32_t, std::size_t>;

// Gives the record a DayEntry in every cell of the displayed month it
// covers; false when it covers none (it ends as the month begins), or when
// its series has filled its share of the month.
bool placeInCells(const Appointment& record, const SYSTEMTIME& month, SeriesEntries& seriesEntries)
{
    const int shown = monthKey(month.wYear, month.wMonth);
    const LastDay last = lastDayOf(record);
    if (last.month < shown)
        return false;
    const bool startsInMonth = inMonth(record.start, month);
    const bool endsInMonth = last.month == shown;
    const int firstCell = cellOfDay(startsInMonth ? record.start.wDay : 1);
    const int lastCell = cellOfDay(endsInMonth ? last.day : daysInMonth(month.wYear, month.wMonth));
    if (record.recurring && lastCell > firstCell) {
        std::size_t& filled = seriesEntries[record.oid];
        const std::size_t cells = static_cast<std::size_t>(lastCell - firstCell + 1);
        if (filled + cells > mostEntriesOfASeries)
            return false;
        filled += cells;
    }

    for (int cell = firstCell; cell <= lastCell; ++cell) {
        DayEntry entry;
        entry.appointment = &record;
        entry.continuedFromPreviousDay = (cell == firstCell && startsInMonth) ? 0 : 1;
        entry.continuesToNextDay = (cell == lastCell && endsInMonth) ? 0 : 1;
        DayCell& target = monthGrid.cells[cell];
        target.appointments.push_back(entry);
        // The count is 16 bits: a day with more entries than it holds stays
        // at the largest count instead of turning negative, and its list
        // keeps every entry.
        if (target.appointmentCount < maxAppointmentCount)
            ++target.appointmentCount;
    }
    return true;
}

// Reads one item into the record at `slot` of monthAppointments, reusing a
// record (and its texts' storage) left from the previous month when there is
// one; 0 or the number to stop with. Items that do not touch the month are
// passed over and leave `slot` free.
int readItem(pim::Appointment& item, const SYSTEMTIME& month, const SYSTEMTIME& nextMonth, size_t& slot,
             SeriesEntries& seriesEntries)
{
    pim::Application& app = *poomSession.application;
    double start = 0;
    SYSTEMTIME startTime{};
    if (item.get_Start(start) < 0 || app.VariantTimeToSystemTime(start, startTime) < 0)
        return IDS_ITEM_READ_FAILED;
    // Starting exactly at the first instant of the next month: the
    // restriction lets it through, but it is not this month's.
    if (inMonth(startTime, nextMonth))
        return 0;

    if (slot == monthAppointments.size())
        monthAppointments.emplace_back();
    Appointment& record = monthAppointments[slot++];
    record.subject.clear();
    record.categories.clear();
    record.location.clear();
    record.colour = 0;
    record.start = startTime;
    record.end = {};
    record.oid = 0;
    record.allDay = record.recurring = 0;
    record.startHours = record.endHours = 0;
    if (item.get_Subject(record.subject) < 0 || item.get_Categories(record.categories) < 0 ||
        item.get_Location(record.location) < 0)
        return IDS_ITEM_READ_FAILED;
    double end = 0;
    if (item.get_End(end) < 0 || app.VariantTimeToSystemTime(end, record.end) < 0)
        return IDS_ITEM_READ_FAILED;
    bool allDay = false, recurring = false;
    if (item.get_AllDayEvent(allDay) < 0 || item.get_IsRecurring(recurring) < 0 || item.get_Oid(record.oid) < 0)
        return IDS_ITEM_READ_FAILED;
    record.allDay = allDay ? 1 : 0;
    record.recurring = recurring ? 1 : 0;
    record.startHours = hoursOf(record.start);
    record.endHours = hoursOf(record.end);
    record.colour = categoryColourOf(record.categories);

    // One that ends at 00:00 on the 1st lies wholly in the previous month:
    // it has no day here, and no record; nor has one its series has no
    // room for.
    if (!placeInCells(record, month, seriesEntries))
        --slot;
    return 0;
}

// Restricts the store to the month and reads its items into records from
// the first slot on; `used` counts the records made.
int readMonth(const SYSTEMTIME& month, size_t& used)
{
    if (!poomSession.application || !poomSession.calendarItems)
        return IDS_MONTH_QUERY_FAILED;

    const SYSTEMTIME first = dateAt(month.wYear, month.wMonth, 1);
    const SYSTEMTIME next =
        month.wMonth == 12 ? dateAt(month.wYear + 1, 1, 1) : dateAt(month.wYear, month.wMonth + 1, 1);
    double monthStart = 0, nextMonthStart = 0;
    pim::Application& app = *poomSession.application;
    if (app.SystemTimeToVariantTime(first, monthStart) < 0 || app.SystemTimeToVariantTime(next, nextMonthStart) < 0)
        return IDS_MONTH_QUERY_FAILED;

    const std::wstring restriction = pim::restrictionText(nextMonthStart, monthStart);

    try {
        std::shared_ptr<pim::ItemCollection> items;
        if (poomSession.calendarItems->Restrict(restriction, items) < 0 || !items)
            return IDS_MONTH_QUERY_FAILED;
        int count = 0;
        if (items->get_Count(count) < 0)
            return IDS_MONTH_COUNT_FAILED;
        SeriesEntries seriesEntries;
        for (int index = 1; index <= count; ++index) {
            std::shared_ptr<pim::Appointment> item;
            if (items->Item(index, item) < 0 || !item)
                return IDS_ITEM_READ_FAILED;
            // A record read half-way stays in the list with what it has; it
            // is in no cell.
            if (int failure = readItem(*item, first, next, used, seriesEntries))
                return failure;
        }
    } catch (const std::bad_alloc&) {
        return IDS_OUT_OF_MEMORY;
    }
    return 0;
}

}  // namespace

int buildMonth(const SYSTEMTIME& date)
{
    layoutMonth(date);
    // A failing query is not reported: the month shows what it had read.
    queryMonthAppointments(monthGrid.displayedMonth);
    return 1;
}

int queryMonthAppointments(const SYSTEMTIME& month)
{
    // The previous month's records are overwritten in place, and those left
    // over are freed at the end: the cells were cleared before the query, so
    // nothing points at them any more.
    size_t used = 0;
    int result = readMonth(month, used);
    monthAppointments.resize(used);
    return result;
}

void freeMonthAppointments()
{
    monthAppointments.clear();
}
