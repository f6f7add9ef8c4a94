// The appointment commands of the month view as the user gives them: the
// messages when nothing is selected, the greying of the edit and paste
// items, copy, cut and paste through the menus, the recurring-delete
// question and the jump dialog. What a command changed must be in the
// calendar file at once.

#include "base/handles.h"
#include "base/utf8.h"
#include "platform/appointment_screens/screen_ids.h"
#include "render/backgrounds.h"
#include "store/poom_session.h"
#include "tests/app/app_fixture.h"
#include "tests/dialogs/sheet_steps.h"
#include "tests/render/render_probe.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// March 2009, today the 18th (a Wednesday).
const char* const marchCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirovel//tests//JA\r\n"
    "BEGIN:VEVENT\r\nUID:morning\r\nSUMMARY:朝会\r\nDTSTART:20090318T090000\r\nDTEND:20090318T100000\r\nEND:VEVENT\r\n"
    // Three series on Mondays (2, 9, 16, 23 and 30 March).
    "BEGIN:VEVENT\r\nUID:first\r\nSUMMARY:一\r\nDTSTART:20090302T090000\r\nDTEND:20090302T093000\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:second\r\nSUMMARY:二\r\nDTSTART:20090302T100000\r\nDTEND:20090302T103000\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:third\r\nSUMMARY:三\r\nDTSTART:20090302T110000\r\nDTEND:20090302T113000\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

class CommandsTest : public AppFixture {
protected:
    void TearDown() override
    {
        AppFixture::TearDown();
        poomStoreOptions = {};
    }

    void startInMarch()
    {
        folder.makeFolder(L"pim");
        folder.write(L"pim\\calendar.ics", marchCalendar);
        ASSERT_TRUE(start());
    }

    std::string calendarFile() const { return folder.read(L"pim\\calendar.ics"); }

    static std::vector<std::wstring> rows() { return dayListSubjects(); }

    // The days of March on which `subject` has an appointment.
    static std::vector<int> daysOf(const std::wstring& subject)
    {
        std::vector<int> days;
        for (const Appointment& a : monthAppointments)
            if (a.subject == subject && a.start.wMonth == 3)
                days.push_back(a.start.wDay);
        return days;
    }

