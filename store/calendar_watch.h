// Hearing of the changes other programs make to the calendar file (the
// companion's restore and import, a sync, any editor): a change notification
// on the file's folder, waited for on a thread of its own, which tells a
// window; on the window's thread the store then compares the file with
// what it shows.
#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

class CalendarFileWatch {
public:
    // Posts `message` to `window` when something changes in the folder of
    // `file` (of the file a link leads to): once, until the window calls
    // heard(), however many changes come meanwhile. Watches nothing when the
    // folder cannot be watched.
    CalendarFileWatch(const std::filesystem::path& file, HWND window, UINT message);
    // Stops the thread and waits for it.
    ~CalendarFileWatch();
    CalendarFileWatch(const CalendarFileWatch&) = delete;
    CalendarFileWatch& operator=(const CalendarFileWatch&) = delete;

    bool watching() const { return thread_.joinable(); }
    // The window has taken the message in: the next change posts another.
    void heard() { posted_ = false; }

private:
    void run();

    struct CloseNotification {
        void operator()(HANDLE handle) const { FindCloseChangeNotification(handle); }
    };
    struct CloseEvent {
        void operator()(HANDLE handle) const { CloseHandle(handle); }
    };
    std::unique_ptr<void, CloseNotification> notification_;
    std::unique_ptr<void, CloseEvent> stop_;
    HWND window_;
    UINT message_;
    std::atomic<bool> posted_{false};
    std::thread thread_;
};

// What the store found when it compared the calendar file with what it
// shows.
enum class CalendarFileNews { none, changed, unreadable };

// Compares the calendar file with what the store shows (its stamp and its
// bytes) and reads it again when another program changed it.
CalendarFileNews catchUpWithCalendarFile();
