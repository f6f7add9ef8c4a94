// mvtool quit and snap: a running Mirovele seen from outside. quit asks it to
// end, as its "終了" command does (with --check it only tells whether one is
// running); snap saves a picture of its window as the screen shows it.

#include "base/handles.h"
#include "res/resource.h"
#include "tools/bitmap_file.h"
#include "tools/cli.h"
#include "tools/commands.h"

#include <windows.h>

namespace {

// The running program's visible window: the month view, or the week view
// while that is open.
HWND runningWindow()
{
    wchar_t title[100], mainClass[100], weekClass[100];
    LoadStringW(GetModuleHandleW(nullptr), IDS_TITLE, title, 100);
    LoadStringW(GetModuleHandleW(nullptr), IDS_MAIN_CLASS, mainClass, 100);
    LoadStringW(GetModuleHandleW(nullptr), IDS_WEEK_CLASS, weekClass, 100);
    HWND window = FindWindowW(mainClass, title);
    if (window && !IsWindowVisible(window))
        if (HWND week = FindWindowW(weekClass, title))
            return week;
    return window;
}

}  // namespace

int runSnap(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {}, {}, args))
        return exitUsage;
    if (args.positional.size() != 1)
        return fail(exitUsage, L"使い方: mvtool snap OUT.bmp");
    HWND window = runningWindow();
    if (!window)
        return fail(exitFailed, L"Mirovele は動いていません");
    RECT frame;
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    WindowDC screen(nullptr);
    MemoryDC memory(screen.get());
    OwnedBitmap picture(CreateCompatibleBitmap(screen.get(), width, height));
    {
        SelectGuard select(memory.get(), picture.get());
        BitBlt(memory.get(), 0, 0, width, height, screen.get(), frame.left, frame.top, SRCCOPY);
    }
    if (!writeBmp(picture.get(), args.positional[0]))
        return fail(exitFailed, L"ファイルを書き込めません: " + args.positional[0]);
    return exitOk;
}

int runQuit(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {}, {L"--check"}, args))
        return exitUsage;
    HWND window = runningWindow();
    if (!window)
        return fail(exitFailed, L"Mirovele は動いていません");
    if (!args.flag(L"--check"))
        PostMessageW(window, WM_COMMAND, IDM_EXIT, 0);
    return exitOk;
}