    // The day list as it draws itself.
    static Pixels listPicture()
    {
        RECT client;
        GetClientRect(dayList, &client);
        OwnedBitmap bitmap(CreateCompatibleBitmap(WindowDC(nullptr), client.right, client.bottom));
        {
            MemoryDC dc(nullptr);
            SelectGuard selected(dc, bitmap);
            SendMessageW(dayList, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
        }
        return Pixels(bitmap);
    }

    static bool editItemsGreyed()
    {
        return greyed(IDM_COPY) && greyed(IDM_CUT) && greyed(IDM_EDIT) && greyed(IDM_DELETE);
    }
    static bool editItemsEnabled()
    {
        return !greyed(IDM_COPY) && !greyed(IDM_CUT) && !greyed(IDM_EDIT) && !greyed(IDM_DELETE);
    }

    // Into the day list on `day` of March with the row selected.
    static void selectRow(int day, int row)
    {
        goTo(2009, 3, day);
        key(VK_RETURN);
        SendMessageW(dayList, LB_SETCURSEL, row, 0);
    }

    static int occurrences(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

}  // namespace

TEST_F(CommandsTest, WithNothingSelectedEachCommandSaysSo)
{
    startInMarch();
    const std::string before = calendarFile();
    struct Case {
        UINT command;
        bool intoList;  // VK_RETURN into the list on a day without appointments: the empty row is selected
        const wchar_t* message;
    } cases[] = {
        // Every message once, from either menu.
        {IDM_COPY, false, L"コピーする予定を選択してください。"},
        {IDM_POP_CUT, false, L"カットする予定を選択してください。"},
        {IDM_EDIT, false, L"編集する予定を選択してください。"},
        {IDM_POP_DELETE, false, L"削除する予定を選択してください。"},
        {IDM_POP_PASTE, false, L"ペーストする予定はありません。"},
        {IDM_POP_COPY, true, L"コピーする予定を選択してください。"},
        {IDM_DELETE, true, L"削除する予定を選択してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << (c.intoList ? " on the empty row" : " with no row"));
        goTo(2009, 3, c.intoList ? 19 : 18);
        if (c.intoList) {
            key(VK_RETURN);
            ASSERT_EQ(rows(), std::vector<std::wstring>{L""});
            ASSERT_EQ(SendMessageW(dayList, LB_GETCURSEL, 0, 0), 0);
            EXPECT_TRUE(editItemsEnabled());
        }
        NextDialog box([](HWND dialog) { pressButton(dialog, IDOK); });
        command(c.command);
        EXPECT_TRUE(box.seen());
        EXPECT_EQ(box.text(), c.message);
        EXPECT_EQ(box.caption(), L"エラー");
        EXPECT_EQ(poomSession.clipboardState, 0);
        EXPECT_TRUE(greyed(IDM_PASTE));
    }
    EXPECT_EQ(calendarFile(), before);
}

TEST_F(CommandsTest, ACopyOrCutOfNothingLeavesPasteAsTheClipboardIs)
{
    startInMarch();
    expectPasteToFollowTheClipboard(mainWindow, mainMenuBar, dayList);
}

TEST_F(CommandsTest, EditItemsAreEnabledExactlyWhileTheFocusIsInTheDayList)
{
    startInMarch();
    EXPECT_TRUE(editItemsGreyed());
    struct Way {
        const char* name;
        void (*leave)();
        const char* shownAfter;  // "" when the month and the cursor stay
    } ways[] = {
        {"VK_RETURN in the list",
         [] { SendMessageW(mainWindow, WM_VKEYTOITEM, MAKEWPARAM(VK_RETURN, 0), reinterpret_cast<LPARAM>(dayList)); },
         ""},
        {"the left arrow button", [] { SendMessageW(GetDlgItem(mainWindow, IDC_PREV_MONTH), BM_CLICK, 0, 0); },
         "2009-02-18"},
        {"the right arrow button", [] { SendMessageW(GetDlgItem(mainWindow, IDC_NEXT_MONTH), BM_CLICK, 0, 0); },
         "2009-04-18"},
        {"今日へ", [] { command(IDM_JUMP_TODAY); }, ""},
        {"前年", [] { command(IDM_JUMP_PREV_YEAR); }, "2008-03-18"},
        {"翌年", [] { command(IDM_JUMP_NEXT_YEAR); }, "2010-03-18"},
        {"指定日へ",
         [] {
             NextDialog jump([](HWND dialog) {
                 SYSTEMTIME date = dateAt(2009, 5, 5);
                 SendDlgItemMessageW(dialog, IDC_JUMP_DATE, DTM_SETSYSTEMTIME, GDT_VALID,
                                     reinterpret_cast<LPARAM>(&date));
                 pressButton(dialog, IDOK);
             });
             command(IDM_JUMP_DATE);
             EXPECT_TRUE(jump.seen());
         },
         "2009-05-05"},
        {"a tap on a day", [] { tap(centreOfCell(cellOfDay(12))); }, "2009-03-12"},
        {"コピー", [] { command(IDM_COPY); }, ""},
        {"カット", [] { command(IDM_POP_CUT); }, ""},
        {"the focus given to the window", [] { SetFocus(mainWindow); }, ""},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        selectRow(18, 0);
        ASSERT_EQ(GetFocus(), dayList);
        EXPECT_TRUE(editItemsEnabled());
        // Moving inside the list keeps them, on the empty row too.
        SendMessageW(dayList, WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(SendMessageW(dayList, LB_GETCURSEL, 0, 0), 1);
        EXPECT_TRUE(editItemsEnabled());
        SendMessageW(dayList, WM_KEYDOWN, VK_UP, 0);
        answerNextGesture(0);
        way.leave();
        EXPECT_NE(GetFocus(), dayList);
        EXPECT_TRUE(editItemsGreyed());
        EXPECT_EQ(shown(), *way.shownAfter ? way.shownAfter : "2009-03-18");
    }
    // A tap on a row takes the focus into the list.
    goTo(2009, 3, 18);
    const int rowHeight = static_cast<int>(SendMessageW(dayList, LB_GETITEMHEIGHT, 0, 0));
    answerNextGesture(0);
    SendMessageW(dayList, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, rowHeight / 2));
    SendMessageW(dayList, WM_LBUTTONUP, 0, MAKELPARAM(10, rowHeight / 2));
    EXPECT_EQ(GetFocus(), dayList);
    EXPECT_TRUE(editItemsEnabled());
}

TEST_F(CommandsTest, CopyCutAndPasteThroughTheMenus)
{
    startInMarch();
    EXPECT_TRUE(greyed(IDM_PASTE));
    selectRow(18, 0);
    command(IDM_COPY);
    EXPECT_EQ(GetFocus(), mainWindow);
    EXPECT_EQ(SendMessageW(dayList, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_FALSE(greyed(IDM_PASTE));
    EXPECT_TRUE(editItemsGreyed());

    // Pasted twice on the 25th and once more from the day's menu on the 26th.
    goTo(2009, 3, 25);
    command(IDM_PASTE);
    command(IDM_PASTE);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"朝会", L"朝会", L""}));
    goTo(2009, 3, 26);
    command(IDM_POP_PASTE);
    EXPECT_FALSE(greyed(IDM_PASTE));
    EXPECT_EQ(daysOf(L"朝会"), (std::vector<int>{18, 25, 25, 26}));
    EXPECT_EQ(occurrences(calendarFile(), "SUMMARY:朝会\r\n"), 4);
    EXPECT_EQ(occurrences(calendarFile(), "DTSTART:20090325T090000\r\n"), 2);
    EXPECT_EQ(occurrences(calendarFile(), "DTEND:20090325T100000\r\n"), 2);

    // Cut on the 26th, pasted on the 27th: moved, and the clipboard is empty.
    selectRow(26, 0);
    command(IDM_POP_CUT);
    EXPECT_FALSE(greyed(IDM_PASTE));
    {
        // Waiting for its paste, the cut one is drawn greyed.
        const Pixels list = listPicture();
        const RECT firstRow = {0, 0, list.width(), static_cast<int>(SendMessageW(dayList, LB_GETITEMHEIGHT, 0, 0))};
        EXPECT_GT(list.count(firstRow, GetSysColor(COLOR_GRAYTEXT)), 0);
        EXPECT_EQ(list.count(firstRow, Settings.YoteiDefFg), 0);
    }
    EXPECT_EQ(daysOf(L"朝会"), (std::vector<int>{18, 25, 25, 26}));
    goTo(2009, 3, 27);
    command(IDM_PASTE);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"朝会", L""}));
    EXPECT_EQ(daysOf(L"朝会"), (std::vector<int>{18, 25, 25, 27}));
    EXPECT_EQ(occurrences(calendarFile(), "SUMMARY:朝会\r\n"), 4);
    EXPECT_EQ(occurrences(calendarFile(), "DTSTART:20090327T090000\r\n"), 1);
    EXPECT_EQ(occurrences(calendarFile(), "DTSTART:20090326T090000\r\n"), 0);
    EXPECT_TRUE(greyed(IDM_PASTE));
    NextDialog box([](HWND dialog) { pressButton(dialog, IDOK); });
    command(IDM_PASTE);
    EXPECT_EQ(box.text(), L"ペーストする予定はありません。");
    EXPECT_TRUE(greyed(IDM_PASTE));
    EXPECT_EQ(daysOf(L"朝会"), (std::vector<int>{18, 25, 25, 27}));

    // A cut occurrence moves alone: the other Mondays keep theirs.
    selectRow(16, 0);
    command(IDM_CUT);
    goTo(2009, 3, 17);
    command(IDM_PASTE);
    EXPECT_EQ(daysOf(L"一"), (std::vector<int>{2, 9, 17, 23, 30}));
    EXPECT_EQ(occurrences(calendarFile(), "RECURRENCE-ID:20090316T090000\r\n"), 1);
}

