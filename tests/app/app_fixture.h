// The program started in-process against a scratch folder, as the user would
// start it, with "today" fixed; the window is closed and everything released
// afterwards.
#pragma once

#include "app/day_list.h"
#include "app/main_window.h"
#include "app/navigation.h"
#include "app/startup.h"
#include "base/clock.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "platform/shell/shell_testing.h"
#include "render/day_info.h"
#include "res/resource.h"
#include "store/month_query.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

// A dialog of this thread: the test programs share one display, and another
// one's dialogs are no business of this test.
inline HWND threadDialog(const wchar_t* title = nullptr)
{
    struct Search {
        const wchar_t* title;
        HWND found;
    } search{title, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), [](HWND window, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        wchar_t name[16] = {}, text[64] = {};
        GetClassNameW(window, name, 16);
        GetWindowTextW(window, text, 64);
        if (lstrcmpW(name, L"#32770") != 0 || (s.title && lstrcmpW(text, s.title) != 0))
            return TRUE;
        s.found = window;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline SYSTEMTIME dateOf(int year, int month, int day)
{
    SYSTEMTIME t = dateAt(year, month, day);
    t.wHour = 12;
    return t;
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SYSTEMTIME today = dateOf(2009, 3, 18);
        fixLocalNow(&today);
        guardMenus();
    }
    void TearDown() override
    {
        EXPECT_EQ(menusNobodyAskedFor(), 0) << "a menu opened that no step of the test waited for";
        if (mainWindow && IsWindow(mainWindow))
            DestroyWindow(mainWindow);
        drainMessages();
        shutDown();
        UnregisterClassW(L"MIROVELE", GetModuleHandleW(nullptr));
        mainWindow = nullptr;
        fixLocalNow(nullptr);
    }

    bool start() { return initInstance(GetModuleHandleW(nullptr), SW_SHOW); }

    static void drainMessages()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    static void key(UINT vk)
    {
        SendMessageW(mainWindow, WM_KEYDOWN, vk, 0);
    }

    static void command(UINT id)
    {
        SendMessageW(mainWindow, WM_COMMAND, id, 0);
    }

    // The displayed month and the cursor's day as "YYYY-MM-DD".
    static std::string shown()
    {
        char text[16];
        const SYSTEMTIME& m = monthGrid.displayedMonth;
        int cursor = monthGrid.cursor;
        int day = cursor >= 0 && cursor < cellCount ? monthGrid.cells[cursor].day : -1;
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", m.wYear, m.wMonth, day);
        return text;
    }

    static void goTo(int year, int month, int day)
    {
        jumpTo(dateOf(year, month, day));
    }

    static void jumpTo(const SYSTEMTIME& date) { jumpToDate(mainWindow, date, false); }

    ScratchFolder folder;
};
