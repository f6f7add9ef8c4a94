// mvtool render: the month picture as the program paints it at start-up,
// written as a 24-bit BMP at the screen's resolution.

#include "base/clock.h"
#include "calendar/month_grid.h"
#include "render/backgrounds.h"
#include "render/month_paint.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "store/data_sources.h"
#include "store/month_query.h"
#include "tools/bitmap_file.h"
#include "tools/cli.h"
#include "tools/commands.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

const wchar_t renderUsage[] = L"使い方: mvtool render YYYY-MM OUT.bmp [--dir DIR] [--cursor DAY] [--today YYYY-MM-DD]";

}  // namespace

int runRender(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--dir", L"--cursor", L"--today"}, {}, args))
        return exitUsage;
    if (args.positional.size() != 2)
        return fail(exitUsage, renderUsage);
    auto month = parseYearMonth(args.positional[0]);
    if (!month)
        return fail(exitUsage, L"年月は YYYY-MM (1601-01 から 9999-12) で指定してください: " + args.positional[0]);
    if (const std::wstring* today = args.option(L"--today")) {
        auto date = parseDate(*today);
        if (!date)
            return fail(exitUsage, L"--today は YYYY-MM-DD で指定してください: " + *today);
        fixLocalNow(&*date);
    }
    int cursorDay = 0;
    if (const std::wstring* cursor = args.option(L"--cursor")) {
        auto day = parseNumber(*cursor);
        if (!day || *day < 1 || *day > daysInMonth(month->wYear, month->wMonth))
            return fail(exitUsage, L"--cursor はその月の日で指定してください: " + *cursor);
        cursorDay = *day;
    }
    // With a folder, its settings, categories and appointments, as the
    // program would show them; without one, the defaults and no appointments.
    if (int code = openProgramData(args, false))
        return code;

    // As start-up: the backgrounds, the month with the cursor on today (here
    // the chosen day, or the 1st of a month without today), then the
    // picture, the day panel and the cursor frame.
    buildBackgrounds(nullptr);
    monthGrid.cursor = noCursor;
    buildMonth(*month);
    if (cursorDay)
        monthGrid.cursor = static_cast<short>(cellOfDay(cursorDay));
    else if (monthGrid.cursor == noCursor)
        monthGrid.cursor = static_cast<short>(cellOfDay(1));
    paintMonthView(noCursor);

    const bool written = writeBmp(monthImage, args.positional[1]);
    if (args.option(L"--dir"))
        closeDataSources();
    if (!written)
        return fail(exitFailed, L"画像を書き込めませんでした: " + args.positional[1]);
    return exitOk;
}