// A copy pastes what was copied after its original was deleted, as one step
// of "元に戻す"; a cut one deleted by the user leaves nothing to paste, and
// "ペースト" greys at once.
TEST_F(CommandsTest, ACopyPastesAfterItsOriginalWasDeleted)
{
    startInMarch();
    selectRow(18, 0);
    command(IDM_COPY);
    selectRow(18, 0);
    command(IDM_DELETE);
    EXPECT_TRUE(daysOf(L"朝会").empty());
    EXPECT_FALSE(greyed(IDM_PASTE));
    const std::string deleted = calendarFile();
    goTo(2009, 3, 25);
    command(IDM_PASTE);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"朝会", L""}));
    EXPECT_EQ(occurrences(calendarFile(), "SUMMARY:朝会\r\n"), 1);
    EXPECT_EQ(occurrences(calendarFile(), "DTSTART:20090325T090000\r\n"), 1);
    command(IDM_UNDO);
    EXPECT_EQ(calendarFile(), deleted);

    selectRow(16, 0);
    command(IDM_CUT);
    selectRow(16, 0);
    NextDialog question([](HWND dialog) { pressButton(dialog, IDC_DELETE_THIS_ONLY); });
    command(IDM_DELETE);
    ASSERT_TRUE(question.seen());
    EXPECT_TRUE(greyed(IDM_PASTE));
    const std::string cutAndDeleted = calendarFile();
    NextDialog box([](HWND dialog) { pressButton(dialog, IDOK); });
    command(IDM_PASTE);
    EXPECT_EQ(box.text(), L"ペーストする予定はありません。");
    EXPECT_EQ(calendarFile(), cutAndDeleted);
}

