// The appointment screens driven as a person would: the store's Display and
// Edit open them over a window that is the device screen, a script run from
// a timer inside their modal loops fills the controls and presses the
// buttons and keys, and the test looks at the store, the file and the
// category database afterwards.
#include "platform/appointment_screens/appointment_screens.h"
#include "platform/appointment_screens/screen_ids.h"
#include "platform/appointment_screens/screen_texts.h"
#include "platform/device_screen.h"
#include "platform/pim_volume.h"
#include "platform/program_folder.h"
#include "platform/shell/aygshell.h"
#include "tests/pim/store_fixture.h"
#include "tests/support/dialog_driving.h"
#include "tests/support/dialog_script.h"
#include "tools/bitmap_file.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace dialogscript;
using namespace pimtest;
using pim::resultOk;

namespace {

// The class is registered once in SetUpTestSuite and used for the owner window. The captions below
// tell a script step which window it acts on, so they have to agree with the captions the screens
// put up. An edit of a single occurrence has a longer caption, which the tests spell out where
// they need it.
const wchar_t ownerClass[] = L"ScreensTestOwner";
const wchar_t editorTitle[] = L"予定の編集";
const wchar_t newTitle[] = L"新しい予定";
const wchar_t viewerTitle[] = L"予定の表示";
const wchar_t questionTitle[] = L"繰り返しの予定";
const wchar_t messageTitle[] = L"予定";
const int messageTextId = 0xFFFF;  // the text of a message box

// Reads at most 1023 characters; anything longer is cut. The buffer starts zeroed, so an id the
// dialog does not have gives the same empty string as an empty field, and a wrong id can pass for
// a cleared control.
std::wstring textOf(HWND dialog, int id)
{
    wchar_t text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}

// Replaces the whole text in one call, without key messages. Where the path of single characters
// matters, type() is used instead.
void setText(HWND dialog, int id, const wchar_t* text)
{
    SetDlgItemTextW(dialog, id, text);
}

// Typed as characters, as the input method hands them to the control.
void type(HWND control, const std::wstring& text)
{
    // Posted, not sent: the characters reach the control only when the modal loop next takes
    // messages from the queue. A step that types cannot read the result itself; a later step has
    // to. The 1 in the last argument is the repeat count of the key.
    for (wchar_t c : text)
        PostMessageW(control, WM_CHAR, c, 1);
}

// A picker refuses a SYSTEMTIME whose date is not valid and keeps its old value, so the pickers
// that show only a time are given a full date too. The result of the message is not looked at.
// Setting the value this way stands for the control's content only; where the dialog has to react
// to the change, pickedByHand follows.
void pickTime(HWND dialog, int id, int y, int m, int d, int h = 0, int mi = 0)
{
    SYSTEMTIME t = {};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    SendDlgItemMessageW(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
}

// The picker changed as if by the person: its notice reaches the dialog.
void pickedByHand(HWND dialog, int id)
{
    NMDATETIMECHANGE change = {};
    change.nmhdr = {GetDlgItem(dialog, id), static_cast<UINT_PTR>(id), DTN_DATETIMECHANGE};
    // The notice carries the value the picker holds now, so pickTime has to come first. dwFlags
    // stays zero from the initialiser, which is GDT_VALID, a picker with a date in it.
    SendDlgItemMessageW(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&change.st));
    SendMessageW(dialog, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&change));
}

