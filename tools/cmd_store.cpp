// mvtool occurrences, import, export and bench: the appointment store from
// the command line.

#include "base/clock.h"
#include "base/code_pages.h"
#include "base/files.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "platform/pim/calendar_index.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/occurrences.h"
#include "platform/pim/store.h"
#include "platform/pim_volume.h"
#include "render/backgrounds.h"
#include "render/month_paint.h"
#include "settings/category_list.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "store/data_sources.h"
#include "store/month_query.h"
#include "store/poom_session.h"
#include "tools/cli.h"
#include "tools/commands.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

namespace {

bool readFile(const std::wstring& path, std::string& bytes)
{
    return readWholeFile(path, bytes) == ReadResult::ok;
}

// YYYYMMDD as local wall seconds at midnight.
bool parseDay(const std::wstring& text, std::int64_t& wall)
{
    // The length is checked first because substr throws when its start lies beyond the end. With
    // eight characters, 20240315 becomes 2024-03-15, and parseDate then judges the digits and the
    // calendar date.
    if (text.size() != 8)
        return false;
    std::wstring dashed = text.substr(0, 4) + L"-" + text.substr(4, 2) + L"-" + text.substr(6, 2);
    auto date = parseDate(dashed);
    if (!date)
        return false;
    wall = pim::makeWall(date->wYear, date->wMonth, date->wDay);
    return true;
}

// The year in which most of the file's events start (the earliest of those
// with as many; 2009 when it has none): the benchmark's ten years begin with
// its January. A calendar that keeps birthdays from 1950 has its busy years
// much later than its earliest start.
SYSTEMTIME busiestYearOf(const std::string& text)
{
    std::map<int, int> startsByYear;
    bool inEvent = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The view points into text without copying. A last line without a line feed runs to the
        // end of the text, and a CR left at a line's end does no harm, as only prefixes and the
        // year are looked at.
        std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (line.starts_with("BEGIN:VEVENT"))
            inEvent = true;
        else if (line.starts_with("END:VEVENT"))
            inEvent = false;
        // Time zone definitions have DTSTART lines too, often with very old years; counting only
        // inside an event leaves them out. The prefix test also accepts parameters, as in
        // DTSTART;TZID=Asia/Tokyo:20240315T090000.
        if (!inEvent || !line.starts_with("DTSTART"))
            continue;
        size_t colon = line.find(':');
        // Four characters must follow the colon. In "DTSTART:2024" the colon is at 7 and the size
        // is 12, so 12 > 12 is false and the line just passes.
        if (colon == std::string_view::npos || colon + 5 > line.size())
            continue;
        std::string_view year = line.substr(colon + 1, 4);
        // With four digits certain, stoi can neither throw nor overflow.
        if (std::all_of(year.begin(), year.end(), [](char c) { return c >= '0' && c <= '9'; }))
            ++startsByYear[std::stoi(std::string(year))];
    }
    int busiest = 2009, most = 0;
    // The map runs in ascending years and the comparison is strict, so a tie keeps the earlier
    // one: with 1 start in 1950 and 40 each in 2023 and 2024, the result is 2023.
    for (const auto& [year, count] : startsByYear)
        if (count > most) {
            busiest = year;
            most = count;
        }
    // Four digits can name a year before the supported range, such as 0001; it is raised to the
    // first supported year.
    return dateAt(busiest < firstSupportedYear ? firstSupportedYear : busiest, 1, 1);
}

}  // namespace