// A paste the store cannot save says why, and the clipboard keeps what it
// holds.
TEST_F(CommandsTest, APasteThatCannotBeSavedSaysWhy)
{
    poomStoreOptions.faults.swap = true;  // every save stops before the file is replaced
    startInMarch();
    const std::string before = calendarFile();
    for (UINT take : {IDM_COPY, IDM_CUT}) {
        SCOPED_TRACE(take == IDM_COPY ? "copy" : "cut");
        selectRow(18, 0);
        command(take);
        goTo(2009, 3, 25);
        NextDialog box([](HWND dialog) { pressButton(dialog, IDOK); });
        command(IDM_PASTE);
        EXPECT_TRUE(box.seen());
        EXPECT_EQ(box.caption(), L"エラー");
        EXPECT_EQ(box.text(), L"予定表のファイルに保存できなかったため、ペーストできませんでした。");
        EXPECT_FALSE(greyed(IDM_PASTE));
        EXPECT_EQ(daysOf(L"朝会"), std::vector<int>{18});
    }
    EXPECT_EQ(calendarFile(), before);
}

// The keys of desktop calendars, pressed on the keyboard (and the wheel
// turned over the month): each does what its menu item does, and nothing
// where the item is greyed, without a box.
TEST_F(CommandsTest, TheShortcutKeysAndTheWheelDoWhatTheirItemsDo)
{
    startInMarch();
    SetForegroundWindow(mainWindow);
    SetFocus(mainWindow);
    runProgramLoop(100);
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* shown;
    };
    const Case moves[] = {
        {"PageDown", [] { pressRealKey(VK_NEXT); }, "2009-04-18"},
        {"PageUp", [] { pressRealKey(VK_PRIOR); }, "2009-03-18"},
        {"Ctrl+PageDown", [] { pressRealKey(VK_NEXT, true); }, "2010-03-18"},
        {"Ctrl+PageUp", [] { pressRealKey(VK_PRIOR, true); }, "2009-03-18"},
        {"the wheel towards the person", [] { turnRealWheel(monthWindow.picture, 2); }, "2009-05-18"},
        {"the wheel away", [] { turnRealWheel(monthWindow.picture, -1); }, "2009-04-18"},
        {"Home", [] { pressRealKey(VK_HOME); }, "2009-03-18"},
        {"T after a move", [] { pressRealKey(VK_NEXT), pressRealKey('T'); }, "2009-03-18"},
    };
    for (const Case& c : moves) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(shown(), c.shown);
    }

    // Nothing to take back or make again, nothing selected: the keys do
    // nothing, and say nothing.
    const std::string before = calendarFile();
    NextDialog none([](HWND dialog) { pressButton(dialog, IDOK); });
    for (const auto& [key, control] : std::vector<std::pair<WORD, bool>>{
             {'Z', true}, {'Y', true}, {'C', true}, {'X', true}, {'V', true}, {VK_DELETE, false}})
        pressRealKey(key, control);
    EXPECT_FALSE(none.seen()) << "a key opened a box: " << toUtf8(none.text());
    EXPECT_EQ(calendarFile(), before);

    // A row: Ctrl+C, then Ctrl+V on another day, Delete on the copy, Ctrl+Z.
    selectRow(18, 0);
    SetFocus(dayList);
    pressRealKey('C', true);
    EXPECT_FALSE(greyed(IDM_PASTE));
    goTo(2009, 3, 20);
    SetFocus(mainWindow);
    pressRealKey('V', true);
    EXPECT_EQ(daysOf(L"朝会"), (std::vector<int>{18, 20}));
    selectRow(20, 0);
    SetFocus(dayList);
    pressRealKey(VK_DELETE);
    EXPECT_EQ(daysOf(L"朝会"), std::vector<int>{18});
    pressRealKey('Z', true);
    EXPECT_EQ(daysOf(L"朝会"), (std::vector<int>{18, 20}));

    // Ctrl+N: the new appointment's editor, on the cursor day.
    std::wstring editorTitle;
    NextDialog editor([&](HWND dialog) {
        wchar_t title[64] = {};
        GetWindowTextW(dialog, title, 64);
        editorTitle = title;
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    goTo(2009, 3, 25);
    SetFocus(mainWindow);
    pressRealKey('N', true);
    EXPECT_TRUE(editor.seen()) << "Ctrl+N opened no editor";
}

// After a dialog or a menu the keys are where they were before it opened:
// an editor opened from the list, then a day tapped and another editor
// opened from the day's menu, leaves the keys on the month, where → moves
// the cursor (it does not open an editor), and the edit items greyed.
TEST_F(CommandsTest, TheFocusComesBackWhereItWasAfterADialog)
{
    startInMarch();
    SetForegroundWindow(mainWindow);
    runProgramLoop(100);
    auto cancelEditor = [] { return NextDialog([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }); };
    const struct {
        const char* what;
        UINT command;  // what opens the second editor or dialog
    } ways[] = {{"the day's menu", IDM_POP_NEW}, {"メニュー", IDM_NEW}, {"ジャンプ", IDM_JUMP_DATE}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        answerNextGesture(0);
        tap(centreOfCell(cellOfDay(19)));
        key(VK_RETURN);
        ASSERT_EQ(GetFocus(), dayList);
        {
            NextDialog editor = cancelEditor();
            SendMessageW(dayList, WM_KEYDOWN, VK_RIGHT, 0);
            runProgramLoop(100);
            ASSERT_TRUE(editor.seen()) << "→ on the empty row opened no editor";
        }
        answerNextGesture(0);
        tap(centreOfCell(cellOfDay(20)));
        EXPECT_NE(GetFocus(), dayList);
        {
            NextDialog second = cancelEditor();
            if (way.command == IDM_POP_NEW) {
                closeNextMenu(IDM_POP_NEW);
                answerNextGesture(GN_CONTEXTMENU);
                tap(centreOfCell(cellOfDay(20)));
            } else {
                command(way.command);
            }
            runProgramLoop(100);
            ASSERT_TRUE(second.seen());
        }
        runProgramLoop(100);
        EXPECT_NE(GetFocus(), dayList) << "the keys went back into the day list";
        EXPECT_TRUE(editItemsGreyed());
        NextDialog none = cancelEditor();
        pressRealKey(VK_RIGHT);
        EXPECT_FALSE(none.seen()) << "→ opened a screen";
        EXPECT_EQ(shown(), "2009-03-21");
    }
}

// A double tap on a day-list row opens the appointment, as → does.
TEST_F(CommandsTest, ADoubleTapOnARowOpensIt)
{
    startInMarch();
    selectRow(18, 0);
    RECT row;
    SendMessageW(dayList, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    std::wstring text;
    NextDialog viewer([&](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
    SendMessageW(dayList, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(dayList, WM_LBUTTONUP, 0, at);
    pump();
    EXPECT_TRUE(viewer.seen()) << "the double tap opened nothing";
}

TEST_F(CommandsTest, DeletingAnOccurrenceAsksWhatGoes)
{
    startInMarch();
    struct Case {
        int row;  // on Monday the 16th: 一, 二, 三
        const wchar_t* subject;
        int answer;
        std::vector<int> days;
        const char* inFile;  // what the file must now hold, or "" for the series gone
    } cases[] = {
        {2, L"三", IDCANCEL, {2, 9, 16, 23, 30}, "UID:third\r\n"},
        {1, L"二", IDC_DELETE_THIS_ONLY, {2, 9, 23, 30}, "UID:second\r\n"},
        // Return, pressed without reading: only this occurrence.
        {1, L"三", VK_RETURN, {2, 9, 23, 30}, "UID:third\r\n"},  // 二 gone from the 16th: 三 is the second row
        {0, L"一", IDC_DELETE_ALL, {}, ""},
    };
    bool looked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.subject));
        selectRow(16, c.row);
        NextDialog question([&](HWND dialog) {
            if (!looked) {
                looked = true;
                EXPECT_EQ(NextDialog::textOf(dialog, IDC_DELETE_ALL), L"すべて");
                EXPECT_EQ(NextDialog::textOf(dialog, IDC_DELETE_THIS_ONLY), L"今回のみ");
                EXPECT_EQ(NextDialog::textOf(dialog, IDCANCEL), L"キャンセル");
                EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDC_DELETE_THIS_ONLY, DC_HASDEFID));
            }
            if (c.answer == VK_RETURN)
                dialogscript::postKey(GetFocus(), VK_RETURN);
            else
                pressButton(dialog, c.answer);
        });
        command(IDM_DELETE);
        EXPECT_TRUE(question.seen());
        EXPECT_EQ(question.caption(), L"繰返し予定の削除確認");
        EXPECT_EQ(question.text(), L"この定期的な予定をすべて削除しますか？それとも、今回の予定のみを削除しますか？");
        EXPECT_EQ(daysOf(c.subject), c.days);
        if (*c.inFile)
            EXPECT_NE(calendarFile().find(c.inFile), std::string::npos);
        else
            EXPECT_EQ(calendarFile().find("SUMMARY:一\r\n"), std::string::npos);
    }
    EXPECT_NE(calendarFile().find("EXDATE:20090316T100000\r\n"), std::string::npos);

    // An appointment of its own goes at once, without a question.
    selectRow(18, 0);
    NextDialog none([](HWND dialog) { pressButton(dialog, IDCANCEL); });
    command(IDM_POP_DELETE);
    EXPECT_FALSE(none.seen());
    EXPECT_TRUE(daysOf(L"朝会").empty());
    EXPECT_EQ(calendarFile().find("UID:morning"), std::string::npos);
}

