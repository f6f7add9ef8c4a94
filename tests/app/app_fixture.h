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
#include "platform/shell/aygshell.h"
#include "platform/shell/shell_testing.h"
#include "render/day_info.h"
#include "render/scaling.h"
#include "res/resource.h"
#include "settings/settings.h"
#include "store/month_query.h"
#include "tests/support/dialog_driving.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

// Client pixels of the centre of a cell of the month picture.
inline POINT centreOfCell(int cell)
{
    const int W = Settings.MDayCellWidth, H = Settings.MDayCellHeight, Hd = Settings.MHeadCellHeight;
    return {scaleX(25 + (cell % 7) * W + W / 2), scaleY(20 + Hd + (cell / 7) * H + H / 2)};
}

inline void tap(POINT at)
{
    SendMessageW(mainWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(mainWindow, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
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
        pump();
        shutDown();
        UnregisterClassW(L"MIROVELE", GetModuleHandleW(nullptr));
        mainWindow = nullptr;
        fixLocalNow(nullptr);
    }

    bool start() { return initInstance(GetModuleHandleW(nullptr), SW_SHOW); }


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

    // Whether a command of the soft-key menu's "メニュー" is greyed.
    static bool greyed(UINT command)
    {
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(mainMenuBar, SHCMBM_GETSUBMENU, 0, 1));
        return GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED;
    }

    static void goTo(int year, int month, int day)
    {
        jumpTo(dateOf(year, month, day));
    }

    static void jumpTo(const SYSTEMTIME& date) { jumpToDate(mainWindow, date, false); }

    ScratchFolder folder;
};