// Reads the picker back as the control holds it. With no such control the message goes nowhere and
// the zeroed structure comes back, so a wrong id shows as year 0 and hour 0.
SYSTEMTIME picked(HWND dialog, int id)
{
    SYSTEMTIME t = {};
    SendDlgItemMessageW(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    return t;
}

void showTab(HWND dialog, int page)
{
    HWND tabs = GetDlgItem(dialog, editorTabsId);
    // TCM_SETCURSEL moves the selection without sending TCN_SELCHANGE to the parent. The notice is
    // therefore sent by hand after it; without that the tab would look chosen while the dialog had
    // not been told to change its page.
    SendMessageW(tabs, TCM_SETCURSEL, page, 0);
    NMHDR change = {tabs, static_cast<UINT_PTR>(editorTabsId), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(dialog, WM_NOTIFY, editorTabsId, reinterpret_cast<LPARAM>(&change));
}

void choose(HWND dialog, int id, int index)
{
    HWND list = GetDlgItem(dialog, id);
    // CB_SETCURSEL does not raise CBN_SELCHANGE, so the command is sent afterwards, when the
    // dialog can already read the new selection. The index counts from zero in the order of the
    // list.
    SendMessageW(list, CB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

void setCheck(HWND dialog, int id, bool on)
{
    // BM_SETCHECK changes the mark and sends no BN_CLICKED, so the dialog is not told. That is
    // enough for boxes whose state is read later; chooseRadio adds the click.
    SendDlgItemMessageW(dialog, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void chooseRadio(HWND dialog, int id)
{
    // Setting one radio button by message does not clear its neighbours, as a real click on an
    // automatic one would. The loop sets the three end choices so that just the wanted one is
    // marked, and only then is the click reported, so the dialog finds a consistent group.
    for (int r : {endNeverId, endOnDateId, endAfterId})
        setCheck(dialog, r, r == id);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The category list's rows: name and tick.
std::vector<std::pair<std::wstring, bool>> categoryRows(HWND dialog)
{
    HWND list = GetDlgItem(dialog, categoryListId);
    std::vector<std::pair<std::wstring, bool>> rows;
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        LVITEMW item = {};
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        // A list view keeps the check box as a state image number in bits 12 to 15 of the item
        // state: 1 is an empty box, 2 a ticked one. A ticked row gives 0x2000, and 0x2000 >> 12 is
        // 2.
        bool on = ((SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12) == 2;
        rows.emplace_back(text, on);
    }
    return rows;
}

void tickCategory(HWND dialog, int row, bool on)
{
    LVITEMW state = {};
    // The mask limits the change to the state image bits, so the row's selection and focus stay as
    // they are. Ticking writes image 2, clearing writes image 1, the same numbers categoryRows
    // reads.
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
    SendDlgItemMessageW(dialog, categoryListId, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
}

int focusedId()
{
    // GetFocus knows only the windows of the calling thread. It works here because the script's
    // steps run inside the modal loop, on the thread that owns the dialog. 0 means that no window
    // of this thread has the focus.
    HWND focus = GetFocus();
    return focus ? GetDlgCtrlID(focus) : 0;
}

// 6 April 2009 is a Monday, so April holds the occurrences 6, 13, 20 and 27, which the tests take
// as month(2009, 4)[0] to [3]. Moving the start or the rule shifts those indexes and the dates
// expected after them. X-OTHER is a line outside the appointment's usual properties.
const std::string weekly = "DTSTART:20090406T100000\r\nDTEND:20090406T110000\r\nSUMMARY:週例\r\n"
                           "LOCATION:会議室A\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\nCATEGORIES:仕事,重要\r\n"
                           "DESCRIPTION:議題\\n報告\r\nX-OTHER:keep\r\n";
// An appointment in May whose every text is long.
const std::string longTexts =
    "DTSTART:20090501T090000\r\nDTEND:20090502T183000\r\n"
    "SUMMARY:第3四半期の営業戦略と来年度の予算編成に関する合同会議（関係部署全員出席）\r\n"
    "LOCATION:東京都千代田区丸の内一丁目 本社ビル 23階 大会議室A・B（受付で名前を伝えてください）\r\n"
    "CATEGORIES:仕事,重要,個人,休日,プロジェクト,営業部,経理部,総務部\r\n"
    "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;UNTIL=20091231T235959\r\n"
    "DESCRIPTION:一\\n二\\n三\\n四\\n五\\n六\\n七\\n八\\n九\\n十\r\n";
// One event on Tuesday 14 April 2009, 10:00 to 11:00, without a rule. Editing it therefore goes
// straight to the editor, with no question about the series before it. Several tests count on
// these hours and on the weekday.
const std::string single = "DTSTART:20090414T100000\r\nDTEND:20090414T110000\r\nSUMMARY:打合せ\r\nCATEGORIES:仕事\r\n";

// A store as the program opens it, over a window that is the device screen,
// with the category database the device starts with.
class AppointmentDialogs : public StoreTest {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(SHInitExtraControls());
        ASSERT_TRUE(registerOwnerClass(ownerClass));
        installAppointmentScreens();
    }

    void SetUp() override
    {
        StoreTest::SetUp();
        // Number, tab, name on each line. The file is written and the program folder pointed at it
        // before the volume is mounted, so the mounted folder already holds the four categories.
        // The editor test relies on their order for its row numbers and on 4 being the highest
        // number.
        writeFile(folder / "pim" / "categories.txt", "1\t仕事\n2\t個人\n3\t休日\n4\t重要\n");
        useProgramFolder(folder.wstring() + L"\\");
        ASSERT_TRUE(mountPimFolder());
        owner = CreateWindowExW(0, ownerClass, L"Mirovele", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
        // Lets the messages from creating and showing the window be handled before a test opens a
        // dialog over it.
        pump();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the window goes first, its last messages are handled, and only
        // then are the volume and the folder taken away. GoogleTest runs this also when an
        // assertion in SetUp failed; owner may then still be null, and DestroyWindow simply
        // reports failure.
        DestroyWindow(owner);
        pump();
        unmountPimFolder();
        useProgramFolder(L"");
        StoreTest::TearDown();
    }

    // Wider than high: the device turned to landscape.
    void turnToLandscape()
    {
        RECT frame, client;
        GetWindowRect(owner, &frame);
        GetClientRect(owner, &client);
        // The client area is what gets swapped, not the outer frame, so the width of borders and
        // caption is worked out first and added back. A client of 240 by 320 with 16 and 39 of
        // frame becomes a window of 336 by 279, whose client is 320 by 240. A second call would
        // turn it back, so each test calls this once.
        const int extraX = (frame.right - frame.left) - client.right,
                  extraY = (frame.bottom - frame.top) - client.bottom;
        SetWindowPos(owner, nullptr, 0, 0, client.bottom + extraX, client.right + extraY, SWP_NOMOVE | SWP_NOZORDER);
        pump();
    }

    // The tests use the item where they need Edit and Display with an owner window, or SetProps;
    // the appointment's own Edit is called here without one. The result of QueryItem is not
    // checked, so a failed query shows up as a null item at the caller.
    std::shared_ptr<pim::Item> itemOf(const std::shared_ptr<pim::Appointment>& a)
    {
        std::shared_ptr<pim::Item> item;
        a->QueryItem(item);
        return item;
    }

    // Reads the file rather than anything kept in memory, so a comparison with it proves that the
    // change was written.
    std::string categoryDatabase() { return readFile(folder / "pim" / "categories.txt"); }

    HWND owner = nullptr;
};

}  // namespace

TEST(ScreenTexts, DatesTimesAndRecurrenceInWords)
{
    using pim::RepeatChoice;
    using pim::RepeatKind;
    // Builds a choice from the defaults of RepeatChoice and changes only what the case names. The
    // cases that leave the interval alone thus also check that the default interval is worded as
    // plain 毎日, 毎週 or 毎月, without a number.
    auto choice = [](RepeatKind kind, std::function<void(RepeatChoice&)> fill) {
        RepeatChoice c;
        c.kind = kind;
        fill(c);
        return c;
    };
    struct Case {
        RepeatChoice choice;
        const wchar_t* words;
    };
    const Case cases[] = {
        {choice(RepeatKind::daily, [](auto&) {}), L"毎日"},
        {choice(RepeatKind::daily, [](auto& c) { c.interval = 2; }), L"2日ごと"},
        {choice(RepeatKind::weekly, [](auto& c) { c.weekdays = 1u << 2; }), L"毎週 火曜日"},
        {choice(RepeatKind::weekly,
                [](auto& c) {
                    // Bit 0 is Sunday. 0x2A is binary 101010, so bits 1, 3 and 5 are set: Monday,
                    // Wednesday and Friday. In the same way 1u << 2 above is Tuesday.
                    c.weekdays = 0x2A;
                    c.interval = 2;
                }),
         L"2週間ごと 月・水・金曜日"},
        {choice(RepeatKind::monthlyByDay, [](auto& c) { c.monthDay = 10; }), L"毎月 10日"},
        {choice(RepeatKind::monthlyByDay,
                [](auto& c) {
                    // Minus one counts from the end of the month, and the words say 末日 instead of
                    // a number. The last week of the month is given in the same way below, as
                    // weekOfMonth -1, and becomes 最終.
                    c.monthDay = -1;
                    c.interval = 3;
                }),
         L"3か月ごと 末日"},
        {choice(RepeatKind::monthlyByWeekday,
                [](auto& c) {
                    c.weekOfMonth = 2;
                    c.weekday = 3;
                }),
         L"毎月 第2 水曜日"},
        {choice(RepeatKind::monthlyByWeekday,
                [](auto& c) {
                    c.weekOfMonth = -1;
                    c.weekday = 5;
                }),
         L"毎月 最終 金曜日"},
        {choice(RepeatKind::yearly,
                [](auto& c) {
                    c.month = 4;
                    c.monthDay = 14;
                    c.end = pim::RepeatEnd::onDate;
                    // The last day is held as a day number, not as a wall time. 14 April 2012 is a
                    // Saturday, and the weekday in the expected words has to be worked out from
                    // that number.
                    c.untilDay = daysFromCivil(2012, 4, 14);
                }),
         L"毎年 4月14日（2012年4月14日(土)まで）"},
        {choice(RepeatKind::weekly,
                [](auto& c) {
                    c.weekdays = 1u << 1;
                    c.end = pim::RepeatEnd::afterCount;
                    c.count = 10;
                }),
         L"毎週 月曜日（10回）"},
        {choice(RepeatKind::other, [](auto&) {}), L"独自の繰り返し"},
        {choice(RepeatKind::none, [](auto&) {}), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(repeatInWords(c.choice), c.words);

    struct Range {
        std::int64_t start, end;
        bool allDay;
        const wchar_t* words;
    };
    // The end of an all-day range is exclusive: 30 December to 2 January reads as ending on 1
    // January, and a range of one day names its day once. A timed range repeats only what differs
    // at its end: the time alone on the same day, the day within the same month, the month and day
    // across months. Hours have no leading zero, minutes have two digits.
    const Range ranges[] = {
        {pim::makeWall(2009, 4, 14, 10), pim::makeWall(2009, 4, 14, 11, 30), false, L"2009年4月14日(火) 10:00～11:30"},
        {pim::makeWall(2009, 4, 14, 22), pim::makeWall(2009, 4, 15, 2), false,
         L"2009年4月14日(火) 22:00～15日(水) 2:00"},
        {pim::makeWall(2009, 4, 30, 22), pim::makeWall(2009, 5, 1, 1, 5), false,
         L"2009年4月30日(木) 22:00～5月1日(金) 1:05"},
        {pim::makeWall(2009, 4, 14), pim::makeWall(2009, 4, 15), true, L"2009年4月14日(火) 終日"},
        {pim::makeWall(2009, 12, 30), pim::makeWall(2010, 1, 2), true, L"2009年12月30日(水)～2010年1月1日(金) 終日"},
    };
    for (const Range& r : ranges) {
        pim::AppointmentForm form;
        form.start = r.start;
        form.end = r.end;
        form.allDay = r.allDay;
        EXPECT_EQ(timeRangeInWords(form), r.words);
    }
}

// Everything the editor offers, filled in through its controls: the store
// and the file hold it after OK, and the category database keeps the new
// category.
TEST_F(AppointmentDialogs, EditorStoresWhatWasFilledInOnOk)
{
    // X-OTHER with a parameter is a line no control of the editor shows. It is there to prove that
    // storing the edited fields keeps the rest of the event as it was.
    writeFile(file, calendarOf(event("s", single + "X-OTHER;P=1:keep\r\n")));
    ASSERT_EQ(open(), resultOk);
    std::vector<std::pair<std::wstring, bool>> rowsShown;
    // playing opens the editor through its last argument and returns what that call returned,
    // while the steps run inside the modal loop. What a step sees is kept in locals captured by
    // reference and compared once the dialog is gone.
    pim::HResult hr = playing({on(editorTitle,
                                  [&](HWND d) {
                                      EXPECT_EQ(textOf(d, subjectId), L"打合せ");
                                      setText(d, subjectId, L"企画会議");
                                      setText(d, locationId, L"本社 3F");
                                      pickTime(d, startDateId, 2009, 4, 21);
                                      pickTime(d, startTimeId, 2009, 4, 21, 13, 30);
                                      pickTime(d, endDateId, 2009, 4, 21);
                                      pickTime(d, endTimeId, 2009, 4, 21, 15, 0);
                                      showTab(d, editorPageRepeat);
                                      choose(d, repeatKindId, 2);  // 毎週
                                      // Sunday is +0, so +4 is Thursday. Tuesday is not ticked
                                      // here, yet the rule expected below is TU,TH: the editor
                                      // itself supplies the weekday of the start, and both the old
                                      // start on the 14th and the new one on the 21st are
                                      // Tuesdays.
                                      setCheck(d, firstWeekdayId + 4, true);
                                      chooseRadio(d, endAfterId);
                                      setText(d, countId, L"5");
                                      showTab(d, editorPageCategories);
                                      // Read before the tick below, so the rows show how the event
                                      // and the database fill the list: only 仕事 is ticked, and the
                                      // order is that of the file.
                                      rowsShown = categoryRows(d);
                                      tickCategory(d, 1, true);  // 個人
                                      // Enter in the new name's box adds it; the editor stays.
                                      SetFocus(GetDlgItem(d, newCategoryId));
                                      type(GetFocus(), L"旅行");
                                      // The characters and Enter are posted to the same control
                                      // and so arrive in that order, after this step has returned.
                                      // That is why the notes and OK are left to a second step;
                                      // pressing OK here would come before the new category was
                                      // entered.
                                      postKey(GetFocus(), VK_RETURN);
                                  }),
                               on(editorTitle,
                                  [&](HWND d) {
                                      showTab(d, editorPageNotes);
                                      setText(d, notesId, L"一行目\r\n二行目");
                                      press(d, IDOK);
                                  })},
                              [&] { return month(2009, 4)[0]->Edit(); });
    ASSERT_EQ(hr, resultOk);
    EXPECT_EQ(rowsShown, (std::vector<std::pair<std::wstring, bool>>{
                             {L"仕事", true}, {L"個人", false}, {L"休日", false}, {L"重要", false}}));
    // Five occurrences on Tuesdays and Thursdays from 21 April are 21, 23, 28, 30 April and 5 May.
    // The fifth falls outside the month asked for, so four are listed.
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{"企画会議 20090421T133000-20090421T150000 R",
                                                               "企画会議 20090423T133000-20090423T150000 R",
                                                               "企画会議 20090428T133000-20090428T150000 R",
                                                               "企画会議 20090430T133000-20090430T150000 R"}));
    std::string text = readFile(file);
    // 旅行 is among the expected categories although no step ticked it: adding a name in the box
    // also gives it to the appointment. The line break typed in the notes is stored as the escaped
    // \n of the calendar format. Each line is searched for on its own, so their order in the file
    // is not checked.
    for (const char* line :
         {"SUMMARY:企画会議\r\n", "LOCATION:本社 3F\r\n", "DTSTART:20090421T133000\r\n", "DTEND:20090421T150000\r\n",
          "RRULE:FREQ=WEEKLY;BYDAY=TU,TH;COUNT=5\r\n", "CATEGORIES:仕事,個人,旅行\r\n",
          "DESCRIPTION:一行目\\n二行目\r\n", "X-OTHER;P=1:keep\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(categoryDatabase(), "1\t仕事\n2\t個人\n3\t休日\n4\t重要\n5\t旅行\n");
}

// OK on an editor nobody changed writes nothing: every control gives back
// what it was shown, for every kind of recurrence and way of writing times.
TEST_F(AppointmentDialogs, UnchangedOkLeavesEveryKindOfEventAsWritten)
{
    // Each event uses a spelling that would change if the editor wrote its fields afresh: a
    // category missing from the database, an all-day end, a zone, UTC with a duration, WKST,
    // BYSETPOS=2 where 2WE would mean the same, UNTIL as a bare date or in UTC, BYHOUR, or no
    // summary at all. A new kind of recurrence or time belongs in this list.
    const char* events[] = {
        "DTSTART:20090414T100000\r\nDTEND:20090414T110000\r\nSUMMARY:一回\r\nCATEGORIES:よそ,仕事\r\n",
        "DTSTART;VALUE=DATE:20090414\r\nDTEND;VALUE=DATE:20090416\r\nSUMMARY:終日\r\n",
        "DTSTART;TZID=Europe/Berlin:20090414T100000\r\nDTEND;TZID=Europe/"
        "Berlin:20090414T113000\r\nSUMMARY:ベルリン\r\n",
        "DTSTART:20090414T010000Z\r\nDURATION:PT1H\r\nSUMMARY:UTC\r\n",
        "DTSTART:20090406T100000\r\nDTEND:20090406T110000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH\r\n",
        "DTSTART:20090406T100000\r\nDTEND:20090406T110000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO;WKST=SU\r\n",
        "DTSTART:20090430T100000\r\nDTEND:20090430T110000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=12\r\n",
        "DTSTART:20090408T100000\r\nDTEND:20090408T110000\r\nRRULE:FREQ=MONTHLY;BYDAY=WE;BYSETPOS=2\r\n",
        "DTSTART:20090429T100000\r\nDTEND:20090429T110000\r\nRRULE:FREQ=MONTHLY;INTERVAL=3;BYDAY=-1WE\r\n",
        "DTSTART;VALUE=DATE:20090414\r\nRRULE:FREQ=YEARLY;UNTIL=20150414\r\nSUMMARY:記念日\r\n",
        "DTSTART:20090414T100000\r\nDTEND:20090414T110000\r\nRRULE:FREQ=DAILY;INTERVAL=3;UNTIL=20090430T145959Z\r\n",
        "DTSTART:20090414T100000\r\nDTEND:20090414T110000\r\nRRULE:FREQ=DAILY;BYHOUR=10,15\r\n",
    };
    for (const char* lines : events) {
        writeFile(file, calendarOf(event("e", lines)));
        ASSERT_EQ(open(), resultOk);
        // Taken after the store was opened, so the comparison covers only what the edit does to
        // the file.
        const std::string before = readFile(file);
        std::shared_ptr<pim::Appointment> item;  // the series itself for a series
        // Each file holds a single event, reached here as number 1. Taking it by number gives the
        // series and not one of its days, so no question comes up and the script needs only the
        // editor's step.
        ASSERT_EQ(app->GetItemFromOid(1, item), resultOk) << lines;
        pim::HResult hr = playing({on(editorTitle, [](HWND d) { press(d, IDOK); })}, [&] { return item->Edit(); });
        EXPECT_EQ(hr, resultOk) << lines;
        EXPECT_EQ(readFile(file), before) << lines;
    }
}

// A new appointment: typed characters (as the input method gives them) go
// into the subject; Esc discards everything, Enter stores.
TEST_F(AppointmentDialogs, NewAppointmentEscDiscardsEnterStores)
{
    ASSERT_EQ(open(), resultOk);
    std::shared_ptr<pim::Appointment> created;
    // Neither the appointment nor the file exists in the store's folder at this point. Only the
    // start is set below; the end of 16:00 expected later, one hour after 15:00, is not given by
    // the test.
    ASSERT_EQ(app->CreateItem(pim::appointmentItem, created), resultOk);
    auto item = itemOf(created);
    ASSERT_EQ(item->SetProps(0, pim::propStart, pim::fileTimeTicksFromSeconds(pim::makeWall(2009, 4, 9, 15))),
              resultOk);
    // The same item is edited in both rounds, Esc first. If Esc left the typed text in the item,
    // the second round would begin with 歯医者 already in the field and typing would not give the
    // plain text expected there. The order cannot be turned round, since after Enter the file
    // exists.
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
        SYSTEMTIME start = {}, end = {};
        pim::HResult hr = playing({on(newTitle,
                                      [&](HWND d) {
                                          start = picked(d, startTimeId);
                                          end = picked(d, endTimeId);
                                          type(GetDlgItem(d, subjectId), L"歯医者");
                                      }),
                                   on(newTitle,
                                      [&](HWND d) {
                                          // The characters posted by the step before have been
                                          // handled by now. They were posted straight to the
                                          // control, so the text alone says nothing about the
                                          // focus; the next check shows that the subject has it
                                          // without the script placing it there.
                                          EXPECT_EQ(textOf(d, subjectId), L"歯医者");
                                          EXPECT_EQ(focusedId(), subjectId);
                                          postKey(GetFocus(), key);
                                      })},
                                  [&] { return item->Edit(owner); });
        EXPECT_EQ(hr, resultOk);
        // Day and hour in one number: the 9th at 15 o'clock is 9 * 100 + 15 = 915.
        EXPECT_EQ(start.wDay * 100 + start.wHour, 915);
        EXPECT_EQ(end.wHour, 16);
        if (key == VK_ESCAPE) {
            EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is stored before OK";
        }
    }
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{"歯医者 20090409T150000-20090409T160000"}));
}

// An end before the start is refused with a message; the editor stays, and
// nothing is stored. Moving the start moves the end with it.
TEST_F(AppointmentDialogs, EndBeforeStartIsRefusedAndTheEndFollowsTheStart)
{
    writeFile(file, calendarOf(event("s", single)));
    ASSERT_EQ(open(), resultOk);
    const std::string before = readFile(file);
    std::wstring message;
    bool stillOpen = false;
    SYSTEMTIME followed = {};
    pim::HResult hr = playing({on(editorTitle,
                                  [&](HWND d) {
                                      // A valid change beside the invalid end. If the refused OK
                                      // stored anything at all, the file would differ from what
                                      // was read before.
                                      setText(d, subjectId, L"変更");
                                      pickTime(d, endTimeId, 2009, 4, 14, 9, 0);
                                      // The message box runs its own modal loop inside the
                                      // handling of OK, so the steps for the box come next in the
                                      // script, and the editor's third step can run only after the
                                      // box is closed.
                                      press(d, IDOK);
                                  }),
                               on(messageTitle,
                                  [&](HWND box) {
                                      message = textOf(box, messageTextId);
                                      press(box, IDOK);
                                  }),
                               on(editorTitle,
                                  [&](HWND d) {
                                      stillOpen = true;
                                      EXPECT_EQ(focusedId(), endTimeId);
                                      pickTime(d, startTimeId, 2009, 4, 14, 12, 0);
                                      // The editor moves the end only when it is told of the
                                      // change. Without this notice the start would read 12:00 and
                                      // the end would still be 9:00.
                                      pickedByHand(d, startTimeId);
                                      followed = picked(d, endTimeId);
                                      press(d, IDCANCEL);
                                  })},
                              [&] { return month(2009, 4)[0]->Edit(); });
    EXPECT_EQ(hr, resultOk);
    EXPECT_NE(message.find(L"終了が開始より前"), std::wstring::npos) << toUtf8(message);
    EXPECT_TRUE(stillOpen);
    // 10:00-09:00 was an hour short; 12:00 keeps that.
    EXPECT_EQ(followed.wHour, 11);
    EXPECT_EQ(readFile(file), before);
}

// A day typed as text under a date picker, plain or in an era, is the
// picker's day once the field is left or OK is pressed; the start's end
// follows it as it does a picked start. A text that names no day is
// explained on OK and nothing is written.
TEST_F(AppointmentDialogs, DatesTypedAsTextAreTakenOrExplained)
{
    // Era years count from 1: 平成 21 is 1988 + 21 = 2009, 令和 3 is 2018 + 3 = 2021, and 元年 is year
    // 1, here 2019. In the first case the end has no text and moves with the start, keeping its
    // hour. The second has full-width characters. The refused ones are a day February 2009 lacks
    // and a day before 令和 began.
    struct Case {
        const wchar_t* start;
        const wchar_t* end;
        bool leaveField;      // the start's field is left before OK
        const char* written;  // DTSTART and DTEND, or "" when refused
        const wchar_t* message;
    } cases[] = {
        {L"R3.4.21", L"", true, "DTSTART:20210421T100000\r\nDTEND:20210421T110000\r\n", nullptr},
        {L"ｈ２１．４．２０", L"令和元年5月1日", false, "DTSTART:20090420T100000\r\nDTEND:20190501T110000\r\n",
         nullptr},
        {L"", L"2009-04-16", false, "DTSTART:20090414T100000\r\nDTEND:20090416T110000\r\n", nullptr},
        {L"H21.2.30", L"", true, "", L"2009年2月に30日はありません。"},
        {L"", L"R1.4.30", false, "", L"令和の日付は2019年5月1日からです。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(std::wstring(c.start) + L" " + c.end));
        writeFile(file, calendarOf(event("s", single)));
        ASSERT_EQ(open(), resultOk);
        const std::string before = readFile(file);
        std::wstring message;
        SYSTEMTIME left = {};
        // Starts as a dash so that a text never read cannot be taken for the empty one expected
        // after the field is left.
        std::wstring leftText = L"-";
        int refusedFocus = 0;
        std::vector<Step> steps = {on(editorTitle, [&](HWND d) {
            setText(d, startDateTextId, c.start);
            setText(d, endDateTextId, c.end);
            if (c.leaveField) {
                // SetFocus sends its focus messages before it returns, so leaving the field takes
                // effect within this step and the picker can be read on the next line. The cases
                // with leaveField false never leave the field this way and test that OK takes the
                // text by itself.
                SetFocus(GetDlgItem(d, startDateTextId));
                SetFocus(GetDlgItem(d, subjectId));
                left = picked(d, startDateId);
                leftText = textOf(d, startDateTextId);
            }
            press(d, IDOK);
        })};
        // Only a refused case has a message box and an editor that stays open to be cancelled. For
        // the others OK ends the script, and further steps would wait for windows that do not
        // come.
        if (c.message) {
            steps.push_back(on(messageTitle, [&](HWND box) {
                message = textOf(box, messageTextId);
                press(box, IDOK);
            }));
            steps.push_back(on(editorTitle, [&](HWND d) {
                refusedFocus = focusedId();
                press(d, IDCANCEL);
            }));
        }
        EXPECT_EQ(playing(steps, [&] { return month(2009, 4)[0]->Edit(); }), resultOk);
        if (c.message) {
            EXPECT_EQ(message, c.message);
            // The focus has to return to the field whose text was refused. In these cases a
            // refused start has a text in the start field, while a refused end leaves the start
            // empty, so the first character of the start tells which field is meant.
            EXPECT_EQ(refusedFocus, *c.start ? startDateTextId : endDateTextId);
            EXPECT_EQ(readFile(file), before);
        } else {
            EXPECT_NE(readFile(file).find(c.written), std::string::npos) << readFile(file);
        }
        if (c.leaveField && !c.message) {
            EXPECT_EQ(left.wYear, 2021);
            EXPECT_EQ(left.wMonth, 4);
            EXPECT_EQ(left.wDay, 21);
            EXPECT_EQ(leftText, L"");
        }
    }
}

// An occurrence: the question comes first. 今回のみ makes an override;
// キャンセル changes nothing; すべて changes the series' own event.
TEST_F(AppointmentDialogs, OccurrenceQuestionDecidesWhatChanges)
{
    writeFile(file, calendarOf(event("w", weekly)));
    ASSERT_EQ(open(), resultOk);
    std::vector<std::wstring> buttons;
    std::wstring lockedNote;
    pim::HResult hr = playing({on(questionTitle,
                                  [&](HWND q) {
                                      for (int id : {scopeWholeSeriesId, scopeThisOccurrenceId, IDCANCEL})
                                          buttons.push_back(textOf(q, id));
                                      postKey(GetFocus(), VK_RETURN);  // 今回のみ is the default
                                  }),
                               on(L"予定の編集（今回のみ）",
                                  [&](HWND d) {
                                      setText(d, subjectId, L"振替");
                                      showTab(d, editorPageRepeat);
                                      // For a single occurrence the recurrence cannot be changed:
                                      // even with its page chosen, the list of kinds stays hidden.
                                      EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, repeatKindId)));
                                      press(d, IDOK);
                                  })},
                              [&] { return month(2009, 4)[1]->Edit(); });
    ASSERT_EQ(hr, resultOk);
    EXPECT_EQ(buttons, (std::vector<std::wstring>{L"すべて", L"今回のみ", L"キャンセル"}));
    std::string text = readFile(file);
    // The override is tied to the day it replaces by the start that day had in the series, 13
    // April 10:00, the second Monday. Its own new subject stands beside it in the file.
    EXPECT_NE(text.find("RECURRENCE-ID:20090413T100000\r\n"), std::string::npos);
    EXPECT_NE(text.find("SUMMARY:振替\r\n"), std::string::npos);
    EXPECT_NE(text.find("SUMMARY:週例\r\nLOCATION:会議室A\r\nRRULE"), std::string::npos) << "the series stays";

    const std::string afterOverride = readFile(file);
    // The third Monday, which has no override. The script has just the question in it: after キャンセル
    // no editor may open, and the call still counts as a success.
    hr = playing({on(questionTitle, [](HWND q) { press(q, IDCANCEL); })}, [&] { return month(2009, 4)[2]->Edit(); });
    EXPECT_EQ(hr, resultOk);
    EXPECT_EQ(readFile(file), afterOverride);

    hr = playing({on(questionTitle, [](HWND q) { press(q, scopeWholeSeriesId); }),
                  on(editorTitle,
                     [](HWND d) {
                         EXPECT_EQ(textOf(d, subjectId), L"週例");
                         setText(d, locationId, L"会議室B");
                         press(d, IDOK);
                     })},
                 [&] { return month(2009, 4)[2]->Edit(); });
    EXPECT_EQ(hr, resultOk);
    // Changing the series leaves the overridden day alone: 13 April keeps 振替 and the other three
    // days keep the subject of the series. The place is not part of this summary, so it is looked
    // for in the file below.
    EXPECT_EQ(
        monthSummary(2009, 4),
        (std::vector<std::string>{"週例 20090406T100000-20090406T110000 R", "振替 20090413T100000-20090413T110000 R",
                                  "週例 20090420T100000-20090420T110000 R", "週例 20090427T100000-20090427T110000 R"}));
    text = readFile(file);
    EXPECT_NE(text.find("LOCATION:会議室B\r\n"), std::string::npos);
    EXPECT_NE(text.find("RECURRENCE-ID:20090413T100000\r\n"), std::string::npos) << "the override stays";
}

// The viewer shows the occurrence in words; 編集 goes to the editor, and
// the viewer comes back with the change; Esc closes it.
TEST_F(AppointmentDialogs, ViewerShowsTheAppointmentAndOpensTheEditor)
{
    writeFile(file, calendarOf(event("w", weekly)));
    ASSERT_EQ(open(), resultOk);
    std::vector<std::wstring> first, second;
    auto read = [](HWND v, std::vector<std::wstring>& into) {
        // The order of the ids fixes the indexes used after the run: 0 is the subject, 2 the time
        // and 3 the recurrence.
        for (int id : {viewerSubjectId, viewerPlaceId, viewerWhenId, viewerRepeatId, viewerCategoriesId, viewerNotesId})
            into.push_back(textOf(v, id));
    };
    pim::HResult hr = playing({on(viewerTitle,
                                  [&](HWND v) {
                                      read(v, first);
                                      press(v, viewerEditId);
                                  }),
                               on(questionTitle, [](HWND q) { press(q, scopeThisOccurrenceId); }),
                               on(L"予定の編集（今回のみ）",
                                  [](HWND d) {
                                      setText(d, subjectId, L"週例（延長）");
                                      pickTime(d, endTimeId, 2009, 4, 20, 12, 0);
                                      press(d, IDOK);
                                  }),
                               on(viewerTitle,
                                  [&](HWND v) {
                                      read(v, second);
                                      postKey(GetFocus(), VK_ESCAPE);
                                  })},
                              [&] { return itemOf(month(2009, 4)[2])->Display(owner); });
    EXPECT_EQ(hr, resultOk);
    // The stored \n of the description is shown as a line break of the control, \r\n, and the
    // categories are joined with 、 instead of the comma of the file. The date is that of the
    // occurrence opened, 20 April, not the start of the series.
    EXPECT_EQ(first, (std::vector<std::wstring>{L"週例", L"会議室A", L"2009年4月20日(月) 10:00～11:00", L"毎週 月曜日",
                                                L"仕事、重要", L"議題\r\n報告"}));
    // Fatal, because the lines below index into the vector. It stays empty if the viewer never
    // came back after the edit.
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second[0], L"週例（延長）");
    EXPECT_EQ(second[2], L"2009年4月20日(月) 10:00～12:00");
    // The day is now an override of its own, yet the viewer still words the recurrence of the
    // series it belongs to.
    EXPECT_EQ(second[3], L"毎週 月曜日");
}

// Tab goes through the page shown and the buttons, in reading order;
// controls of the other pages are passed over.
TEST_F(AppointmentDialogs, TabGoesThroughThePageInReadingOrder)
{
    writeFile(file, calendarOf(event("s", single)));
    ASSERT_EQ(open(), resultOk);
    std::vector<int> order;
    std::vector<Step> steps;
    // Each step notes where the focus is and then moves it on, so the first entry is where the
    // editor put the focus when it opened. Twelve steps match the twelve stops expected below; a
    // new control on the first page needs one more of both.
    for (int i = 0; i < 12; ++i) {
        steps.push_back(on(editorTitle, [&](HWND d) {
            order.push_back(focusedId());
            // Handed to the dialog manager at once, as the dialog's loop
            // would hand it on: no other program's window can take the
            // focus between the key and its effect.
            MSG tab = {GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
            EXPECT_TRUE(IsDialogMessageW(d, &tab));
        }));
    }
    steps.push_back(on(editorTitle, [](HWND d) { press(d, IDCANCEL); }));
    ASSERT_EQ(playing(steps, [&] { return month(2009, 4)[0]->Edit(); }), resultOk);
    EXPECT_EQ(order, (std::vector<int>{subjectId, locationId, startDateId, startTimeId, startDateTextId, endDateId,
                                       endTimeId, endDateTextId, allDayId, IDOK, IDCANCEL, editorTabsId}));
}

// Each screen covers the device screen in portrait and in landscape; on
// every page each control lies inside it, none overlaps another, and the
// texts of labels and buttons fit them.
TEST_F(AppointmentDialogs, ScreensFitTheDeviceScreenInBothShapes)
{
    // And an appointment whose every text is long: the viewer's buttons and
    // notes keep their places.
    writeFile(file, calendarOf(event("w", weekly) + event("long", longTexts)));
    ASSERT_EQ(open(), resultOk);
    std::vector<std::string> problems;
    // Problems are collected as text and reported at the end, with the shape and page in front.
    // One bad control thus does not end the script in the middle of a modal dialog, and a single
    // run lists whatever is wrong in both shapes.
    auto inspect = [&](HWND dialog, const std::string& where) {
        RECT screen = deviceScreenRect(), frame;
        GetWindowRect(dialog, &frame);
        if (!EqualRect(&screen, &frame))
            problems.push_back(where + ": not full screen");
        RECT client;
        GetClientRect(dialog, &client);
        std::vector<std::pair<HWND, RECT>> shown;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child))
                continue;
            RECT r;
            GetWindowRect(child, &r);
            // Two points, the corners of the rectangle, go from screen to client coordinates of
            // the dialog, so they can be held against its client area.
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            std::string name = where + " control " + std::to_string(GetDlgCtrlID(child)) + " \"" +
                               toUtf8(textOf(dialog, GetDlgCtrlID(child))) + "\"";
            if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom || r.right <= r.left ||
                r.bottom <= r.top)
                problems.push_back(name + ": outside the screen");
            // Each control is compared with those visited before it, which covers every pair once.
            // IntersectRect is false for rectangles that only share an edge, so controls may
            // touch. The tab control counts like any other: it may be no more than the strip, with
            // the page's controls outside it.
            for (const auto& [other, o] : shown) {
                RECT both;
                if (IntersectRect(&both, &r, &o))
                    problems.push_back(name + ": overlaps " + std::to_string(GetDlgCtrlID(other)));
            }
            shown.emplace_back(child, r);
            wchar_t cls[32] = {};
            GetClassNameW(child, cls, 32);
            if (lstrcmpiW(cls, WC_TABCONTROLW) == 0) {
                // Every tab in view, without the arrows that scroll to the others.
                RECT last = {}, tabsClient;
                int tabCount = static_cast<int>(SendMessageW(child, TCM_GETITEMCOUNT, 0, 0));
                SendMessageW(child, TCM_GETITEMRECT, tabCount - 1, reinterpret_cast<LPARAM>(&last));
                GetClientRect(child, &tabsClient);
                // When the tabs do not fit, the tab control makes itself a child window with
                // scroll arrows. A visible one means that tabs are out of view even if the last
                // rectangle looked right.
                HWND arrows = GetWindow(child, GW_CHILD);
                if (last.right > tabsClient.right || (arrows && IsWindowVisible(arrows)))
                    problems.push_back(name + ": tabs cut off");
            }
            if (lstrcmpiW(cls, L"Edit") == 0) {
                // The hint an empty field shows is whole in it.
                wchar_t hint[64] = {};
                if (SendMessageW(child, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(hint), 64) && hint[0]) {
                    RECT area;
                    // The formatting rectangle, not the client area, is where an edit control
                    // draws its text; it leaves out the margins, so the hint is measured against
                    // the room it really has.
                    SendMessageW(child, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
                    HDC dc = GetDC(child);
                    // A DC from GetDC starts with the system font, so the control's own font has
                    // to be selected before measuring, or the widths would be those of another
                    // font. The old one is put back before the DC is released.
                    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)));
                    SIZE size = {};
                    GetTextExtentPoint32W(dc, hint, static_cast<int>(wcslen(hint)), &size);
                    SelectObject(dc, old);
                    ReleaseDC(child, dc);
                    if (size.cx > area.right - area.left)
                        problems.push_back(name + ": hint \"" + toUtf8(hint) + "\" cut off");
                }
            }
            LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
            // With SS_CENTERIMAGE a label's text stands on one line, so the width of that line
            // decides whether it fits. Static controls without the style are not measured, because
            // their text may wrap.
            bool isLabel = lstrcmpiW(cls, L"Static") == 0 && (style & SS_CENTERIMAGE);
            bool isButton = lstrcmpiW(cls, L"Button") == 0;
            if (isLabel || isButton) {
                std::wstring text = textOf(dialog, GetDlgCtrlID(child));
                HDC dc = GetDC(child);
                HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)));
                SIZE size = {};
                GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
                SelectObject(dc, old);
                ReleaseDC(child, dc);
                int room = r.right - r.left;
                UINT kind = static_cast<UINT>(style & BS_TYPEMASK);
                // A check box or radio button loses part of its width to the mark and a small gap.
                // At 100 wide with a mark of 15, the text has 100 - 19 = 81 left. One drawn like a
                // push button has no mark and keeps the whole width.
                if (isButton && !(style & BS_PUSHLIKE) && (kind == BS_AUTOCHECKBOX || kind == BS_AUTORADIOBUTTON))
                    room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
                if (size.cx > room || size.cy > r.bottom - r.top)
                    problems.push_back(name + ": text cut off");
            }
        }
    };
    // Portrait has to come first: the window is turned once and stays turned for the rest of the
    // test.
    for (bool landscape : {false, true}) {
        if (landscape)
            turnToLandscape();
        const std::string shape = landscape ? "landscape" : "portrait";
        std::vector<Step> steps;
        steps.push_back(on(viewerTitle, [&](HWND v) {
            inspect(v, shape + " viewer");
            press(v, viewerEditId);
        }));
        steps.push_back(on(questionTitle, [](HWND q) { press(q, scopeWholeSeriesId); }));
        for (int page = 0; page < 4; ++page) {
            // page is captured by value because the steps run in playing, after this loop has
            // ended; a reference would no longer name the page meant. shape and inspect are still
            // alive then, so references to them will do.
            steps.push_back(on(editorTitle, [&, page](HWND d) {
                showTab(d, page);
                if (page == editorPageRepeat) {
                    // The tallest kind: a weekly choice shows its weekdays.
                    inspect(d, shape + " editor page " + std::to_string(page));
                    for (int kind : {3, 4, 5}) {
                        choose(d, repeatKindId, kind);
                        inspect(d, shape + " editor repeat kind " + std::to_string(kind));
                    }
                    // Back to weekly, the kind this appointment opened with, so the pages that
                    // follow are looked at in the state they started from. The script cancels the
                    // editor in the end, so none of these choices is stored.
                    choose(d, repeatKindId, 2);
                    return;
                }
                inspect(d, shape + " editor page " + std::to_string(page));
            }));
        }
        steps.push_back(on(editorTitle, [](HWND d) { press(d, IDCANCEL); }));
        steps.push_back(on(viewerTitle, [](HWND v) { press(v, IDCANCEL); }));
        // The second entry of April is the weekly event on the 13th; the long one begins only in
        // May. As an occurrence it brings up the question, which the script answers with the whole
        // series so that the recurrence page shows its controls.
        EXPECT_EQ(playing(steps, [&] { return itemOf(month(2009, 4)[1])->Display(owner); }), resultOk);
        EXPECT_EQ(playing({on(viewerTitle,
                              [&](HWND v) {
                                  inspect(v, shape + " long viewer");
                                  press(v, IDCANCEL);
                              })},
                          [&] { return itemOf(month(2009, 5)[0])->Display(owner); }),
                  resultOk);
    }
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}