TEST_F(CommandsTest, TheJumpDialogOpensOnTheCursorDayAndShowsTheChosenOne)
{
    startInMarch();
    struct Case {
        SYSTEMTIME from;
        SYSTEMTIME chosen;
        int button;
        const char* shownAfter;
    } cases[] = {
        {dateOf(2009, 3, 18), dateAt(2011, 7, 15), IDOK, "2011-07-15"},
        {dateOf(2009, 5, 31), dateAt(2008, 2, 29), IDOK, "2008-02-29"},
        {dateOf(2009, 3, 18), dateAt(2011, 7, 15), IDCANCEL, "2009-03-18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen.wYear << "-" << c.chosen.wMonth << "-" << c.chosen.wDay << " "
                                        << c.button);
        jumpTo(c.from);
        SYSTEMTIME opened = {};
        std::wstring jumpText, cancelText;
        NextDialog jump([&](HWND dialog) {
            SendDlgItemMessageW(dialog, IDC_JUMP_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&opened));
            jumpText = NextDialog::textOf(dialog, IDOK);
            cancelText = NextDialog::textOf(dialog, IDCANCEL);
            SYSTEMTIME date = c.chosen;
            SendDlgItemMessageW(dialog, IDC_JUMP_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
            pressButton(dialog, c.button);
        });
        command(IDM_JUMP_DATE);
        ASSERT_TRUE(jump.seen());
        EXPECT_EQ(jump.caption(), L"指定日へジャンプ");
        EXPECT_EQ(jumpText, L"ジャンプ");
        EXPECT_EQ(cancelText, L"キャンセル");
        EXPECT_EQ(opened.wYear, c.from.wYear);
        EXPECT_EQ(opened.wMonth, c.from.wMonth);
        EXPECT_EQ(opened.wDay, c.from.wDay);
        EXPECT_EQ(shown(), c.shownAfter);
        EXPECT_EQ(GetFocus(), mainWindow);
    }
}

