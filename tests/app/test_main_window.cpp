// The month view as the user drives it: keys, buttons and jumps across month
// and year edges, taps, the day list, the layout, and start-up.

#include "base/handles.h"
#include "platform/shell/aygshell.h"
#include "render/backgrounds.h"
#include "render/scaling.h"
#include "settings/settings.h"
#include "tests/app/app_fixture.h"
#include "tests/render/render_probe.h"

#include <windowsx.h>

namespace {

using MainWindowTest = AppFixture;

// How often the month picture's control was handed a bitmap while the test
// watched it.
WNDPROC pictureProc = nullptr;
int picturesHanded = 0;

// Stands in front of the control's own procedure and passes each message on unchanged, so the
// control behaves as usual while it is watched. The result of the old procedure is returned as it
// is, since callers of STM_SETIMAGE and STM_GETIMAGE rely on it.
LRESULT CALLBACK watchPicture(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == STM_SETIMAGE)
        ++picturesHanded;
    return CallWindowProcW(pictureProc, control, message, wParam, lParam);
}

// What a control shows on the screen, read back from its window.
Pixels shownBy(HWND control)
{
    RECT client;
    GetClientRect(control, &client);
    WindowDC screen(control);
    // Made from the screen's DC: a new memory DC holds a one-pixel monochrome bitmap, and a bitmap
    // compatible with that would lose the colours. The inner block then ends the selection before
    // Pixels is given the bitmap.
    OwnedBitmap bitmap(CreateCompatibleBitmap(screen, client.right, client.bottom));
    {
        MemoryDC dc(screen);
        SelectGuard selected(dc, bitmap);
        // This copies what is on the screen at the moment and asks nobody to paint, so a caller
        // must let pending paints run first.
        BitBlt(dc, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    }
    return Pixels(bitmap);
}

}  // namespace

TEST_F(MainWindowTest, StartsOnTodayWithHeadingAndSoftKeys)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(shown(), "2009-03-18");
    EXPECT_EQ(monthGrid.cells[monthGrid.cursor].isToday, 1);
    ASSERT_NE(mainMenuBar, nullptr);
    wchar_t label[32] = {};
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    info.pszText = label;
    info.cchText = 32;
    // Without TBIF_BYINDEX the button is looked up by its command id. The label starts empty, so a
    // lookup that fails shows up as a wrong label below.
    SendMessageW(mainMenuBar, TB_GETBUTTONINFOW, IDM_VIEW_SWITCH, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(label, L"週表示");
    EXPECT_TRUE(greyed(IDM_COPY));
    EXPECT_TRUE(greyed(IDM_PASTE));
    EXPECT_FALSE(greyed(IDM_JUMP_TODAY));
}

