// The week window in-process over the month view: opening over it, the keys,
// the buttons and taps across the month's edges, the week's list, and the
// way back to the month view or out of the program.

#include "render/backgrounds.h"
#include "render/week_layout.h"
#include "tests/app/app_fixture.h"
#include "tests/dialogs/sheet_steps.h"
#include "tests/render/render_probe.h"
#include "weekview/week_window.h"

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <functional>
#include <vector>

namespace {

// March 2009, Sunday first, today Wednesday the 18th (the third row: the
// 15th to the 21st). A long appointment covers that week from the 1st; a
// short one on the 5th lies between it and the week in the month's order.
const char* const marchCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirovel//tests//JA\r\n"
    "BEGIN:VEVENT\r\nUID:long\r\nSUMMARY:長期\r\nDTSTART:20090301T090000\r\nDTEND:20090320T170000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:short\r\nSUMMARY:短\r\nDTSTART:20090305T090000\r\nDTEND:20090305T100000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:morning\r\nSUMMARY:朝会\r\nDTSTART:20090318T090000\r\nDTEND:20090318T100000\r\n"
    "LOCATION:三階\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:later\r\nSUMMARY:後\r\nDTSTART:20090325T090000\r\nDTEND:20090325T100000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:april\r\nSUMMARY:四月\r\nDTSTART:20090403T090000\r\nDTEND:20090403T100000\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

class WeekWindowTest : public AppFixture {
protected:
    void TearDown() override
    {
        if (weekWindow && IsWindow(weekWindow))
            DestroyWindow(weekWindow);
        weekWindow = nullptr;
        AppFixture::TearDown();
        UnregisterClassW(L"週一覧", GetModuleHandleW(nullptr));
    }

    void startInMarch()
    {
        folder.makeFolder(L"pim");
        folder.write(L"pim\\calendar.ics", marchCalendar);
        ASSERT_TRUE(initInstance(GetModuleHandleW(nullptr), SW_SHOW, weekWindowProc));
    }

    // The subjects of the week list's rows, "" for the empty last row.
    static std::vector<std::wstring> rows()
    {
        std::vector<std::wstring> subjects;
        HWND list = GetDlgItem(weekWindow, IDC_WEEK_LIST);
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            auto* appointment = reinterpret_cast<const Appointment*>(SendMessageW(list, LB_GETITEMDATA, i, 0));
            subjects.push_back(appointment ? appointment->subject : L"");
        }
        return subjects;
    }

    static void weekKey(UINT vk) { SendMessageW(weekWindow, WM_KEYDOWN, vk, 0); }
    static void weekCommand(UINT id) { SendMessageW(weekWindow, WM_COMMAND, id, 0); }