TEST_F(CommandsTest, TheJumpDialogTakesTheNumberBeingTypedWhenEnterIsPressed)
{
    startInMarch();
    NextDialog jump([](HWND dialog) {
        // Into the picker, on to its month, "5" for May, and Enter: a single
        // digit that could still be the first of two.
        HWND picker = GetDlgItem(dialog, IDC_JUMP_DATE);
        SetFocus(picker);
        SendMessageW(picker, WM_KEYDOWN, VK_RIGHT, 0);
        SendMessageW(picker, WM_KEYDOWN, VK_RIGHT, 0);
        SendMessageW(picker, WM_CHAR, L'5', 0);
        PostMessageW(picker, WM_KEYDOWN, VK_RETURN, 0);
    });
    command(IDM_JUMP_DATE);
    ASSERT_TRUE(jump.seen());
    EXPECT_EQ(shown(), "2009-05-18");
}

// A date typed into the dialog's text field, plain or in an era, is the one
// jumped to; one that names no day is explained and the month stays.
TEST_F(CommandsTest, TheJumpDialogTakesATypedDate)
{
    using dialogscript::on;
    startInMarch();
    struct Case {
        const wchar_t* typed;
        const char* shownAfter;
        const wchar_t* message;  // the error box's, when the date is refused
    } cases[] = {
        {L"R8.12.24", "2026-12-24", nullptr},
        {L"令和元年5月1日", "2019-05-01", nullptr},
        {L"2026-12-24", "2026-12-24", nullptr},
        {L"12/24", "2009-12-24", nullptr},  // this year's (today is 2009-03-18 here)
        {L"20261224", "2026-12-24", nullptr},
        {L"H31.5.1", "2009-03-18", L"平成の日付は2019年4月30日までです。"},
        {L"  ", "2009-05-05", nullptr},  // nothing typed: the picker's day
        {L"R8.13.1", "2009-03-18", L"月は1から12までの数で入力してください。"},
        {L"R8.2.30", "2009-03-18", L"2026年2月に30日はありません。"},
        {L"R1.4.30", "2009-03-18", L"令和の日付は2019年5月1日からです。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.typed));
        jumpTo(dateOf(2009, 3, 18));
        std::wstring shownMessage;
        std::vector<dialogscript::Step> steps = {on(L"指定日へジャンプ", [&](HWND dialog) {
            // Each button's label fits it, with room for its edge.
            for (int id : {IDOK, IDCANCEL}) {
                HWND button = GetDlgItem(dialog, id);
                const std::wstring label = NextDialog::textOf(dialog, id);
                WindowDC dc(button);
                SelectGuard font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
                SIZE size = {};
                GetTextExtentPoint32W(dc.get(), label.c_str(), static_cast<int>(label.size()), &size);
                RECT room;
                GetClientRect(button, &room);
                EXPECT_LE(size.cx + 2 * GetSystemMetrics(SM_CXEDGE) * 2, room.right) << toUtf8(label);
            }
            SYSTEMTIME date = dateAt(2009, 5, 5);
            SendDlgItemMessageW(dialog, IDC_JUMP_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
            SetDlgItemTextW(dialog, IDC_JUMP_TEXT, c.typed);
            dialogscript::press(dialog, IDOK);
        })};
        if (c.message) {
            steps.push_back(on(L"エラー", [&](HWND box) {
                shownMessage = NextDialog::textOf(box, 0xFFFF);
                dialogscript::press(box, IDOK);
            }));
            // Still open, with the typed text to correct; cancelled here.
            steps.push_back(on(L"指定日へジャンプ", [&](HWND dialog) {
                EXPECT_EQ(NextDialog::textOf(dialog, IDC_JUMP_TEXT), c.typed);
                dialogscript::press(dialog, IDCANCEL);
            }));
        }
        dialogscript::playing(steps, [] {
            command(IDM_JUMP_DATE);
            return 0;
        });
        EXPECT_EQ(shown(), c.shownAfter);
        if (c.message) {
            EXPECT_EQ(shownMessage, c.message);
        }
    }
}

TEST_F(CommandsTest, RightInTheDayListOpensTheRowAndSelectsItAgain)
{
    startInMarch();
    const std::string before = calendarFile();
    struct Case {
        int day, row;
    } cases[] = {
        {16, 1},  // an occurrence: the store's view of it
        {18, 0},  // an appointment of its own
        {18, 1},  // the empty row: a new appointment on the 18th
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << " row " << c.row);
        selectRow(c.day, c.row);
        // Whatever screen the store opens is left unchanged.
        NextDialog screen([](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); });
        SendMessageW(mainWindow, WM_VKEYTOITEM, MAKEWPARAM(VK_RIGHT, c.row), reinterpret_cast<LPARAM>(dayList));
        EXPECT_EQ(shown(), "2009-03-" + std::to_string(c.day));
        EXPECT_EQ(SendMessageW(dayList, LB_GETCURSEL, 0, 0), c.row);
        EXPECT_EQ(GetFocus(), dayList);
        EXPECT_TRUE(editItemsEnabled());
    }
    EXPECT_EQ(calendarFile(), before);
}

