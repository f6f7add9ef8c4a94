// Another program changes the calendar file while the month is on the
// screen (the companion, a sync tool, an editor writing in place): the
// window shows the change by itself, the cursor and the chosen row where
// they were; a command on a row whose appointment went meanwhile says so;
// nothing is read again under an open dialog; a file that is no longer a
// calendar is said once and left as it is.

#include "app/calendar_watching.h"
#include "res/resource.h"
#include "tests/app/app_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

std::string event(const char* uid, const char* subject, const char* start, const char* end)
{
    return std::string("BEGIN:VEVENT\r\nUID:") + uid + "\r\nSUMMARY:" + subject + "\r\nDTSTART:" + start +
           "\r\nDTEND:" + end + "\r\nEND:VEVENT\r\n";
}

// Today is 18 March 2009.
const std::string morning = event("morning", "朝会", "20090318T090000", "20090318T100000");
const std::string early = event("early", "早朝", "20090318T070000", "20090318T080000");
const std::string visit = event("visit", "来客", "20090325T140000", "20090325T150000");

class ChangesElsewhereTest : public AppFixture {
protected:
    // The other program's write: the file rewritten in place.
    void writeElsewhere(const std::string& events) const
    {
        folder.write(L"pim\\calendar.ics",
                     "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//tests//EN\r\n" + events + "END:VCALENDAR\r\n");
    }

    void startWith(const std::string& events)
    {
        folder.makeFolder(L"pim");
        writeElsewhere(events);
        ASSERT_TRUE(start());
    }

    // The program's loop until `done` holds; false when it did not within
    // three times the second a change may take to show.
    static bool runUntil(const std::function<bool()>& done)
    {
        for (int waited = 0; waited < 3000; waited += 50) {
            if (done())
                return true;
            runProgramLoop(50);
        }
        return done();
    }

    static bool showsSubject(const std::wstring& subject)
    {
        for (const Appointment& a : monthAppointments)
            if (a.subject == subject)
                return true;
        return false;
    }

    static LRESULT selectedRow() { return SendMessageW(dayList, LB_GETCURSEL, 0, 0); }
};

TEST_F(ChangesElsewhereTest, TheMonthFollowsTheFileKeepingTheCursorAndTheChosenRow)
{
    startWith(morning);
    key(VK_RETURN);  // into the day list, 朝会 chosen
    ASSERT_EQ(GetFocus(), dayList);
    ASSERT_EQ(selectedRow(), 0);

    // An earlier appointment comes in on the same day, and one a week later.
    writeElsewhere(early + morning + visit);
    ASSERT_TRUE(runUntil([] { return showsSubject(L"来客"); }));
    EXPECT_EQ(shown(), "2009-03-18");
    EXPECT_EQ(dayListSubjects(), (std::vector<std::wstring>{L"早朝", L"朝会", L""}));
    EXPECT_EQ(GetFocus(), dayList);
    EXPECT_EQ(selectedRow(), 1) << "朝会 stays chosen, one row down";
    EXPECT_FALSE(greyed(IDM_DELETE));

    // The chosen one goes: nothing is chosen, and nothing can be deleted.
    writeElsewhere(early + visit);
    ASSERT_TRUE(runUntil([] { return !showsSubject(L"朝会"); }));
    EXPECT_EQ(dayListSubjects(), (std::vector<std::wstring>{L"早朝", L""}));
    EXPECT_EQ(selectedRow(), LB_ERR);
    EXPECT_NE(GetFocus(), dayList);
    EXPECT_TRUE(greyed(IDM_DELETE));
    EXPECT_EQ(shown(), "2009-03-18");
}

TEST_F(ChangesElsewhereTest, ACommandOnAnAppointmentThatWentMeanwhileSaysSo)
{
    wchar_t gone[200] = {};
    LoadStringW(GetModuleHandleW(nullptr), IDS_APPOINTMENT_GONE, gone, 200);
    ASSERT_NE(gone[0], L'\0');
    startWith("");
    for (const UINT command : {IDM_DELETE, IDM_EDIT, IDM_COPY, IDM_CUT}) {
        SCOPED_TRACE(command);
        writeElsewhere(early + morning);
        ASSERT_TRUE(runUntil([] { return showsSubject(L"朝会"); }));
        key(VK_RETURN);
        SendMessageW(dayList, LB_SETCURSEL, 1, 0);
        // Taken away the moment before the command, before the program heard.
        writeElsewhere(early);
        NextDialog box([](HWND dialog) { pressButton(dialog, IDOK); });
        SendMessageW(mainWindow, WM_COMMAND, command, 0);
        EXPECT_TRUE(box.seen());
        EXPECT_EQ(box.text(), gone);
        EXPECT_TRUE(greyed(IDM_PASTE)) << "nothing went onto the clipboard";
        EXPECT_EQ(dayListSubjects(), (std::vector<std::wstring>{L"早朝", L""})) << "shown as it is now";
    }
}

TEST_F(ChangesElsewhereTest, NothingIsReadAgainUnderAnOpenDialog)
{
    startWith(morning);
    size_t shownUnderTheDialog = 0;
    NextDialog jump([&](HWND dialog) {
        writeElsewhere(morning + visit);
        // Long past the time a change takes to show.
        runProgramLoop(1200);
        shownUnderTheDialog = monthAppointments.size();
        pressButton(dialog, IDCANCEL);
    });
    command(IDM_JUMP_DATE);
    ASSERT_TRUE(jump.seen());
    EXPECT_EQ(shownUnderTheDialog, 1u);
    EXPECT_TRUE(runUntil([] { return showsSubject(L"来客"); })) << "shown once the dialog closed";
}

TEST_F(ChangesElsewhereTest, AFileThatIsNoLongerACalendarIsSaidOnceAndLeftAlone)
{
    startWith(morning);
    const std::string notes = "メモ: これは予定表ではありません\r\n";
    {
        folder.write(L"pim\\calendar.ics", notes);
        NextDialog box([](HWND dialog) { pressButton(dialog, IDOK); });
        EXPECT_TRUE(runUntil([&] { return box.seen(); }));
        EXPECT_NE(box.text().find(L"読めなくなりました"), std::wstring::npos);
    }
    {
        // Changed again, still no calendar: nothing more to say.
        folder.write(L"pim\\calendar.ics", notes + notes);
        NextDialog box([](HWND dialog) { pressButton(dialog, IDOK); });
        runProgramLoop(calendarSettleMs + 1500);
        EXPECT_FALSE(box.seen());
    }
    EXPECT_EQ(folder.read(L"pim\\calendar.ics"), notes + notes);
    writeElsewhere(visit);
    EXPECT_TRUE(runUntil([] { return showsSubject(L"来客"); })) << "a calendar again";
}

}  // namespace
