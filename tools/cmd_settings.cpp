// mvtool settings and mvtool categories: the settings and the category
// colours as the program loads them from a folder.

#include "base/utf8.h"
#include "platform/program_folder.h"
#include "settings/category_list.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "store/data_sources.h"
#include "tools/cli.h"
#include "tools/commands.h"

#include <cstdio>
#include <string>

namespace {

// Gives decimal red, green and blue, so 0x00FF8000 becomes "0,128,255". The longest result has
// eleven characters and fits the buffer.
std::string rgb(COLORREF c)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d,%d,%d", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// Every field of the record in order, one Key=value line each.
std::string settingsText()
{
    const SettingsRecord& s = Settings;
    // The key texts are paired with the fields by hand, and the order here is the order of the
    // output. A colour added to the record is not shown until it has a row here.
    const std::pair<const char*, COLORREF> colours[] = {
        {"BaseBg", s.BaseBg},         {"DayBgTop", s.DayBgTop},   {"DayBgBtm", s.DayBgBtm},
        {"WeekBgTop", s.WeekBgTop},   {"WeekBgBtm", s.WeekBgBtm}, {"TodayBgTop", s.TodayBgTop},
        {"TodayBgBtm", s.TodayBgBtm}, {"WeekDayFg", s.WeekDayFg}, {"SundayFg", s.SundayFg},
        {"SatdayFg", s.SatdayFg},     {"HolidayFg", s.HolidayFg}, {"DayInfFg", s.DayInfFg},
        {"TimeBarBg", s.TimeBarBg},   {"Cursor", s.Cursor},       {"YMHeadFg", s.YMHeadFg},
        {"YoteiDefFg", s.YoteiDefFg},
    };
    // Storing the values as int makes the narrow fields, such as the BYTE FirstDayWeek, print as
    // numbers.
    const std::pair<const char*, int> numbers[] = {
        {"FirstDayWeek", s.FirstDayWeek},
        {"BarStartTime", s.BarStartTime},
        {"BarEndTime", s.BarEndTime},
        {"MDayCellWidth", s.MDayCellWidth},
        {"MDayCellHeight", s.MDayCellHeight},
        {"MHeadCellHeight", s.MHeadCellHeight},
        {"TimeBarHeight", s.TimeBarHeight},
        {"FSHead", s.FSHead},
        {"FSMonDay", s.FSMonDay},
        {"FSTimeBar", s.FSTimeBar},
        {"FSDayInfL", s.FSDayInfL},
        {"FSDayInfS", s.FSDayInfS},
        {"FSYotei", s.FSYotei},
    };
    std::string text;
    for (const auto& [key, colour] : colours)
        text += std::string(key) + "=" + rgb(colour) + "\n";
    for (const auto& [key, number] : numbers)
        text += std::string(key) + "=" + std::to_string(number) + "\n";
    text += "BaseFontName=" + toUtf8(s.BaseFontName) + "\n";
    text += "YMHeadEra=" + std::to_string(s.YMHeadEra) + "\n";
    text += "SyncAtStart=" + std::to_string(s.SyncAtStart) + "\n";
    return text;
}

}  // namespace

// The folder has to be chosen before loadSettings, which reads from it. The listing goes out
// before the save, so it is complete on standard output even when the save then fails and the exit
// code says so.
int runSettings(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--dir"}, {L"--save"}, args))
        return exitUsage;
    if (!args.positional.empty())
        return fail(exitUsage, L"使い方: mvtool settings [--dir DIR] [--save]");
    if (!useFolderOption(args))
        return exitUsage;
    loadSettings();
    out(settingsText());
    // Without --save the test stops at the flag and nothing is written. With it, the record goes
    // back as loaded, since nothing in between changes it.
    if (args.flag(L"--save") && !saveSettings())
        return fail(exitFailed, L"設定ファイルを書き込めませんでした");
    return exitOk;
}

// Mounts the volume, reads the list, prints it and unmounts again. The calls that can fail here
// return 0 or the number of a message in the string table, which messageText turns into the line
// to report.
int runCategories(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--dir"}, {}, args))
        return exitUsage;
    if (!args.positional.empty())
        return fail(exitUsage, L"使い方: mvtool categories [--dir DIR]");
    if (!useFolderOption(args))
        return exitUsage;
    loadSettings();
    if (int failure = mountPimVolume())
        return fail(exitFailed, messageText(failure));
    // A failure is kept rather than returned at once: the entries that categoryColours holds are
    // still printed and the volume is still unmounted before the error is reported.
    int failure = readCategoryList();
    std::string text;
    // An entry without a name gets an empty middle column, so a reader can still count on three
    // fields separated by tabs.
    for (const CategoryColour& entry : categoryColours)
        text += std::to_string(entry.identifier) + "\t" + toUtf8(entry.name.value_or(L"")) + "\t" + rgb(entry.colour) +
                "\n";
    out(text);
    unmountPimVolume();
    return failure ? fail(exitFailed, messageText(failure)) : exitOk;
}