// "設定" over the month: a new first weekday restarts the rows on Monday
// with the cursor on the same day, and a new background colour is in the
// views' brush as soon as the sheet closes.
TEST_F(CommandsTest, SettingsTakeEffectInTheMonthAtOnce)
{
    using namespace sheetsteps;
    startInMarch();
    goTo(2009, 3, 18);
    dialogscript::playing({onPage(behaviourPage,
                                  [](HWND page) {
                                      SendDlgItemMessageW(page, IDC_FIRST_WEEKDAY, CB_SETCURSEL, 1, 0);
                                      SetDlgItemTextW(page, IDC_BAR_START, L"7");
                                      SetDlgItemTextW(page, IDC_BAR_END, L"21");
                                  }),
                           pressChange(backgroundPage, IDC_CHANGE_BASE_BG), pickRgb(RGB(250, 240, 230)),
                           closed(pickerTitle), pressOk()},
                          [] {
                              command(IDM_SETTINGS);
                              return 0;
                          });
    EXPECT_EQ(monthGrid.cells[0].weekday, 1);
    EXPECT_EQ(shown(), "2009-03-18");
    EXPECT_EQ(monthGrid.cells[monthGrid.cursor].weekday, 3) << "the 18th is a Wednesday";
    LOGBRUSH brush = {};
    GetObjectW(baseBrush, sizeof brush, &brush);
    EXPECT_EQ(brush.lbColor, RGB(250, 240, 230));
    // The sheet made the pictures again, and the month picture shows the new one.
    EXPECT_EQ(SendDlgItemMessageW(mainWindow, IDC_MONTH_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0),
              reinterpret_cast<LRESULT>(monthImage));
    const std::string file = folder.read(L"Mirovele.config");
    EXPECT_NE(file.find("FirstDayWeek =\"1\""), std::string::npos);
    EXPECT_NE(file.find("BarStartTime =\"7\""), std::string::npos);
    EXPECT_NE(file.find("BaseBg =\"250,240,230\""), std::string::npos);
}

