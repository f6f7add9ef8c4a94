// mvtool holidays and mvtool month: the calendar model as text.

#include "calendar/holidays.h"
#include "calendar/month_grid.h"
#include "platform/clock.h"
#include "settings/settings.h"
#include "tools/cli.h"
#include "tools/commands.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string jsonString(const wchar_t* text)
{
    if (!text)
        return "null";
    std::string quoted = "\"";
    for (char c : toUtf8(text)) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string formatted(const char* format, int a, int b = 0, int c = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

} // namespace

int runHolidays(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {}, {}, args))
        return exitUsage;
    if (args.positional.empty() || args.positional.size() > 2)
        return fail(exitUsage, L"使い方: mvtool holidays YEAR [MONTH]");
    auto year = parseNumber(args.positional[0]);
    if (!year || *year < firstYear || *year > lastYear)
        return fail(exitUsage, L"年は1601から9999で指定してください: " + args.positional[0]);
    int firstMonth = 1, lastMonth = 12;
    if (args.positional.size() == 2) {
        auto month = parseNumber(args.positional[1]);
        if (!month || *month < 1 || *month > 12)
            return fail(exitUsage, L"月は1から12で指定してください: " + args.positional[1]);
        firstMonth = lastMonth = *month;
    }
    std::string text;
    for (int month = firstMonth; month <= lastMonth; ++month) {
        SYSTEMTIME date{};
        date.wYear = static_cast<WORD>(*year);
        date.wMonth = static_cast<WORD>(month);
        date.wDay = 1;
        HolidayList list;
        computeHolidays(date, list);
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

int runMonth(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--first", L"--today"}, {}, args))
        return exitUsage;
    if (args.positional.size() != 1)
        return fail(exitUsage, L"使い方: mvtool month YYYY-MM [--first N] [--today YYYY-MM-DD]");
    auto month = parseYearMonth(args.positional[0]);
    if (!month)
        return fail(exitUsage, L"年月は YYYY-MM (1601-01 から 9999-12) で指定してください: " + args.positional[0]);

    setDefaultSettings();
    if (const std::wstring* first = args.option(L"--first")) {
        auto value = parseNumber(*first);
        if (!value || *value > 254)
            return fail(exitUsage, L"--first は0から254で指定してください: " + *first);
        Settings.FirstDayWeek = static_cast<BYTE>(*value);
    }
    if (const std::wstring* today = args.option(L"--today")) {
        auto date = parseDate(*today);
        if (!date)
            return fail(exitUsage, L"--today は YYYY-MM-DD で指定してください: " + *today);
        fixLocalNow(&*date);
    }

    monthGrid.cursor = noCursor;
    buildMonth(*month);

    std::string json = formatted("{\"year\":%d,\"month\":%d,\"cursor\":%d,\"cells\":[", month->wYear, month->wMonth,
                                 monthGrid.cursor);
    for (int i = 0; i < cellCount; ++i) {
        const DayCell& cell = monthGrid.cells[i];
        if (i)
            json += ",";
        json += formatted("{\"index\":%d,\"kind\":%d,\"day\":%d,", i, cell.kind, cell.day);
        json += formatted("\"weekday\":%d,\"holiday\":", cell.weekday) + jsonString(cell.holidayName);
        json += std::string(",\"today\":") + (cell.isToday ? "true" : "false");
        json += formatted(",\"appointmentCount\":%d}", cell.appointmentCount);
    }
    json += "]}\n";
    out(json);
    return exitOk;
}
