// mvtool holidays and mvtool month: the calendar model as text.

#include "base/clock.h"
#include "base/utf8.h"
#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "calendar/lunisolar.h"
#include "calendar/month_grid.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "store/data_sources.h"
#include "store/month_query.h"
#include "tools/cli.h"
#include "tools/commands.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Quotes text for JSON. A null pointer gives the bare word null, so a missing holiday name stays
// distinct from an empty one. Escaping works byte by byte on the UTF-8 form: the bytes of a
// non-ASCII character are all 0x80 or above, match neither test and pass through whole.
std::string jsonString(const wchar_t* text)
{
    if (!text)
        return "null";
    std::string quoted = "\"";
    for (char c : toUtf8(text)) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Takes up to three integers; a format with fewer placeholders ignores the rest. Text beyond 63
// characters would be cut without notice, so callers append names and other text of open length
// themselves.
std::string formatted(const char* format, int a, int b = 0, int c = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// The result carries its own quotes: 9:07 on 5 March 2024 gives "2024-03-05T09:07". Seconds are
// dropped and no time zone is written.
std::string timeJson(const SYSTEMTIME& t)
{
    char text[40];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d\"", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return text;
}

// The entry's appointment pointer is dereferenced untested, so it must point to a live
// appointment. Start and end are the appointment's own; the two continuation flags come from the
// day's entry, because they differ from day to day of one appointment.
std::string appointmentJson(const DayEntry& entry)
{
    const Appointment& a = *entry.appointment;
    auto flag = [](bool b) { return b ? std::string("true") : std::string("false"); };
    // COLORREF holds red in its lowest byte, so the parts are taken out one by one: 0x00FF8000
    // becomes "#0080FF".
    char colour[16];
    std::snprintf(colour, sizeof colour, "\"#%02X%02X%02X\"", GetRValue(a.colour), GetGValue(a.colour),
                  GetBValue(a.colour));
    return "{\"subject\":" + jsonString(a.subject.c_str()) + ",\"start\":" + timeJson(a.start) +
           ",\"end\":" + timeJson(a.end) + ",\"allDay\":" + flag(a.allDay) + ",\"recurring\":" + flag(a.recurring) +
           ",\"continuedFromPreviousDay\":" + flag(entry.continuedFromPreviousDay) +
           ",\"continuesToNextDay\":" + flag(entry.continuesToNextDay) + ",\"colour\":" + colour + "}";
}

}  // namespace

int runHolidays(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {}, {}, args))
        return exitUsage;
    if (args.positional.empty() || args.positional.size() > 2)
        return fail(exitUsage, L"使い方: mvtool holidays YEAR [MONTH]");
    auto year = parseNumber(args.positional[0]);
    if (!year || *year < firstSupportedYear || *year > lastSupportedYear)
        return fail(exitUsage, L"年は1601から9999で指定してください: " + args.positional[0]);
    int firstMonth = 1, lastMonth = 12;
    if (args.positional.size() == 2) {
        auto month = parseNumber(args.positional[1]);
        if (!month || *month < 1 || *month > 12)
            return fail(exitUsage, L"月は1から12で指定してください: " + args.positional[1]);
        firstMonth = lastMonth = *month;
    }
    std::string text;
    // Holidays are computed and sorted one month at a time, which puts the lines of a whole year
    // in date order.
    for (int month = firstMonth; month <= lastMonth; ++month) {
        SYSTEMTIME date{};
        date.wYear = static_cast<WORD>(*year);
        date.wMonth = static_cast<WORD>(month);
        date.wDay = 1;
        HolidayList list;
        computeHolidays(date, list);
        // The first entry with day 0 ends the used part; when there is none, the whole array
        // counts. The sort must stop there too, or the unused entries would move to the front and
        // be printed as day 00.
        HolidayEntry* end = std::find_if(std::begin(list.entries), std::end(list.entries),
                                         [](const HolidayEntry& e) { return e.day == 0; });
        std::sort(std::begin(list.entries), end,
                  [](const HolidayEntry& a, const HolidayEntry& b) { return a.day < b.day; });
        for (HolidayEntry* entry = list.entries; entry != end; ++entry)
            text += formatted("%04d-%02d-%02d\t", *year, month, entry->day) + toUtf8(entry->name) + "\n";
    }
    out(text);
    return exitOk;
}