TEST_F(MainWindowTest, KeysButtonsAndJumpsAcrossMonths)
{
    ASSERT_TRUE(start());
    // A month or year step keeps the day number, cut to the target month's last day: 31 January
    // goes to 28 February, and 29 February 2008 to 28 February 2007. A step past the calendar's
    // edge is dropped whole, not cut short: Up from 3 January 1601 would be seven days back, so
    // the cursor stays on the 3rd and does not stop at the 1st.
    struct Case {
        SYSTEMTIME from;
        UINT key;  // a key, or 0 with a command
        UINT command;
        const char* expected;
    } cases[] = {
        {dateOf(2009, 3, 1), VK_LEFT, 0, "2009-02-28"},
        {dateOf(2009, 4, 1), VK_LEFT, 0, "2009-03-31"},
        {dateOf(2009, 4, 1), VK_UP, 0, "2009-03-25"},
        {dateOf(2009, 3, 31), VK_RIGHT, 0, "2009-04-01"},
        {dateOf(2009, 3, 31), VK_DOWN, 0, "2009-04-07"},
        {dateOf(2009, 3, 10), VK_RIGHT, 0, "2009-03-11"},
        {dateOf(2009, 1, 31), 0, IDC_NEXT_MONTH, "2009-02-28"},
        {dateOf(2009, 1, 15), 0, IDC_NEXT_MONTH, "2009-02-15"},
        {dateOf(2009, 3, 31), 0, IDC_PREV_MONTH, "2009-02-28"},
        {dateOf(2008, 2, 29), 0, IDM_JUMP_PREV_YEAR, "2007-02-28"},
        {dateOf(2009, 5, 10), 0, IDM_JUMP_NEXT_YEAR, "2010-05-10"},
        {dateOf(2010, 7, 4), 0, IDM_JUMP_TODAY, "2009-03-18"},
        {dateOf(2009, 12, 31), VK_RIGHT, 0, "2010-01-01"},
        {dateOf(2010, 1, 1), VK_LEFT, 0, "2009-12-31"},
        {dateOf(2010, 1, 20), 0, IDC_PREV_MONTH, "2009-12-20"},
        {dateOf(2010, 1, 6), VK_UP, 0, "2009-12-30"},
        // The edges of the calendar: nothing before 1601, nothing after 9999.
        {dateOf(1601, 1, 1), VK_LEFT, 0, "1601-01-01"},
        {dateOf(1601, 1, 3), VK_UP, 0, "1601-01-03"},
        {dateOf(1601, 1, 20), 0, IDC_PREV_MONTH, "1601-01-20"},
        {dateOf(1601, 6, 5), 0, IDM_JUMP_PREV_YEAR, "1601-06-05"},
        {dateOf(9999, 12, 31), VK_RIGHT, 0, "9999-12-31"},
        {dateOf(9999, 12, 30), VK_DOWN, 0, "9999-12-30"},
        {dateOf(9999, 12, 1), 0, IDC_NEXT_MONTH, "9999-12-01"},
        {dateOf(9999, 2, 1), 0, IDM_JUMP_NEXT_YEAR, "9999-02-01"},
    };
    for (const Case& c : cases) {
        // Each case sets its own starting date, so none depends on where the one before it ended.
        jumpTo(c.from);
        if (c.key)
            key(c.key);
        else
            command(c.command);
        EXPECT_EQ(shown(), c.expected) << c.from.wYear << "-" << c.from.wMonth << "-" << c.from.wDay;
        // After a step over a month's edge the grid must be that of the new month; a cursor left
        // on a leading or trailing cell of the old one fails here even if the date is right.
        EXPECT_EQ(monthGrid.cells[monthGrid.cursor].kind, CellInMonth);
    }
    // Today's mark follows the month that holds today.
    command(IDM_JUMP_TODAY);
    EXPECT_EQ(monthGrid.cells[monthGrid.cursor].isToday, 1);
}

TEST_F(MainWindowTest, TapsMoveTheCursorOnlyOnDaysOfTheMonth)
{
    ASSERT_TRUE(start());
    goTo(2009, 4, 15);  // the 1st is cell 3
    // Zero is a plain tap, where GN_CONTEXTMENU would be a hold that opens the day's menu.
    answerNextGesture(0);
    // With the 1st in cell 3, cell 10 is day 10 - 3 + 1 = 8.
    tap(centreOfCell(10));
    EXPECT_EQ(shown(), "2009-04-08");
    tap(centreOfCell(1));  // a leading cell
    EXPECT_EQ(shown(), "2009-04-08");
    tap({scaleX(30), scaleY(25)});  // the weekday header
    EXPECT_EQ(shown(), "2009-04-08");
}

TEST_F(MainWindowTest, HoldingOnADayOpensItsMenu)
{
    ASSERT_TRUE(start());
    // Both answers are set up before the tap, because a popup menu runs its own message loop and
    // the tap returns only when the menu has closed.
    answerNextGesture(GN_CONTEXTMENU);
    closeNextMenu(0);
    tap(centreOfCell(monthGrid.cursor));
    ShownMenu menu = lastClosedMenu();
    // Fatal on a wrong count, so that the two items below can be indexed.
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menu.items[0].text, L"ペースト");
    EXPECT_EQ(menu.items[1].text, L"新規追加");
}

