#include "store/calendar_watch.h"

#include "base/files.h"
#include "store/poom_session.h"

CalendarFileWatch::CalendarFileWatch(const std::filesystem::path& file, HWND window, UINT message)
    : window_(window), message_(message)
{
    const std::filesystem::path folder = resolvedFile(file).parent_path();
    // Names (a replace is a rename), sizes and last writes of the folder's
    // own files: every way a writer can change the calendar.
    HANDLE notification = FindFirstChangeNotificationW(
        folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    if (notification == INVALID_HANDLE_VALUE)
        return;
    notification_.reset(notification);
    stop_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop_)
        return;
    thread_ = std::thread(&CalendarFileWatch::run, this);
}

CalendarFileWatch::~CalendarFileWatch()
{
    if (thread_.joinable()) {
        SetEvent(stop_.get());
        thread_.join();
    }
}

void CalendarFileWatch::run()
{
    const HANDLE handles[] = {stop_.get(), notification_.get()};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        if (!posted_.exchange(true))
            PostMessageW(window_, message_, 0, 0);
        if (!FindNextChangeNotification(notification_.get()))
            return;
    }
}

CalendarFileNews catchUpWithCalendarFile()
{
    if (!poomSession.application)
        return CalendarFileNews::none;
    bool changed = false;
    if (poomSession.application->CatchUp(changed) < 0)
        return CalendarFileNews::unreadable;
    return changed ? CalendarFileNews::changed : CalendarFileNews::none;
}