int runRokuyo(int argc, wchar_t** argv)
{
    const wchar_t usageLine[] = L"使い方: mvtool rokuyo YEAR [MONTH] [--to YEAR]";
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--to"}, {}, args))
        return exitUsage;
    if (args.positional.empty() || args.positional.size() > 2)
        return fail(exitUsage, usageLine);
    // The optional is tested first, so the comparisons run only on a number that was parsed.
    auto validYear = [](const std::optional<int>& year) {
        return year && *year >= firstLunisolarYear && *year <= lastLunisolarYear;
    };
    const std::wstring yearMessage = L"年は" + std::to_wstring(firstLunisolarYear) + L"から" +
                                     std::to_wstring(lastLunisolarYear) + L"で指定してください: ";
    auto year = parseNumber(args.positional[0]);
    if (!validYear(year))
        return fail(exitUsage, yearMessage + args.positional[0]);
    int lastYear = *year, firstMonth = 1, lastMonth = 12;
    if (const std::wstring* to = args.option(L"--to")) {
        auto until = parseNumber(*to);
        // The same year as the start is allowed and lists that one year.
        if (!validYear(until) || *until < *year)
            return fail(exitUsage, L"--to は" + args.positional[0] + L"から" + std::to_wstring(lastLunisolarYear) +
                                       L"までの年で指定してください: " + *to);
        if (args.positional.size() == 2)
            return fail(exitUsage, L"--to と月は同時に指定できません");
        lastYear = *until;
    }
    if (args.positional.size() == 2) {
        auto month = parseNumber(args.positional[1]);
        if (!month || *month < 1 || *month > 12)
            return fail(exitUsage, L"月は1から12で指定してください: " + args.positional[1]);
        firstMonth = lastMonth = *month;
    }
    // A year's lines are written together: with --to, a few hundred years.
    for (int y = *year; y <= lastYear; ++y) {
        std::string text;
        // Without a month argument this runs from 1 to 12; with one, both bounds are that month.
        for (int month = firstMonth; month <= lastMonth; ++month)
            for (int day = 1; day <= daysInMonth(y, month); ++day) {
                // The result is dereferenced without a test. This relies on the year range checked
                // above and on the day staying within daysInMonth.
                const LunarDate lunar = *lunarDateOf(y, month, day);
                char line[64];
                // At its longest, with a leap mark and two-digit month and day, the line takes 32
                // bytes in UTF-8, well within the buffer.
                std::snprintf(line, sizeof line, "%04d-%02d-%02d\t旧暦 %s%d月%d日\t", y, month, day,
                              lunar.leap ? "閏" : "", lunar.month, lunar.day);
                text += line + toUtf8(rokuyoNames[rokuyoOf(lunar)]) + "\n";
            }
        out(text);
    }
    return exitOk;
}

int runMonth(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--first", L"--today", L"--dir"}, {}, args))
        return exitUsage;
    if (args.positional.size() != 1)
        return fail(exitUsage, L"使い方: mvtool month YYYY-MM [--first N] [--today YYYY-MM-DD] [--dir DIR]");
    auto month = parseYearMonth(args.positional[0]);
    if (!month)
        return fail(exitUsage, L"年月は YYYY-MM (1601-01 から 9999-12) で指定してください: " + args.positional[0]);

    // With a folder, its settings, categories and appointments, as the
    // program would show them; without one, the defaults and no appointments.
    if (int code = openProgramData(args, false))
        return code;
    // Applied after the data is opened, so that the option wins over the folder's own setting. It
    // changes only the record in memory; this command does not save it. The bound also keeps the
    // value within a BYTE.
    if (const std::wstring* first = args.option(L"--first")) {
        auto value = parseNumber(*first);
        if (!value || *value > 254)
            return fail(exitUsage, L"--first は0から254で指定してください: " + *first);
        Settings.FirstDayWeek = static_cast<BYTE>(*value);
    }
    // The date has to be fixed before buildMonth runs, since the today marks printed below are
    // read from the finished grid.
    if (const std::wstring* today = args.option(L"--today")) {
        auto date = parseDate(*today);
        if (!date)
            return fail(exitUsage, L"--today は YYYY-MM-DD で指定してください: " + *today);
        fixLocalNow(&*date);
    }

    // Cleared first, so that the printed cursor is the one buildMonth chose and not an earlier
    // position. It can still be noCursor afterwards, for a month without today.
    monthGrid.cursor = noCursor;
    buildMonth(*month);

    std::string json =
        formatted("{\"year\":%d,\"month\":%d,\"cursor\":%d,\"cells\":[", month->wYear, month->wMonth, monthGrid.cursor);
    // All cells of the grid are written, with kind and weekday as plain numbers. The comma goes
    // before each cell but the first, because JSON allows none after the last.
    for (int i = 0; i < cellCount; ++i) {
        const DayCell& cell = monthGrid.cells[i];
        if (i)
            json += ",";
        json += formatted("{\"index\":%d,\"kind\":%d,\"day\":%d,", i, cell.kind, cell.day);
        json += formatted("\"weekday\":%d,\"holiday\":", cell.weekday) + jsonString(cell.holidayName);
        json += std::string(",\"today\":") + (cell.isToday ? "true" : "false");
        // The count comes from a field of its own, not from the length of the list that follows
        // it.
        json += formatted(",\"appointmentCount\":%d,\"appointments\":[", cell.appointmentCount);
        for (size_t k = 0; k < cell.appointments.size(); ++k) {
            if (k)
                json += ",";
            json += appointmentJson(cell.appointments[k]);
        }
        json += "]}";
    }
    json += "]}\n";
    out(json);
    return exitOk;
}
