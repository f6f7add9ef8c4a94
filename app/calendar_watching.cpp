#include "app/calendar_watching.h"

#include "platform/shell/message_boxes.h"
#include "store/calendar_watch.h"
#include "store/poom_session.h"

#include <memory>

namespace {

const wchar_t followerClass[] = L"MirovelCalendarFollower";
const UINT heardMessage = WM_APP + 1;
const UINT_PTR settleTimer = 1;

// An unreadable file is read once more after this long before it is said:
// a writer that writes in place may be half way.
const UINT unreadableRetryMs = 1000;

HWND followerWindow = nullptr;
std::unique_ptr<CalendarFileWatch> watch;
bool retryingUnreadable = false;
bool unreadableSaid = false;

// Whether a dialog (a modal one disables the window it is over) or a menu
// is open in the program.
bool dialogOrMenuOpen()
{
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    const DWORD modes = GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE | GUI_INMOVESIZE;
    if (GetGUIThreadInfo(GetCurrentThreadId(), &thread) && (thread.flags & modes))
        return true;
    bool disabled = false;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) {
            if (IsWindowVisible(window) && !IsWindowEnabled(window)) {
                *reinterpret_cast<bool*>(found) = true;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&disabled));
    return disabled;
}

BOOL CALLBACK tellWindow(HWND window, LPARAM)
{
    if (window != followerWindow)
        SendMessageW(window, calendarChangedElsewhereMessage(), 0, 0);
    return TRUE;
}

// The window the person is looking at, for the message box.
HWND visibleCalendarWindow()
{
    HWND shown = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) {
            if (IsWindowVisible(window) && !GetWindow(window, GW_OWNER) &&
                !(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) {
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    return shown;
}

void settle(UINT ms)
{
    SetTimer(followerWindow, settleTimer, ms, nullptr);
}

// The writer is done (nothing more was heard for a while): the file is
// compared with what the store shows.
void readSettledFile()
{
    if (dialogOrMenuOpen())
        return;  // the timer asks again
    KillTimer(followerWindow, settleTimer);
    if (watch)
        watch->heard();
    switch (catchUpWithCalendarFile()) {
    case CalendarFileNews::none: retryingUnreadable = false; return;
    case CalendarFileNews::changed:
        retryingUnreadable = false;
        unreadableSaid = false;
        EnumThreadWindows(GetCurrentThreadId(), tellWindow, 0);
        return;
    case CalendarFileNews::unreadable:
        if (!retryingUnreadable) {
            retryingUnreadable = true;
            settle(unreadableRetryMs);
            return;
        }
        retryingUnreadable = false;
        EnumThreadWindows(GetCurrentThreadId(), tellWindow, 0);
        if (!unreadableSaid) {
            unreadableSaid = true;
            showError(visibleCalendarWindow(),
                      L"予定表のファイルが読めなくなりました。ほかのプログラムが書き換えたようです。"
                      L"予定表として読めるファイルに戻るまで、予定の表示も変更もできません。"
                      L"ファイルはそのまま残してあります。");
        }
        return;
    }
}

LRESULT CALLBACK followerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        case heardMessage:
            // The first step of a change is heard; the rest come while the
            // program waits (a replace is a write and a rename).
            if (!retryingUnreadable)
                settle(calendarSettleMs);
            return 0;
        case WM_TIMER:
            if (wParam == settleTimer)
                readSettledFile();
            return 0;
        }
    } catch (...) {
        // Nothing may unwind through the window system.
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

UINT calendarChangedElsewhereMessage()
{
    static const UINT message = RegisterWindowMessageW(L"MirovelCalendarChangedElsewhere");
    return message;
}

bool startFollowingCalendarFile()
{
    stopFollowingCalendarFile();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = followerProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = followerClass;
    RegisterClassW(&windowClass);  // fails harmlessly when it is registered
    followerWindow = CreateWindowExW(0, followerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!followerWindow)
        return false;
    watch = std::make_unique<CalendarFileWatch>(poomCalendarFile(), followerWindow, heardMessage);
    return watch->watching();
}

void stopFollowingCalendarFile()
{
    watch.reset();
    if (followerWindow)
        DestroyWindow(followerWindow);
    followerWindow = nullptr;
    retryingUnreadable = false;
    unreadableSaid = false;
}
