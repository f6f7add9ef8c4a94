// mvtool: the console companion of Mirovel, for people and scripts.

#include "tools/cli.h"
#include "tools/commands.h"

#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string_view>

namespace {

// Dispatches the command line through one table that also supplies the help text. wmain matches
// the first argument against the names and hands the rest to that row's function, whose result
// becomes the exit code. A missing or unknown name ends in usage(), which lists the rows.
struct Command {
    const wchar_t* name;
    int (*run)(int argc, wchar_t** argv);
    // Narrow text, since usage() writes its bytes unconverted; the name is wide to match argv.
    const char* usage;
};

// Help lists the rows in this order, and a lookup takes the first match, so names must stay
// distinct.
const Command commands[] = {
    {L"holidays", runHolidays, "mvtool holidays YEAR [MONTH]"},
    {L"rokuyo", runRokuyo, "mvtool rokuyo YEAR [MONTH] [--to YEAR]"},
    {L"month", runMonth, "mvtool month YYYY-MM [--first N] [--today YYYY-MM-DD] [--dir DIR]"},
    {L"settings", runSettings, "mvtool settings [--dir DIR] [--save]"},
    {L"categories", runCategories, "mvtool categories [--dir DIR]"},
    {L"occurrences", runOccurrences, "mvtool occurrences FILE.ics FROM TO"},
    {L"import", runImport, "mvtool import FILE.ics [--dir DIR]"},
    {L"export", runExport, "mvtool export FILE.ics [--dir DIR]"},
    {L"backups", runBackups, "mvtool backups [--dir DIR]        (名前<TAB>保存日時<TAB>予定の数、新しいものから)"},
    {L"restore", runRestore, "mvtool restore NAME [--dir DIR]   (バックアップ NAME を現在の予定表にする)"},
    {L"account", runAccount,
     "mvtool account [--dir DIR] [--url URL --user NAME]  (パスワードは標準入力に 1 行、--url \"\" で削除)"},
    {L"sync", runSync,
     "mvtool sync [--dir DIR] [--requests]   (pulled= pushed= deleted_here= deleted_there= conflicts=)"},
    {L"bench", runBench, "mvtool bench [FILE.ics] [--from YYYY-MM] [--months N]"},
    {L"render", runRender, "mvtool render YYYY-MM OUT.bmp [--dir DIR] [--cursor DAY] [--today YYYY-MM-DD]"},
    {L"snap", runSnap, "mvtool snap OUT.bmp"},
    {L"quit", runQuit, "mvtool quit [--check]"},
};

// Returns exitUsage so that wmain can print the help and end in one statement.
int usage()
{
    std::string text = "使い方:\n";
    for (const Command& command : commands)
        text += std::string("  ") + command.usage + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return exitUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // Bytes out as they are: UTF-8 with LF, whatever the console would do.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (argc < 2)
        return usage();
    // The settings reader uses the platform's XML DOM.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A view makes the comparison below go by characters; two bare pointers would compare
    // addresses.
    std::wstring_view name = argv[1];
    // For "mvtool snap a.bmp" argc is 3, so runSnap gets a count of 1 with "a.bmp" at index 0.
    for (const Command& command : commands)
        if (name == command.name)
            return command.run(argc - 2, argv + 2);
    fail(exitUsage, L"知らないコマンドです: " + std::wstring(name));
    return usage();
}