    // A tap on column c of the strip's cursor row.
    static void weekTap(int column)
    {
        const WeekStripLayout strip = weekStripLayout(Settings.MDayCellWidth);
        const int W = Settings.MDayCellWidth;
        const int x = scaleX(column * W + W / 2);
        const int y = scaleY(20 + strip.rowTop(strip.cursorRow) + strip.cellHeight / 2);
        answerNextGesture(0);
        SendMessageW(weekWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(weekWindow, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    static std::wstring leftKeyLabel()
    {
        wchar_t text[32] = {};
        TBBUTTONINFOW info = {};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_TEXT;
        info.pszText = text;
        info.cchText = 32;
        SendMessageW(weekMenuBar, TB_GETBUTTONINFOW, IDM_VIEW_SWITCH, reinterpret_cast<LPARAM>(&info));
        return text;
    }

    static RECT frameOf(HWND window)
    {
        RECT frame{};
        GetWindowRect(window, &frame);
        return frame;
    }
};

bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WeekWindowTest, FollowsTheCursorAcrossTheMonthAndGoesBack)
{
    startInMarch();
    const RECT monthFrame = frameOf(mainWindow);
    command(IDM_VIEW_SWITCH);
    ASSERT_TRUE(weekWindow && IsWindowVisible(weekWindow));
    EXPECT_FALSE(IsWindowVisible(mainWindow));
    EXPECT_TRUE(sameRect(frameOf(weekWindow), monthFrame)) << "the week window opens exactly over the month view";
    EXPECT_EQ(leftKeyLabel(), L"月表示");
    EXPECT_EQ(shown(), "2009-03-18");
    // The short appointment of the 5th is over before the week begins.
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"長期", L"朝会", L""}));

    // Into the list and a copy of its second row pasted onto Thursday: the
    // rows are the month's appointments, as the commands take them.
    auto greyedInWeek = [](UINT id) {
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(weekMenuBar, SHCMBM_GETSUBMENU, 0, 1));
        return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    EXPECT_TRUE(greyedInWeek(IDM_COPY));
    EXPECT_TRUE(greyedInWeek(IDM_PASTE));
    weekKey(VK_RETURN);
    HWND list = GetDlgItem(weekWindow, IDC_WEEK_LIST);
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(greyedInWeek(IDM_COPY));
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    weekCommand(IDM_COPY);
    EXPECT_TRUE(greyedInWeek(IDM_COPY));
    EXPECT_FALSE(greyedInWeek(IDM_PASTE));
    weekKey(VK_RIGHT);
    weekCommand(IDM_PASTE);
    EXPECT_EQ(shown(), "2009-03-19");
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"長期", L"朝会", L"朝会", L""}));

    // Turned to a long landscape screen, the strip takes the wide columns
    // of the list's rows, all seven of them.
    {
        const RECT frame = frameOf(weekWindow);
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        MoveWindow(weekWindow, frame.left, frame.top, width * 2, height, TRUE);
        UpdateWindow(weekWindow);
        ASSERT_TRUE(isLandscape() && isLongScreen());
        EXPECT_EQ(Pixels(wideWeekStripImage).width(), scaleX(7 * 50));
        EXPECT_EQ(SendMessageW(GetDlgItem(weekWindow, IDC_WEEK_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0),
                  reinterpret_cast<LRESULT>(wideWeekStripImage));
        MoveWindow(weekWindow, frame.left, frame.top, width, height, TRUE);
        ASSERT_FALSE(isLandscape());
    }

    // Each step from a day: a key (0: a tap on column `tap`) or a button.
    struct Step {
        const char* name;
        int year, month, day;  // where the step starts
        UINT key;
        UINT button;
        int tap;
        const char* reached;
    };
    const Step steps[] = {
        {"left from the 1st in column 0", 2009, 3, 1, VK_LEFT, 0, -1, "2009-02-28"},
        {"left from the 1st in column 3", 2009, 4, 1, VK_LEFT, 0, -1, "2009-04-01"},
        {"right on the last day, a Thursday", 2009, 4, 30, VK_RIGHT, 0, -1, "2009-04-26"},
        {"down from the last week", 2009, 4, 26, VK_DOWN, 0, -1, "2009-05-01"},
        {"up from the first week", 2009, 4, 2, VK_UP, 0, -1, "2009-03-31"},
        {"next month's button on 31 January", 2009, 1, 31, 0, IDC_WEEK_NEXT_MONTH, -1, "2009-02-28"},
        {"previous month's button keeps the day", 2009, 3, 28, 0, IDC_WEEK_PREV_MONTH, -1, "2009-02-28"},
        {"tap on a day of the week", 2009, 4, 1, 0, 0, 5, "2009-04-03"},
        {"tap on a day of the month before", 2009, 4, 1, 0, 0, 1, "2009-04-01"},
        {"tap on the cursor's own day", 2009, 4, 1, 0, 0, 3, "2009-04-01"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        jumpToDate(weekWindow, dateOf(step.year, step.month, step.day));
        if (step.key)
            weekKey(step.key);
        else if (step.button)
            weekCommand(step.button);
        else
            weekTap(step.tap);
        EXPECT_EQ(shown(), step.reached);
    }

    // Holding the stylus on the week opens the day's menu.
    {
        const WeekStripLayout strip = weekStripLayout(Settings.MDayCellWidth);
        const int W = Settings.MDayCellWidth;
        const LPARAM at = MAKELPARAM(scaleX(3 * W + W / 2), scaleY(20 + strip.rowTop(strip.cursorRow) + 5));
        answerNextGesture(GN_CONTEXTMENU);
        closeNextMenu(0);
        SendMessageW(weekWindow, WM_LBUTTONDOWN, MK_LBUTTON, at);
        const ShownMenu menu = lastClosedMenu();
        ASSERT_EQ(menu.items.size(), 2u);
        EXPECT_EQ(menu.items[0].text, L"ペースト");
        EXPECT_EQ(menu.items[1].text, L"新規追加");
    }

    // A week without appointments has only the empty row.
    jumpToDate(weekWindow, dateOf(2009, 4, 14));
    weekKey(VK_SPACE);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L""}));

    // Back to the month view on the day reached, in another month, with its
    // cursor frame there and nowhere else, and the day list of that day.
    jumpToDate(weekWindow, dateOf(2009, 4, 1));
    weekTap(5);
    weekCommand(IDM_VIEW_SWITCH);
    pump();
    EXPECT_EQ(weekWindow, nullptr);
    EXPECT_TRUE(IsWindowVisible(mainWindow));
    EXPECT_TRUE(sameRect(frameOf(mainWindow), monthFrame));
    EXPECT_EQ(shown(), "2009-04-03");
    ASSERT_EQ(SendMessageW(dayList, LB_GETCOUNT, 0, 0), 2);
    auto* entry = reinterpret_cast<const DayEntry*>(SendMessageW(dayList, LB_GETITEMDATA, 0, 0));
    ASSERT_TRUE(entry && entry->appointment);
    EXPECT_EQ(entry->appointment->subject, L"四月");
    {
        const MonthLayout layout = monthLayout();
        const Pixels picture(monthImage);
        EXPECT_GT(picture.count(pixelsOf(layout.dayCell(cellOfDay(3))), Settings.Cursor), 0);
        EXPECT_EQ(picture.count(pixelsOf(layout.dayCell(cellOfDay(9))), Settings.Cursor), 0);
    }

    // "終了" in the week view ends the program.
    command(IDM_VIEW_SWITCH);
    ASSERT_TRUE(weekWindow);
    weekCommand(IDM_EXIT);
    EXPECT_EQ(weekWindow, nullptr);
    EXPECT_FALSE(IsWindow(mainWindow));
    MSG quit;
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

}  // namespace

