// mvtool quit: asks a running Mirovele to end, as its "終了" command does;
// with --check it only tells whether one is running.

#include "res/resource.h"
#include "tools/cli.h"
#include "tools/commands.h"

#include <windows.h>

int runQuit(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {}, {L"--check"}, args))
        return exitUsage;
    wchar_t title[100], mainClass[100];
    LoadStringW(GetModuleHandleW(nullptr), IDS_TITLE, title, 100);
    LoadStringW(GetModuleHandleW(nullptr), IDS_MAIN_CLASS, mainClass, 100);
    HWND window = FindWindowW(mainClass, title);
    if (!window)
        return fail(exitFailed, L"Mirovele は動いていません");
    if (!args.flag(L"--check"))
        PostMessageW(window, WM_COMMAND, IDM_EXIT, 0);
    return exitOk;
}