// Works on the file alone and opens no store or data folder. Both days become wall times at
// midnight, and the events are expanded in this machine's time zone.
int runOccurrences(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {}, {}, args))
        return exitUsage;
    if (args.positional.size() != 3)
        return fail(exitUsage, L"使い方: mvtool occurrences FILE.ics FROM TO (日付は YYYYMMDD)");
    std::int64_t from = 0, to = 0;
    if (!parseDay(args.positional[1], from) || !parseDay(args.positional[2], to))
        return fail(exitUsage, L"日付は YYYYMMDD で指定してください");
    std::string text;
    if (!readFile(args.positional[0], text))
        return fail(exitFailed, L"ファイルを読めません: " + args.positional[0]);
    std::vector<pim::OccurrenceLine> lines;
    bool complete = true;
    // Two results come back: false means the text is not a calendar, while complete tells whether
    // a long series was cut short. The second does not stop the listing or change the exit code.
    if (!pim::listOccurrences(text, from, to, pim::machineTimeZone(), lines, &complete))
        return fail(exitFailed, L"iCalendar のファイルではありません: " + args.positional[0]);
    std::string listing;
    for (const pim::OccurrenceLine& line : lines)
        listing += pim::formatOccurrenceLine(line) + "\n";
    out(listing);
    // The listing is still what the store shows; only the reader is told.
    if (!complete)
        fail(exitOk, L"展開しきれない繰り返し予定があるため、一部の回を省きました（1 件の予定につき最大 " +
                         std::to_wstring(pim::mostInstancesOfASeries) + L" 回）");
    return exitOk;
}

// The file is read before the data is opened, so a wrong path ends the command without touching
// the store. The data is then required even without --dir.
int runImport(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--dir"}, {}, args))
        return exitUsage;
    if (args.positional.size() != 1)
        return fail(exitUsage, L"使い方: mvtool import FILE.ics [--dir DIR]");
    std::string text;
    if (!readFile(args.positional[0], text))
        return fail(exitFailed, L"ファイルを読めません: " + args.positional[0]);
    if (int code = openProgramData(args, true))
        return code;
    pim::ImportSummary summary;
    pim::HResult result = poomSession.application->ImportCalendar(text, summary);
    // This code is tested before the general check for negative results, so that a file of the
    // wrong kind gets its own message.
    if (result == pim::resultInvalidArgument)
        return fail(exitFailed, L"iCalendar のファイルではありません: " + args.positional[0]);
    if (result < 0)
        return fail(exitFailed, L"予定を取り込めませんでした");
    // The counts are printed as soon as the import has succeeded. If adding the categories then
    // fails, the exit code is exitFailed although the events were imported.
    out("added=" + std::to_string(summary.added) + "\nskipped=" + std::to_string(summary.skipped) +
        "\nunreadable=" + std::to_string(summary.unreadable) + "\n");
    // Categories the device does not know yet join its category database.
    if (!addCategories(summary.categories))
        return fail(exitFailed,
                    L"カテゴリをデータベースに追加できませんでした: " + pimFolderPath() + categoryDatabaseName);
    closeDataSources();
    return exitOk;
}

int runExport(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--dir"}, {}, args))
        return exitUsage;
    if (args.positional.size() != 1)
        return fail(exitUsage, L"使い方: mvtool export FILE.ics [--dir DIR]");
    if (int code = openProgramData(args, true))
        return code;
    std::string text;
    if (poomSession.application->ExportCalendar(text) < 0)
        return fail(exitFailed, L"予定を書き出せませんでした");
    // The calendar is complete in memory before the target is touched, so a failed export leaves
    // an existing file as it was.
    if (!replaceFileContents(args.positional[0], text))
        return fail(exitFailed, L"ファイルを書き込めません: " + args.positional[0]);
    closeDataSources();
    return exitOk;
}

