// Start-up and shutdown: one instance, settings, the main window, the data
// sources and today's month, the message loop, and the shutdown order.

#include "app/calendar_watching.h"
#include "app/calendar_window.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/sync_runner.h"
#include "base/clock.h"
#include "calendar/month_grid.h"
#include "dialogs/sync_page.h"
#include "platform/appointment_screens/appointment_screens.h"
#include "platform/shell/aygshell.h"
#include "platform/shell/message_boxes.h"
#include "render/backgrounds.h"
#include "render/image_lists.h"
#include "render/month_paint.h"
#include "res/resource.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "store/data_sources.h"
#include "store/month_query.h"
#include "store/poom_session.h"

#include <windows.h>

#include <objbase.h>

#include <new>

namespace {

// Counts wchar_t with the terminating null: LoadStringW cuts a resource string to 99 characters to
// fit.
const int stringCapacity = 100;

// Both calendar windows get the same class apart from name and procedure. Returns 0 when
// registration fails, which initInstance takes as a failed start.
ATOM registerClass(HINSTANCE instance, const wchar_t* className, WNDPROC procedure)
{
    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_MIROVEL));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = className;
    return RegisterClassW(&windowClass);
}

// A start-up failure's message, captioned "エラー".
void showStartFailure(HINSTANCE instance, int failure)
{
    wchar_t message[stringCapacity];
    LoadStringW(instance, static_cast<UINT>(failure), message, stringCapacity);
    showError(mainWindow, message);
}

}  // namespace

ATOM registerMainWindowClass(HINSTANCE instance, const wchar_t* className)
{
    return registerClass(instance, className, mainWindowProc);
}

// Returns 0, or the string resource number of the failure's message, which initInstance hands to
// showStartFailure. On failure no month is built or painted.
int openStoresAndShowToday(HWND window)
{
    // The program's own changes can be taken back (the companion's cannot).
    poomStoreOptions.keepJournal = true;
    if (int failure = openDataSources(window))
        return failure;
    monthGrid.cursor = noCursor;
    buildMonth(localNow());
    paintMonthView(noCursor);
    return 0;
}

// False means that the program should end at once, whether another instance was found or a step
// failed; runProgram then skips the message loop and shutDown.
bool initInstance(HINSTANCE instance, int showCommand, WNDPROC weekWindowProcedure)
{
    SHInitExtraControls();
    installAppointmentScreens();
    wchar_t title[stringCapacity], mainClass[stringCapacity];
    LoadStringW(instance, IDS_TITLE, title, stringCapacity);
    LoadStringW(instance, IDS_MAIN_CLASS, mainClass, stringCapacity);

    // Looked up before this instance registers or creates anything, by class and title together,
    // so a second start only brings the first window forward.
    if (HWND running = FindWindowW(mainClass, title)) {
        SetForegroundWindow(running);
        return false;
    }
    loadSettings();
    if (!registerMainWindowClass(instance, mainClass))
        return false;
    // A null procedure leaves the week class unregistered; the month window then stays when the
    // week view is asked for.
    if (weekWindowProcedure) {
        wchar_t weekClass[stringCapacity];
        LoadStringW(instance, IDS_WEEK_CLASS, weekClass, stringCapacity);
        if (!registerClass(instance, weekClass, weekWindowProcedure))
            return false;
    }

    mainWindow = CreateWindowExW(0, mainClass, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!mainWindow)
        return false;
    fitAboveMenuBar(mainWindow, mainMenuBar);
    loadArrowImages(instance);
    buildBackgrounds(mainWindow);
    // The picture control came into being with the window, before buildBackgrounds made the
    // bitmaps, so it is given its bitmap here.
    takeNewPicture(mainWindow);

    if (int failure = openStoresAndShowToday(mainWindow)) {
        showStartFailure(instance, failure);
        return false;
    }
    ShowWindow(mainWindow, showCommand);
    // Paints now, without waiting for the message loop to reach WM_PAINT.
    UpdateWindow(mainWindow);
    startFollowingCalendarFile();
    setSyncNowHandler(syncFromMenu);
    // The start-up sync begins once the loop runs, the month on the screen.
    if (Settings.SyncAtStart && !Settings.SyncUrl.empty())
        PostMessageW(mainWindow, WM_COMMAND, IDM_SYNC, 0);
    return true;
}

// Syncing and following the file end first, while the data sources they may work with are still
// open.
void shutDown()
{
    stopSync();
    stopFollowingCalendarFile();
    closeDataSources();
}

// The shortcut keys' table, loaded with the first message; it stays for the
// rest of the run, as a resource does.
HACCEL shortcutKeys = nullptr;

void handleProgramMessage(MSG& message)
{
    if (!shortcutKeys)
        shortcutKeys = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_SHORTCUT_KEYS));
    // The focus is often in a child such as the day list, but the commands belong to the top-level
    // window, so the keys are translated for the root. A thread message has no window and skips
    // translation.
    HWND window = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // A translated key has already been sent as a command; dispatching it too would handle it
    // twice.
    if (shortcutKeys && window && TranslateAcceleratorW(window, shortcutKeys, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

int runProgram(HINSTANCE instance, int showCommand, WNDPROC weekWindowProcedure)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    bool started = false;
    try {
        started = initInstance(instance, showCommand, weekWindowProcedure);
    } catch (const std::bad_alloc&) {
        // mainWindow is still null if memory ran out before the window was made; the message then
        // has no owner.
        showStartFailure(instance, IDS_OUT_OF_MEMORY);
    }
    if (!started)
        return 0;
    MSG message;
    // Ends on WM_QUIT, which monthDestroyed posts; its exit code arrives in message.wParam.
    while (GetMessageW(&message, nullptr, 0, 0))
        handleProgramMessage(message);
    shutDown();
    // Follows shutDown so that COM is still up while the data sources close.
    CoUninitialize();
    return static_cast<int>(message.wParam);
}