// A screen that cannot be shown (no window to stand on) is a failure, and
// nothing changes.
TEST_F(AppointmentDialogs, ScreenThatCannotBeShownFails)
{
    writeFile(file, calendarOf(event("s", single)));
    ASSERT_EQ(open(), resultOk);
    const std::string before = readFile(file);
    // Created and destroyed at once, to get a handle that no longer names a window. A null owner
    // would not test the same thing, as null is a legal value for a window without an owner.
    HWND gone = CreateWindowExW(0, ownerClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    auto item = itemOf(month(2009, 4)[0]);
    // Failures are negative result codes, so any of them passes; the test does not tie itself to
    // one particular code.
    EXPECT_LT(item->Display(gone), 0);
    EXPECT_LT(item->Edit(gone), 0);
    EXPECT_EQ(readFile(file), before);
}

namespace {

// The device screen as a picture, from the screen itself (pop-ups included).
void saveScreen(const std::wstring& path)
{
    RECT r = deviceScreenRect();
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with the memory DC: a new memory DC holds a one-pixel
    // monochrome bitmap, and a bitmap compatible with it would be black and white.
    HBITMAP picture = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
    // GDI wants a bitmap out of its DC before its bits are read or it is deleted, so it is taken
    // out before writeBmp and DeleteObject.
    SelectObject(memory, old);
    EXPECT_TRUE(writeBmp(picture, path));
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

}  // namespace

// Not a check: pictures of every screen for a person to look at, written
// to the folder MIROVEL_SNAP_DIR names (run with --gtest_also_run_disabled_tests).
TEST_F(AppointmentDialogs, DISABLED_Pictures)
{
    wchar_t out[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"MIROVEL_SNAP_DIR", out, MAX_PATH))
        GTEST_SKIP() << "MIROVEL_SNAP_DIR names no folder";
    writeFile(file, calendarOf(event("w", weekly) + event("long", longTexts)));
    ASSERT_EQ(open(), resultOk);
    HDC screenDc = GetDC(nullptr);
    // The resolution goes into the file names, so runs at different scalings into one folder keep
    // their pictures apart, as in 96-portrait-viewer.bmp.
    const std::wstring dpi = std::to_wstring(GetDeviceCaps(screenDc, LOGPIXELSY));
    ReleaseDC(nullptr, screenDc);
    for (bool landscape : {false, true}) {
        if (landscape)
            turnToLandscape();
        const std::wstring prefix = std::wstring(out) + L"\\" + dpi + (landscape ? L"-landscape-" : L"-portrait-");
        auto snap = [&](const wchar_t* name) {
            // name is copied into the returned step, because snap's parameter is gone when the
            // step runs. prefix is taken by reference and lives until the end of this round, after
            // playing has returned.
            return [&, name](HWND d) {
                // Paints the dialog and its controls at once. saveScreen copies what is on the
                // screen, so painting left for later would be missing from the picture.
                RedrawWindow(d, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                saveScreen(prefix + name + L".bmp");
            };
        };
        std::vector<Step> steps;
        int waits = 0;
        // True on every fourth call only: calls 1, 2 and 3 give false, call 4 gives true. The
        // counter is held by reference, so the copies of this step in the script share it, and
        // each one ends on a multiple of four and leaves the next a full wait.
        auto settle = [&waits] { return ++waits % 4 == 0; };  // a few ticks for the screen to be drawn
        steps.push_back(settle);
        steps.push_back(on(viewerTitle, snap(L"viewer")));
        steps.push_back(on(viewerTitle, [](HWND v) { press(v, viewerEditId); }));
        steps.push_back(settle);
        steps.push_back(on(questionTitle, snap(L"question")));
        steps.push_back(on(questionTitle, [](HWND q) { press(q, scopeWholeSeriesId); }));
        const wchar_t* pages[] = {L"editor-appointment", L"editor-repeat", L"editor-categories", L"editor-notes"};
        for (int page = 0; page < 4; ++page) {
            steps.push_back(on(editorTitle, [page](HWND d) {
                showTab(d, page);
                if (page == editorPageRepeat) {
                    // Chosen so that the picture shows the page with an end date in use. The
                    // editor is cancelled later, so the event keeps its endless rule for the
                    // landscape round.
                    chooseRadio(d, endOnDateId);
                }
            }));
            steps.push_back(settle);
            steps.push_back(on(editorTitle, snap(pages[page])));
        }
        steps.push_back(on(editorTitle, [](HWND d) { press(d, IDCANCEL); }));
        steps.push_back(on(viewerTitle, [](HWND v) { press(v, IDCANCEL); }));
        EXPECT_EQ(playing(steps, [&] { return itemOf(month(2009, 4)[1])->Display(owner); }), resultOk);
        waits = 0;
        EXPECT_EQ(playing({settle, on(viewerTitle, snap(L"viewer-long")),
                           on(viewerTitle, [](HWND v) { press(v, IDCANCEL); })},
                          [&] { return itemOf(month(2009, 5)[0])->Display(owner); }),
                  resultOk);
    }
}