// New, edit, delete of one occurrence and paste, each through its command;
// then "元に戻す" four times and "やり直し" twice: after each the file holds
// exactly what it held at that point, and the menu greys what cannot be done.
TEST_F(CommandsTest, UndoAndRedoTakeBackEachCommandAndMakeItAgain)
{
    startInMarch();
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(mainMenuBar, SHCMBM_GETSUBMENU, 0, 1));
    auto menuOpens = [&] { SendMessageW(mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 1); };
    menuOpens();
    EXPECT_TRUE(greyed(IDM_UNDO));
    EXPECT_TRUE(greyed(IDM_REDO));

    auto editorSets = [](const wchar_t* subject) {
        return [subject](HWND dialog) {
            SetDlgItemTextW(dialog, subjectId, subject);
            pressButton(dialog, IDOK);
        };
    };
    std::vector<std::string> files{calendarFile()};
    {
        goTo(2009, 3, 19);
        NextDialog editor(editorSets(L"歯医者"));
        command(IDM_NEW);
        ASSERT_TRUE(editor.seen());
        files.push_back(calendarFile());
    }
    {
        selectRow(18, 0);
        NextDialog editor(editorSets(L"朝会（延長）"));
        command(IDM_EDIT);
        ASSERT_TRUE(editor.seen());
        files.push_back(calendarFile());
    }
    {
        selectRow(16, 1);
        NextDialog question([](HWND dialog) { pressButton(dialog, IDC_DELETE_THIS_ONLY); });
        command(IDM_DELETE);
        ASSERT_TRUE(question.seen());
        files.push_back(calendarFile());
    }
    selectRow(16, 0);
    command(IDM_COPY);
    goTo(2009, 3, 20);
    command(IDM_PASTE);
    files.push_back(calendarFile());
    for (size_t k = 1; k < files.size(); ++k)
        ASSERT_NE(files[k], files[k - 1]) << "step " << k << " changed nothing";
    EXPECT_EQ(daysOf(L"一"), (std::vector<int>{2, 9, 16, 20, 23, 30}));

    menuOpens();
    EXPECT_FALSE(greyed(IDM_UNDO));
    EXPECT_TRUE(greyed(IDM_REDO));
    for (size_t k = files.size() - 1; k > 0; --k) {
        command(IDM_UNDO);
        EXPECT_EQ(calendarFile(), files[k - 1]) << "after taking back step " << k;
    }
    EXPECT_EQ(daysOf(L"二"), (std::vector<int>{2, 9, 16, 23, 30}));
    menuOpens();
    EXPECT_TRUE(greyed(IDM_UNDO));
    EXPECT_FALSE(greyed(IDM_REDO));
    for (size_t k = 1; k <= 2; ++k) {
        command(IDM_REDO);
        EXPECT_EQ(calendarFile(), files[k]) << "after making step " << k << " again";
    }
    // The month shows what the file holds.
    goTo(2009, 3, 18);
    key(VK_RETURN);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"朝会（延長）", L""}));
    menuOpens();
    EXPECT_FALSE(greyed(IDM_UNDO));
    EXPECT_FALSE(greyed(IDM_REDO));

    // Ctrl+Z and Ctrl+Y are the windows' keys for them.
    HACCEL keys = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_SHORTCUT_KEYS));
    ACCEL table[32] = {};
    const int count = CopyAcceleratorTableW(keys, table, 32);
    int found = 0;
    for (int i = 0; i < count; ++i) {
        if (table[i].cmd != IDM_UNDO && table[i].cmd != IDM_REDO)
            continue;
        ++found;
        EXPECT_EQ(table[i].key, table[i].cmd == IDM_UNDO ? 'Z' : 'Y');
        EXPECT_EQ(table[i].fVirt & (FVIRTKEY | FCONTROL | FSHIFT | FALT), FVIRTKEY | FCONTROL);
    }
    EXPECT_EQ(found, 2);
}
