// The program started in-process against a scratch folder, as the user would
// start it, with "today" fixed; the window is closed and everything released
// afterwards.
#pragma once

#include "app/calendar_window.h"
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
#include <vector>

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

// Whether a command of a soft-key bar's "メニュー" is greyed.
inline bool greyedIn(HWND menuBar, UINT command)
{
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuBar, SHCMBM_GETSUBMENU, 0, 1));
    return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

// Both calendar windows offer "ペースト" while the clipboard holds an
// appointment, and only then: "コピー" and "カット" with nothing selected,
// from the soft-key menu or a row's pop-up, say so and leave it as it was,
// greyed on an empty clipboard and offered once it holds a copy. `window`
// has nothing selected in `list`, whose first row is an appointment.
inline void expectPasteToFollowTheClipboard(HWND window, HWND menuBar, HWND list)
{
    ASSERT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    ASSERT_TRUE(greyedIn(menuBar, IDM_PASTE));
    for (const bool holding : {false, true}) {
        if (holding) {
            SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
            ASSERT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
            SendMessageW(window, WM_COMMAND, IDM_COPY, 0);
            ASSERT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
        }
        for (const UINT command : {IDM_COPY, IDM_CUT, IDM_POP_COPY, IDM_POP_CUT}) {
            SCOPED_TRACE(testing::Message() << command << (holding ? " after a copy" : " on an empty clipboard"));
            NextDialog box([](HWND dialog) { pressButton(dialog, IDOK); });
            SendMessageW(window, WM_COMMAND, command, 0);
            EXPECT_TRUE(box.seen());
            EXPECT_EQ(greyedIn(menuBar, IDM_PASTE), !holding);
        }
    }
}

// The program's own loop for `ms` milliseconds: what the window system
// delivers, the shortcut keys turned into their commands.
inline void runProgramLoop(DWORD ms)
{
    const ULONGLONG until = GetTickCount64() + ms;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            handleProgramMessage(message);
        if (GetTickCount64() >= until)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A key pressed on the keyboard (with Ctrl when asked): real input, which
// the window system hands to the control with the keys, through the
// program's loop.
inline void pressRealKey(WORD key, bool control = false)
{
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        if (vk == VK_PRIOR || vk == VK_NEXT || vk == VK_HOME || vk == VK_DELETE || vk == VK_RIGHT)
            input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        inputs.push_back(input);
    };
    if (control)
        add(VK_CONTROL, false);
    add(key, false);
    add(key, true);
    if (control)
        add(VK_CONTROL, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    runProgramLoop(150);
}

// The mouse wheel turned `notches` towards the person (negative: away) with
// the pointer over `window`'s centre.
inline void turnRealWheel(HWND window, int notches)
{
    RECT area;
    GetWindowRect(window, &area);
    SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    runProgramLoop(50);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = static_cast<DWORD>(-notches * WHEEL_DELTA);
    SendInput(1, &input, sizeof input);
    runProgramLoop(150);
}

// The subjects of the day list's rows, "" for the empty last row.
inline std::vector<std::wstring> dayListSubjects()
{
    std::vector<std::wstring> subjects;
    const LRESULT count = SendMessageW(dayList, LB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        auto entry = reinterpret_cast<const DayEntry*>(SendMessageW(dayList, LB_GETITEMDATA, row, 0));
        subjects.push_back(entry ? entry->appointment->subject : L"");
    }
    return subjects;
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

    static void key(UINT vk) { SendMessageW(mainWindow, WM_KEYDOWN, vk, 0); }

    static void command(UINT id) { SendMessageW(mainWindow, WM_COMMAND, id, 0); }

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

    // Whether a command of the month view's "メニュー" is greyed.
    static bool greyed(UINT command) { return greyedIn(mainMenuBar, command); }

    static void goTo(int year, int month, int day) { jumpTo(dateOf(year, month, day)); }

    static void jumpTo(const SYSTEMTIME& date) { jumpToDate(mainWindow, date); }

    ScratchFolder folder;
};