// A busy week and its neighbours: the list follows the cursor from week to
// week (more rows, fewer, as many but others, none) and always shows the
// week's appointments in the month's order, from its first row, with
// nothing selected, whatever the list showed and held before.
TEST_F(WeekWindowTest, TheListFollowsTheWeekFromItsFirstRowWithNothingSelected)
{
    // March 2009: thirty on Wednesday the 18th, written latest first, from
    // 08:00 ten minutes apart; two on the 10th and two on the 24th.
    std::string events;
    auto event = [&events](const std::string& uid, const std::string& subject, const std::string& start,
                           const std::string& end) {
        events += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + subject + "\r\nDTSTART:" + start +
                  "\r\nDTEND:" + end + "\r\nEND:VEVENT\r\n";
    };
    std::vector<std::wstring> busyWeek;
    for (int i = 29; i >= 0; --i) {
        char time[16];
        std::snprintf(time, sizeof time, "T%02d%02d00", 8 + i / 6, i % 6 * 10);
        const std::string number = std::to_string(100 + i).substr(1);
        event("busy" + number, "予定" + number, std::string("20090318") + time, std::string("20090318") + time);
    }
    for (int i = 0; i < 30; ++i)
        busyWeek.push_back(L"予定" + std::to_wstring(100 + i).substr(1));
    busyWeek.push_back(L"");
    event("tenth-a", "十日A", "20090310T090000", "20090310T100000");
    event("tenth-b", "十日B", "20090310T110000", "20090310T120000");
    event("late-a", "下旬A", "20090324T090000", "20090324T100000");
    event("late-b", "下旬B", "20090324T110000", "20090324T120000");
    folder.makeFolder(L"pim");
    folder.write(L"pim\\calendar.ics",
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirovel//tests//JA\r\n" + events + "END:VCALENDAR\r\n");
    ASSERT_TRUE(initInstance(GetModuleHandleW(nullptr), SW_SHOW, weekWindowProc));
    command(IDM_VIEW_SWITCH);
    ASSERT_TRUE(weekWindow);
    HWND list = GetDlgItem(weekWindow, IDC_WEEK_LIST);

    struct Step {
        const char* name;
        UINT key;  // a key to the week window; 0: a jump to `day`
        int day;
        const char* reached;
        std::vector<std::wstring> rows;
    } steps[] = {
        {"a day on in the busy week", VK_RIGHT, 0, "2009-03-19", busyWeek},
        {"a day back", VK_LEFT, 0, "2009-03-18", busyWeek},
        {"the same day again", VK_SPACE, 0, "2009-03-18", busyWeek},
        {"down into a week of two", VK_DOWN, 0, "2009-03-25", {L"下旬A", L"下旬B", L""}},
        {"another week of two", 0, 10, "2009-03-10", {L"十日A", L"十日B", L""}},
        {"up into a week of none", VK_UP, 0, "2009-03-03", {L""}},
        {"straight into the busy week", 0, 17, "2009-03-17", busyWeek},
        {"down from the busy week", VK_DOWN, 0, "2009-03-24", {L"下旬A", L"下旬B", L""}},
        {"up into it again", VK_UP, 0, "2009-03-17", busyWeek},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Inside the list, a row far down chosen and scrolled to.
        weekKey(VK_RETURN);
        const LRESULT last = SendMessageW(list, LB_GETCOUNT, 0, 0) - 1;
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(last), 0);
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(last), 0);
        SetFocus(weekWindow);
        if (step.key) {
            weekKey(step.key);
        } else {
            // A jump, then a key that moves nothing and makes the week's
            // pictures again.
            jumpToDate(weekWindow, dateOf(2009, 3, step.day));
            weekKey(VK_SPACE);
        }
        EXPECT_EQ(shown(), step.reached);
        EXPECT_EQ(rows(), step.rows);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
        EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 0);
    }
}