// Times two things on one calendar file: a start-up, and then the building of up to the given
// number of months in a row. The options are checked before the file is looked at, and the file is
// read before any clock starts.
int runBench(int argc, wchar_t** argv)
{
    const wchar_t usage[] = L"使い方: mvtool bench [FILE.ics] [--from YYYY-MM] [--months N]";
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--from", L"--months"}, {}, args))
        return exitUsage;
    if (args.positional.size() > 1)
        return fail(exitUsage, usage);
    int months = 120;
    if (const std::wstring* count = args.option(L"--months")) {
        auto n = parseNumber(*count);
        if (!n || *n < 1 || *n > 1200)
            return fail(exitUsage, L"--months は 1 から 1200 までの数で指定してください: " + *count);
        months = *n;
    }
    std::optional<SYSTEMTIME> from;
    if (const std::wstring* first = args.option(L"--from")) {
        from = parseYearMonth(*first);
        if (!from)
            return fail(exitUsage, L"--from は YYYY-MM (1601-01 から 9999-12) で指定してください: " + *first);
    }
    using Clock = std::chrono::steady_clock;
    auto micros = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); };

    std::wstring file = args.positional.empty() ? L"" : args.positional[0];
    if (file.empty()) {
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        file = std::filesystem::path(path).parent_path().wstring() + L"\\bench-calendar.ics";
    }
    // Tested apart from the read below, so that a missing file and an unreadable one get different
    // messages.
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return fail(exitFailed, L"ファイルがありません: " + file);
    std::string text;
    if (!readFile(file, text))
        return fail(exitFailed, L"ファイルを読めません: " + file);
    SYSTEMTIME month = from ? *from : busiestYearOf(text);
    // Both sources are brought to the first day, so that stepping the month below cannot give a
    // date such as 31 February.
    month.wDay = 1;
    // The text served only to choose the year; the store is given the path. The memory is released
    // before the store loads, since two copies at once could raise peak_mb, and clear alone would
    // keep the capacity.
    text.clear();
    text.shrink_to_fit();

    // Start-up's steps on this file, in its order: the data folder (the
    // companion's own) and the categories, the store, today's month, the
    // backgrounds and the month picture with the day panel.
    setDefaultSettings();
    // Has to be set before openPoomSession, so that the store opens the file under test. The
    // default settings above keep a saved settings file from influencing the result.
    poomStoreOptions.calendarFile = std::filesystem::path(file);
    Clock::time_point startupStart = Clock::now();
    if (int failure = mountPimVolume())
        return fail(exitFailed, messageText(failure));
    // The result is not looked at: a category list that cannot be read does not stop the
    // benchmark.
    readCategoryList();
    // This clock runs inside the start-up one, so load_ms covers just the session and the calendar
    // items and is also part of startup_ms.
    Clock::time_point loadStart = Clock::now();
    if (int failure = openPoomSession(nullptr))
        return fail(exitFailed, messageText(failure));
    if (int failure = openCalendarItems())
        return fail(exitFailed, messageText(failure));
    long long loadUs = micros(Clock::now() - loadStart);
    buildBackgrounds(nullptr);
    monthGrid.cursor = noCursor;
    // Start-up is measured on the current month; the months chosen by --from or by the busiest
    // year come only in the loop below.
    buildMonth(localNow());
    paintMonthView(noCursor);
    long long startupUs = micros(Clock::now() - startupStart);

    // Kept for the from= line, because month moves on in the loop.
    const SYSTEMTIME first = month;
    long long totalUs = 0, maxUs = 0, instances = 0;
    for (int i = 0; i < months; ++i) {
        Clock::time_point t = Clock::now();
        buildMonth(month);
        long long us = micros(Clock::now() - t);
        totalUs += us;
        maxUs = std::max(maxUs, us);
        // Taken after the clock was read, so the counting is not timed. The sizes of the months
        // are summed, so an appointment listed in two of them counts twice.
        instances += static_cast<long long>(monthAppointments.size());
        // December wraps to 1 and the next test then moves the year: 2019-12 is followed by
        // 2020-01.
        month.wMonth = static_cast<WORD>(month.wMonth == 12 ? 1 : month.wMonth + 1);
        if (month.wMonth == 1)
            ++month.wYear;
        // Stops after 9999-12, before a month outside the supported range would be built.
        if (month.wYear > lastSupportedYear)
            break;
    }
    PROCESS_MEMORY_COUNTERS memory{};
    // GetProcessMemoryInfo needs the structure's size filled in before the call. The peak it
    // returns covers the whole life of the process, including the first read of the file.
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%04d-%02d", first.wYear, first.wMonth);
    // The divisions drop the remainder, so a load of 2999 microseconds is shown as load_ms=2.
    out("load_ms=" + std::to_string(loadUs / 1000) + "\nmonth_mean_us=" + std::to_string(totalUs / months) +
        "\nmonth_max_us=" + std::to_string(maxUs) + "\ninstances=" + std::to_string(instances) +
        "\npeak_mb=" + std::to_string(memory.PeakWorkingSetSize / (1024 * 1024)) +
        "\nstartup_ms=" + std::to_string(startupUs / 1000) + "\nfrom=" + shown + "\n");
    closeDataSources();
    return exitOk;
}