TEST_F(MainWindowTest, ReturnMovesBetweenGridAndList)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(SendMessageW(dayList, LB_GETCOUNT, 0, 0), 1);  // an empty day: the new-appointment row
    key(VK_RETURN);
    EXPECT_EQ(GetFocus(), dayList);
    EXPECT_EQ(SendMessageW(dayList, LB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(greyed(IDM_EDIT));
    // A list box reports a key to its parent with this message, the key in the low word and its
    // own handle in lParam; sending it directly plays Return pressed in the list.
    SendMessageW(mainWindow, WM_VKEYTOITEM, MAKEWPARAM(VK_RETURN, 0), reinterpret_cast<LPARAM>(dayList));
    EXPECT_EQ(GetFocus(), mainWindow);
    EXPECT_EQ(SendMessageW(dayList, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_TRUE(greyed(IDM_EDIT));
}

// The window paints into whatever DC it is given: WM_PRINTCLIENT draws the
// base colour and the displayed month's heading as WM_PAINT does (the
// children paint themselves). Its painting hands the picture's control
// nothing: the control keeps the month picture, and the screen shows each
// change of it.
TEST_F(MainWindowTest, TheWindowPaintsIntoAnyDCAndTheControlShowsThePicture)
{
    ASSERT_TRUE(start());
    RECT client;
    GetClientRect(mainWindow, &client);
    // A marker colour laid under the painting: any pixel still holding it afterwards is one the
    // window did not cover.
    const COLORREF unpainted = RGB(1, 2, 3);
    OwnedBitmap bitmap(CreateCompatibleBitmap(WindowDC(nullptr), client.right, client.bottom));
    {
        MemoryDC dc(nullptr);
        SelectGuard selected(dc, bitmap);
        OwnedBrush fill(CreateSolidBrush(unpainted));
        FillRect(dc, &client, fill.get());
        SendMessageW(mainWindow, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    }
    const Pixels painted(bitmap);
    const int headingBottom = scaleY(20);
    EXPECT_EQ(painted.count(client, unpainted), 0);
    EXPECT_GT(painted.countOther({scaleX(40), 0, client.right - scaleX(40), headingBottom}, Settings.BaseBg), 0)
        << "the heading";
    // PRF_CHILDREN was not asked for, so below the heading only the base colour may appear, even
    // where the children sit.
    EXPECT_EQ(painted.countOther({0, headingBottom, client.right, client.bottom}, Settings.BaseBg), 0);

    HWND picture = GetDlgItem(mainWindow, IDC_MONTH_PICTURE);
    picturesHanded = 0;
    pictureProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchPicture)));
    // The changes build on each other: from 18 March to the 19th, then to 19 April, then back to
    // 18 March. The lambdas capture nothing, which lets them be held as plain function pointers.
    const struct {
        const char* name;
        void (*act)();
    } changes[] = {
        {"a day on", [] { key(VK_RIGHT); }},
        {"the next month", [] { command(IDC_NEXT_MONTH); }},
        {"today", [] { command(IDM_JUMP_TODAY); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        change.act();
        // Lets the waiting paints reach the screen before it is read back.
        pump();
        const Pixels month(monthImage), shown = shownBy(picture);
        // The sizes must agree before the two pictures are compared pixel by pixel.
        ASSERT_EQ(shown.width(), month.width());
        ASSERT_EQ(shown.height(), month.height());
        EXPECT_EQ(month.differencesInside(shown, {0, 0, month.width(), month.height()}), 0);
    }
    // Forces a full repaint at once, while the watching procedure is still in place to count.
    RedrawWindow(mainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    SetWindowLongPtrW(picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pictureProc));
    EXPECT_EQ(picturesHanded, 0);
    // The control still holds the very handle in monthImage after three changes, so a new month is
    // drawn into the same bitmap and not into a replacement.
    EXPECT_EQ(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(monthImage));
}

TEST_F(MainWindowTest, LayoutFollowsTheScreenShape)
{
    ASSERT_TRUE(start());
    auto listRect = [] {
        RECT r;
        GetWindowRect(dayList, &r);
        // A RECT is passed as two points, which turns both corners from screen to client
        // coordinates.
        MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT client;
    GetClientRect(mainWindow, &client);
    ASSERT_LT(client.right, client.bottom);  // portrait at first
    RECT portrait = listRect();
    EXPECT_EQ(portrait.left, 0);
    EXPECT_EQ(portrait.bottom, client.bottom);
    EXPECT_EQ(SendMessageW(dayList, LB_GETITEMHEIGHT, 0, 0), scaleY(14));

    RECT frame;
    GetWindowRect(mainWindow, &frame);
    // SetWindowPos takes the outer size, so the frame's share is added to the client size wanted:
    // a frame 10 pixels wider than its client needs 330 for a client of 320.
    SetWindowPos(mainWindow, nullptr, 0, 0, scaleX(320) + (frame.right - frame.left) - client.right,
                 (frame.bottom - frame.top) - client.bottom + scaleY(240), SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(mainWindow, &client);
    ASSERT_GT(client.right, client.bottom);
    RECT landscape = listRect();
    EXPECT_EQ(landscape.left, scaleX(240));
    EXPECT_EQ(landscape.top, scaleY(20));
    EXPECT_EQ(landscape.bottom, client.bottom);
    // Twice the portrait height, since a landscape row has the times on one line and the subject
    // on a second.
    EXPECT_EQ(SendMessageW(dayList, LB_GETITEMHEIGHT, 0, 0), scaleY(28));
}

TEST_F(MainWindowTest, TheDayListShowsTheCursorDaysAppointments)
{
    // The calendar has to be on disk before start() for its appointments to be in the first list.
    folder.makeFolder(L"pim");
    folder.write(
        L"pim\\calendar.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirovel//tests//JA\r\n"
        "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:朝会\r\nDTSTART:20090318T090000\r\nDTEND:20090318T100000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:夕食\r\nDTSTART:20090318T190000\r\nDTEND:20090318T200000\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n");
    ASSERT_TRUE(start());
    // Two appointments and the new-appointment row, which comes last and carries zero as its item
    // data. The count also guards the indexes below: a bad index gives LB_ERR, which would pass
    // the null check.
    ASSERT_EQ(SendMessageW(dayList, LB_GETCOUNT, 0, 0), 3);
    auto entry = reinterpret_cast<const DayEntry*>(SendMessageW(dayList, LB_GETITEMDATA, 1, 0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->appointment->subject, L"夕食");
    EXPECT_EQ(SendMessageW(dayList, LB_GETITEMDATA, 2, 0), 0);
    key(VK_RIGHT);  // the 19th has nothing
    EXPECT_EQ(SendMessageW(dayList, LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(dayList, LB_GETITEMDATA, 0, 0), 0);
    // Back on the 18th every row is the 18th's again, nothing selected.
    key(VK_LEFT);
    ASSERT_EQ(SendMessageW(dayList, LB_GETCOUNT, 0, 0), 3);
    // Fetched again, because the list has been refilled since the earlier pointer was read.
    entry = reinterpret_cast<const DayEntry*>(SendMessageW(dayList, LB_GETITEMDATA, 0, 0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->appointment->subject, L"朝会");
    EXPECT_EQ(SendMessageW(dayList, LB_GETITEMDATA, 2, 0), 0);
    EXPECT_EQ(SendMessageW(dayList, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST(StartUp, AnUnopenableDataFolderIsReportedAndEndsTheProgram)
{
    ScratchFolder folder;
    // A plain file takes the name the data folder needs, so the folder can be neither created nor
    // opened.
    folder.write(L"pim", "in the way");
    // The message box is answered from inside its own loop.
    static std::wstring shownText, shownCaption;
    // Set before initInstance, which does not return while the message box is up; the box's loop
    // dispatches the timer, which looks every 200 ms until a dialog is there. The callback can
    // capture nothing, hence the static strings.
    SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND box = threadDialog();
        if (!box)
            return;
        // A timer without a window gets its id from the system, so the one passed in is used to
        // stop it.
        KillTimer(nullptr, id);
        wchar_t text[200] = {}, caption[50] = {};
        // 0xFFFF is the id a message box gives its text control.
        GetDlgItemTextW(box, 0xFFFF, text, 200);
        GetWindowTextW(box, caption, 50);
        shownText = text;
        shownCaption = caption;
        // Posted, not sent, so the callback finishes before the box begins to close.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_FALSE(initInstance(GetModuleHandleW(nullptr), SW_SHOW));
    EXPECT_EQ(shownText, L"PIM.VOLをマウントできませんでした。");
    EXPECT_EQ(shownCaption, L"エラー");
    // This test has no fixture to clean up after it. The window goes first, because a class cannot
    // be unregistered while a window of it exists; a class left registered would be in the way of
    // a later start.
    DestroyWindow(mainWindow);
    shutDown();
    UnregisterClassW(L"MIROVELE", GetModuleHandleW(nullptr));
    mainWindow = nullptr;
}

TEST_F(MainWindowTest, ASecondStartLeavesTheFirstRunning)
{
    ASSERT_TRUE(start());
    HWND first = mainWindow;
    EXPECT_FALSE(initInstance(GetModuleHandleW(nullptr), SW_SHOW));
    EXPECT_EQ(mainWindow, first);
    // The handle alone would compare equal even if the window had been destroyed, so its life is
    // checked too.
    EXPECT_TRUE(IsWindow(first));
}