// "設定" in the week window: the sheet opens over it, and a new first
// weekday shows at once, the cursor on the same day.
TEST_F(WeekWindowTest, SettingsTakeEffectInTheWeekAtOnce)
{
    using namespace sheetsteps;
    startInMarch();
    command(IDM_VIEW_SWITCH);
    ASSERT_TRUE(weekWindow && IsWindowVisible(weekWindow));
    HWND owner = nullptr;
    dialogscript::playing({onPage(behaviourPage,
                                  [&owner](HWND page) {
                                      owner = GetWindow(GetParent(page), GW_OWNER);
                                      SendDlgItemMessageW(page, IDC_FIRST_WEEKDAY, CB_SETCURSEL, 1, 0);
                                  }),
                           pressOk()},
                          [] {
                              weekCommand(IDM_SETTINGS);
                              return 0;
                          });
    EXPECT_EQ(owner, weekWindow);
    EXPECT_TRUE(IsWindowVisible(weekWindow));
    EXPECT_EQ(monthGrid.cells[0].weekday, 1);
    EXPECT_EQ(shown(), "2009-03-18");
    EXPECT_EQ(Settings.FirstDayWeek, 1);
    // The sheet made the pictures again: the week's strip shows the new one,
    // and the month's picture does once the month view is back.
    EXPECT_EQ(SendDlgItemMessageW(weekWindow, IDC_WEEK_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0),
              reinterpret_cast<LRESULT>(weekStripImage));
    weekCommand(IDM_VIEW_SWITCH);
    EXPECT_EQ(SendDlgItemMessageW(mainWindow, IDC_MONTH_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0),
              reinterpret_cast<LRESULT>(monthImage));
}

// The week's menus are greyed as the month's are. "ペースト" follows the
// clipboard, across the two views too: a copy made in the week is offered in
// the month view when it is back, and in the week opened again. The edit
// commands follow the focus into the week's list, by a tap on a row as well.
// The keys and the wheel of desktop calendars work in the week as in the
// month: pressed on the keyboard, turned over the week's strip.
TEST_F(WeekWindowTest, TheShortcutKeysAndTheWheelWorkInTheWeek)
{
    startInMarch();
    command(IDM_VIEW_SWITCH);
    ASSERT_TRUE(weekWindow);
    SetForegroundWindow(weekWindow);
    SetFocus(weekWindow);
    runProgramLoop(100);
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* shown;
    };
    HWND strip = GetDlgItem(weekWindow, IDC_WEEK_PICTURE);
    const Case moves[] = {
        {"PageDown", [] { pressRealKey(VK_NEXT); }, "2009-04-18"},
        {"Ctrl+PageUp", [] { pressRealKey(VK_PRIOR, true); }, "2008-04-18"},
        {"Home", [] { pressRealKey(VK_HOME); }, "2009-03-18"},
        {"the wheel towards the person", [&] { turnRealWheel(strip, 1); }, "2009-04-18"},
        {"T", [] { pressRealKey('T'); }, "2009-03-18"},
    };
    for (const Case& c : moves) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(shown(), c.shown);
    }
    NextDialog none([](HWND dialog) { pressButton(dialog, IDOK); });
    pressRealKey('Z', true);
    EXPECT_FALSE(none.seen()) << "Ctrl+Z with nothing to take back opened a box";
}

TEST_F(WeekWindowTest, TheMenusFollowTheClipboardAndTheFocusAsInTheMonth)
{
    startInMarch();
    command(IDM_VIEW_SWITCH);
    ASSERT_TRUE(weekWindow);
    expectPasteToFollowTheClipboard(weekWindow, weekMenuBar, GetDlgItem(weekWindow, IDC_WEEK_LIST));
    weekCommand(IDM_VIEW_SWITCH);
    ASSERT_TRUE(IsWindowVisible(mainWindow));
    EXPECT_FALSE(greyed(IDM_PASTE)) << "in the month view";
    command(IDM_VIEW_SWITCH);
    ASSERT_TRUE(weekWindow);
    EXPECT_FALSE(greyedIn(weekMenuBar, IDM_PASTE)) << "in the week opened again";

    HWND list = GetDlgItem(weekWindow, IDC_WEEK_LIST);
    const int rowHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    answerNextGesture(0);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, rowHeight / 2));
    SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(10, rowHeight / 2));
    EXPECT_EQ(GetFocus(), list);
    EXPECT_FALSE(greyedIn(weekMenuBar, IDM_COPY)) << "after a tap on a row";
    weekTap(4);
    EXPECT_NE(GetFocus(), list);
    EXPECT_TRUE(greyedIn(weekMenuBar, IDM_COPY)) << "after a tap on the week";
}
