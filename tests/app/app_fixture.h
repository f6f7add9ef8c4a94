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
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <functional>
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

// Answers the next dialog this thread shows (a message box too) from inside
// the dialog's own loop: `answer` is handed the dialog and ends it. A dialog
// still up after that is closed, so that a wrong answer fails the test
// instead of leaving it waiting for a user.
class NextDialog {
public:
    explicit NextDialog(std::function<void(HWND)> answer) : answer_(std::move(answer))
    {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 50, tick);
    }
    ~NextDialog()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    NextDialog(const NextDialog&) = delete;
    NextDialog& operator=(const NextDialog&) = delete;

    bool seen() const { return seen_; }
    // The dialog's caption and its static text (a message box's message).
    const std::wstring& caption() const { return caption_; }
    const std::wstring& text() const { return text_; }

    // A control's text.
    static std::wstring textOf(HWND dialog, int id)
    {
        wchar_t text[256] = {};
        GetDlgItemTextW(dialog, id, text, 256);
        return text;
    }

private:
    static BOOL CALLBACK findDialog(HWND window, LPARAM found)
    {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (IsWindowVisible(window) && std::wstring(name) == L"#32770") {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }

    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        NextDialog* self = current_;
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
        if (!self || !dialog)
            return;
        if (self->seen_) {
            PostMessageW(dialog, WM_CLOSE, 0, 0);
            return;
        }
        self->seen_ = true;
        wchar_t caption[128] = {};
        GetWindowTextW(dialog, caption, 128);
        self->caption_ = caption;
        self->text_ = textOf(dialog, 0xFFFF);
        self->answer_(dialog);
    }

    static inline NextDialog* current_ = nullptr;
    std::function<void(HWND)> answer_;
    UINT_PTR timer_ = 0;
    bool seen_ = false;
    std::wstring caption_, text_;
};

// Presses a button of a dialog as a tap would.
inline void pressButton(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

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
