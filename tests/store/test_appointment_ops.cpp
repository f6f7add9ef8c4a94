// The appointment operations against a scratch store: copy, cut and paste
// through the clipboard, deleting a series or one occurrence, the failure
// numbers, and the start of a new appointment. Every change must be in the
// file at once, so results are read back from a store opened again.

#include "base/utf8.h"
#include "res/resource.h"
#include "store/appointment_ops.h"
#include "tests/store/store_fixture.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// 3 April 2009 (a Friday) 10:00-11:00.
const std::string single = vevent("single", "SUMMARY:single\r\nDTSTART:20090403T100000\r\nDTEND:20090403T110000\r\n");
// Mondays 6, 13, 20 and 27 April 10:00-11:30, from March.
const std::string weekly = vevent("weekly", "SUMMARY:weekly\r\nDTSTART:20090302T100000\r\nDTEND:20090302T113000\r\n"
                                            "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n");
const std::string other = vevent("other", "SUMMARY:other\r\nDTSTART:20090408T090000\r\nDTEND:20090408T093000\r\n");

class AppointmentOpsTest : public StoreFixture {
protected:
    void TearDown() override
    {
        StoreFixture::TearDown();
        EXPECT_EQ(poomSession.clipboardItem, nullptr) << "the clipboard outlived its session";
    }

    // Opens the store over `events` with April 2009 on display.
    void openApril(const std::string& events)
    {
        closeDataSources();
        ASSERT_EQ(open(events), 0);
        buildMonth(monthOf(2009, 4));
    }

    // The program ends and starts again: what the store shows now comes from
    // the file alone.
    void restart()
    {
        closeDataSources();
        ASSERT_EQ(openDataSources(nullptr), 0);
        buildMonth(monthOf(2009, 4));
    }

    static void cursorOn(int day)
    {
        buildMonth(monthOf(2009, 4));
        monthGrid.cursor = static_cast<short>(cellOfDay(day));
    }

    // The record of `subject` that starts on `day` of April.
    static const Appointment& record(const wchar_t* subject, int day)
    {
        for (const Appointment& a : monthAppointments)
            if (a.subject == subject && a.start.wMonth == 4 && a.start.wDay == day)
                return a;
        ADD_FAILURE() << "no record starting on " << day;
        static const Appointment none;
        return none;
    }

    // Every record of `subject` in April: "DD HH:MM-DD HH:MM", with "*" for
    // an occurrence of a series, in the order of the month.
    static std::string summary(const wchar_t* subject)
    {
        std::string text;
        for (const Appointment& a : monthAppointments) {
            if (a.subject != subject)
                continue;
            char line[40];
            std::snprintf(line, sizeof line, "%s%02d %02d:%02d-%02d %02d:%02d%s", text.empty() ? "" : ", ",
                          a.start.wDay, a.start.wHour, a.start.wMinute, a.end.wDay, a.end.wHour, a.end.wMinute,
                          a.recurring ? "*" : "");
            text += line;
        }
        return text;
    }

    // How many different store items `subject` is in April.
    static size_t itemsOf(const wchar_t* subject)
    {
        std::vector<std::uint32_t> oids;
        for (const Appointment& a : monthAppointments)
            if (a.subject == subject && std::find(oids.begin(), oids.end(), a.oid) == oids.end())
                oids.push_back(a.oid);
        return oids.size();
    }
};

}  // namespace

TEST_F(AppointmentOpsTest, PastingCopiesOrMovesKeepingTimeOfDayAndLength)
{
    struct Case {
        const char* name;
        std::string events;
        const wchar_t* subject;
        int from;
        bool cut;
        int to;
        const char* after;  // after pasting twice on `to`
        int clipboardState;
        size_t items;  // store items of the subject afterwards
    } cases[] = {
        {"copy of a single appointment", single, L"single", 3, false, 17,
         "03 10:00-03 11:00, 17 10:00-17 11:00, 17 10:00-17 11:00", 1, 3},
        {"cut of a single appointment", single, L"single", 3, true, 17, "17 10:00-17 11:00", 0, 1},
        // A copied occurrence becomes an appointment of its own; the series
        // keeps every week.
        {"copy of an occurrence", weekly, L"weekly", 13, false, 15,
         "06 10:00-06 11:30*, 13 10:00-13 11:30*, 15 10:00-15 11:30, 15 10:00-15 11:30, 20 10:00-20 11:30*, "
         "27 10:00-27 11:30*",
         1, 3},
        // A cut occurrence moves alone and stays part of its series.
        {"cut of an occurrence", weekly, L"weekly", 13, true, 15,
         "06 10:00-06 11:30*, 15 10:00-15 11:30*, 20 10:00-20 11:30*, 27 10:00-27 11:30*", 0, 1},
        {"cut over midnight", vevent("night", "SUMMARY:night\r\nDTSTART:20090403T220000\r\nDTEND:20090404T013000\r\n"),
         L"night", 3, true, 29, "29 22:00-30 01:30", 0, 1},
        {"copy of an all-day appointment",
         vevent("day", "SUMMARY:day\r\nDTSTART;VALUE=DATE:20090403\r\nDTEND;VALUE=DATE:20090404\r\n"), L"day", 3, false,
         30, "03 00:00-04 00:00, 30 00:00-01 00:00, 30 00:00-01 00:00", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openApril(c.events + other);
        const std::string file = folder.read(L"pim\\calendar.ics");
        const Appointment& source = record(c.subject, c.from);
        EXPECT_EQ(c.cut ? cutAppointment(source) : copyAppointment(source), 0);
        // Nothing moves before the paste.
        EXPECT_EQ(folder.read(L"pim\\calendar.ics"), file);
        cursorOn(c.to);
        EXPECT_EQ(pasteAppointment(), 0);
        cursorOn(c.to);
        EXPECT_EQ(pasteAppointment(), 0);
        EXPECT_EQ(poomSession.clipboardState, c.clipboardState);
        restart();
        EXPECT_EQ(summary(c.subject), c.after);
        EXPECT_EQ(itemsOf(c.subject), c.items);
        EXPECT_EQ(summary(L"other"), "08 09:00-08 09:30");
    }
}

// Copied in April, pasted after the month moved on to May: the copy lands on
// the cursor's day of the month on display, for a copy and for a cut.
TEST_F(AppointmentOpsTest, APasteLandsInTheMonthOnDisplay)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        openApril(single + other);
        const Appointment& source = record(L"single", 3);
        EXPECT_EQ(cut ? cutAppointment(source) : copyAppointment(source), 0);
        buildMonth(monthOf(2009, 5));
        monthGrid.cursor = static_cast<short>(cellOfDay(20));
        EXPECT_EQ(pasteAppointment(), 0);
        restart();
        EXPECT_EQ(summary(L"single"), cut ? "" : "03 10:00-03 11:00");
        buildMonth(monthOf(2009, 5));
        std::vector<int> mayDays;
        for (const Appointment& a : monthAppointments)
            if (a.subject == L"single" && a.start.wMonth == 5)
                mayDays.push_back(a.start.wDay);
        EXPECT_EQ(mayDays, std::vector<int>{20});
    }
}

TEST_F(AppointmentOpsTest, ACutReplacedOnTheClipboardIsDeletedUnlessItIsTakenAgain)
{
    struct Case {
        const char* name;
        const wchar_t* second;  // what is taken next, and on which day
        int day;
        bool cut;
        const char* single;  // what is left of the cut appointment
        const char* weekly;
        int clipboardState;
    } cases[] = {
        {"then copy another", L"other", 8, false, "", "06 10:00-06 11:30*, 20 10:00-20 11:30*, 27 10:00-27 11:30*", 1},
        {"then cut another", L"other", 8, true, "", "06 10:00-06 11:30*, 20 10:00-20 11:30*, 27 10:00-27 11:30*", 2},
        // The user changed their mind: the appointment stays where it is.
        {"then copy it again", L"single", 3, false, "03 10:00-03 11:00",
         "06 10:00-06 11:30*, 20 10:00-20 11:30*, 27 10:00-27 11:30*", 1},
        {"then cut it again", L"single", 3, true, "03 10:00-03 11:00",
         "06 10:00-06 11:30*, 20 10:00-20 11:30*, 27 10:00-27 11:30*", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openApril(single + weekly + other);
        // A cut occurrence replaced by a cut appointment ends as a deletion
        // of that occurrence alone.
        cutAppointment(record(L"weekly", 13));
        cutAppointment(record(L"single", 3));
        buildMonth(monthOf(2009, 4));
        const Appointment& next = record(c.second, c.day);
        c.cut ? cutAppointment(next) : copyAppointment(next);
        EXPECT_EQ(poomSession.clipboardState, c.clipboardState);
        restart();
        EXPECT_EQ(summary(L"single"), c.single);
        EXPECT_EQ(summary(L"weekly"), c.weekly);
        EXPECT_EQ(summary(L"other"), "08 09:00-08 09:30");
    }
}

TEST_F(AppointmentOpsTest, CutThenCopyGivesCopiesOfTheSecond)
{
    openApril(single + other);
    cutAppointment(record(L"single", 3));
    buildMonth(monthOf(2009, 4));
    copyAppointment(record(L"other", 8));
    cursorOn(21);
    pasteAppointment();
    restart();
    EXPECT_EQ(summary(L"single"), "");
    EXPECT_EQ(summary(L"other"), "08 09:00-08 09:30, 21 09:00-21 09:30");
}

TEST_F(AppointmentOpsTest, OnlyTheCutItemIsMarkedAsWaitingAndOnlyUntilItsPaste)
{
    openApril(single + weekly);
    copyAppointment(record(L"single", 3));
    EXPECT_FALSE(isWaitingCut(record(L"single", 3))) << "a copy leaves its original as it was";
    cutAppointment(record(L"weekly", 13));
    buildMonth(monthOf(2009, 4));
    EXPECT_TRUE(isWaitingCut(record(L"weekly", 13)));
    EXPECT_FALSE(isWaitingCut(record(L"weekly", 20))) << "another occurrence of the cut one";
    EXPECT_FALSE(isWaitingCut(record(L"single", 3)));
    cursorOn(22);
    ASSERT_EQ(pasteAppointment(), 0);
    buildMonth(monthOf(2009, 4));
    for (const Appointment& a : monthAppointments)
        EXPECT_FALSE(isWaitingCut(a)) << "after the paste, on the " << a.start.wDay;
}

TEST_F(AppointmentOpsTest, ACutAppointmentStaysWhereItWasWhenTheProgramEnds)
{
    openApril(single + weekly);
    cutAppointment(record(L"weekly", 20));
    cutAppointment(record(L"weekly", 20));  // taken again: still the same one
    restart();
    EXPECT_EQ(poomSession.clipboardState, 0);
    EXPECT_EQ(summary(L"weekly"), "06 10:00-06 11:30*, 13 10:00-13 11:30*, 20 10:00-20 11:30*, 27 10:00-27 11:30*");
    cutAppointment(record(L"single", 3));
    restart();
    EXPECT_EQ(summary(L"single"), "03 10:00-03 11:00");
}

TEST_F(AppointmentOpsTest, DeletingAnOccurrenceOrTheWholeItem)
{
    struct Case {
        const wchar_t* subject;
        int day;
        DeleteMode mode;
        const char* left;
        bool march;  // whether the series still has its March weeks
    } cases[] = {
        {L"weekly", 13, DeleteMode::thisOccurrence, "06 10:00-06 11:30*, 20 10:00-20 11:30*, 27 10:00-27 11:30*", true},
        {L"weekly", 13, DeleteMode::allOccurrences, "", false},
        {L"weekly", 27, DeleteMode::notRecurring, "", false},  // any mode but "this occurrence" takes the series
        {L"single", 3, DeleteMode::notRecurring, "", true},
        {L"single", 3, DeleteMode::thisOccurrence, "", true},  // a single appointment has no occurrence to spare
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << toUtf8(c.subject) << " mode " << static_cast<int>(c.mode));
        openApril(single + weekly + other);
        EXPECT_EQ(deleteAppointment(record(c.subject, c.day), c.mode), 0);
        restart();
        EXPECT_EQ(summary(c.subject), c.left);
        EXPECT_EQ(summary(L"other"), "08 09:00-08 09:30");
        buildMonth(monthOf(2009, 3));
        EXPECT_EQ(!summary(L"weekly").empty(), c.march);
    }
}

TEST_F(AppointmentOpsTest, FailuresGiveTheirNumbers)
{
    openApril(single + weekly);
    const HWND owner = nullptr;
    // The store's viewer and editor are not there for these operations: each
    // says which screen failed.
    EXPECT_EQ(showAppointment(owner, record(L"single", 3)), IDS_REGISTER_FAILED);
    EXPECT_EQ(showAppointment(owner, DayEntry{&record(L"single", 3)}), IDS_REGISTER_FAILED);
    EXPECT_EQ(showAppointment(owner, record(L"weekly", 13)), IDS_EDIT_FAILED);
    EXPECT_EQ(editAppointment(owner, record(L"single", 3)), IDS_EDIT_FAILED);
    EXPECT_EQ(editAppointment(owner, record(L"weekly", 13)), IDS_EDIT_FAILED);
    monthGrid.cursor = static_cast<short>(cellOfDay(9));
    EXPECT_EQ(newAppointmentOnCursorDay(owner), IDS_REGISTER_FAILED);
    // Nothing was stored by the editor that did not open.
    restart();
    EXPECT_EQ(monthAppointments.size(), 5u);

    // Records still shown for items that have gone from the store.
    const Appointment gone = record(L"single", 3), goneOccurrence = record(L"weekly", 13);
    Appointment missingWeek = record(L"weekly", 20);
    missingWeek.start.wDay = 21;  // no occurrence starts then
    ASSERT_EQ(deleteAppointment(gone, DeleteMode::notRecurring), 0);
    EXPECT_EQ(deleteAppointment(gone, DeleteMode::notRecurring), IDS_APPOINTMENT_GONE);
    ASSERT_EQ(deleteAppointment(goneOccurrence, DeleteMode::thisOccurrence), 0);
    // Each says the item is gone; copy and cut leave the clipboard as it was
    // (here holding a copy of the weekly series' 27th).
    buildMonth(monthOf(2009, 4));
    copyAppointment(record(L"weekly", 27));
    const Appointment* cases[] = {&gone, &goneOccurrence, &missingWeek};
    for (const Appointment* c : cases) {
        SCOPED_TRACE(c->start.wDay);
        EXPECT_EQ(showAppointment(owner, *c), IDS_APPOINTMENT_GONE);
        EXPECT_EQ(editAppointment(owner, *c), IDS_APPOINTMENT_GONE);
        EXPECT_EQ(deleteAppointment(*c, DeleteMode::thisOccurrence), IDS_APPOINTMENT_GONE);
        EXPECT_EQ(copyAppointment(*c), IDS_APPOINTMENT_GONE);
        EXPECT_EQ(cutAppointment(*c), IDS_APPOINTMENT_GONE);
        EXPECT_EQ(poomSession.clipboardState, 1);
    }
    cursorOn(28);
    EXPECT_EQ(pasteAppointment(), 0);
    buildMonth(monthOf(2009, 4));
    EXPECT_EQ(summary(L"weekly"), "06 10:00-06 11:30*, 20 10:00-20 11:30*, 27 10:00-27 11:30*, 28 10:00-28 11:30");
    // The whole series still goes, whichever occurrence's record names it.
    EXPECT_EQ(deleteAppointment(missingWeek, DeleteMode::allOccurrences), 0);
    restart();
    EXPECT_EQ(summary(L"weekly"), "28 10:00-28 11:30") << "the pasted copy stays";
}

TEST_F(AppointmentOpsTest, PastingWithAnEmptyClipboardChangesNothing)
{
    openApril(single);
    const std::string before = folder.read(L"pim\\calendar.ics");
    cursorOn(10);
    EXPECT_EQ(pasteAppointment(), 0);
    EXPECT_EQ(folder.read(L"pim\\calendar.ics"), before);
}

// The clipboard holds the contents as they were at the copy or the cut: a
// paste gives them whatever became of the original since, as one step that
// "元に戻す" takes back. A cut one that still exists is moved itself,
// whatever another program changed in it.
TEST_F(AppointmentOpsTest, PastingGivesWhatWasTakenWhateverBecameOfTheOriginal)
{
    // 3 April 10:00-11:00, with a place and notes that the paste must carry.
    const std::string detailed = vevent("detailed", "SUMMARY:detailed\r\nLOCATION:三階\r\nDESCRIPTION:資料を持参\r\n"
                                                    "DTSTART:20090403T100000\r\nDTEND:20090403T110000\r\n");
    // The same event as another program left it: renamed, moved, new notes.
    const std::string renamed = vevent("detailed", "SUMMARY:renamed\r\nLOCATION:三階\r\nDESCRIPTION:変更後\r\n"
                                                   "DTSTART:20090405T150000\r\nDTEND:20090405T160000\r\n");
    // The series without its occurrence of the 13th.
    const std::string weeklyWithout13th =
        vevent("weekly", "SUMMARY:weekly\r\nDTSTART:20090302T100000\r\nDTEND:20090302T113000\r\n"
                         "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nEXDATE:20090413T100000\r\n");
    const char* const deletedHere = nullptr;
    struct Case {
        const char* name;
        std::string events;
        const wchar_t* subject;
        int from;
        bool cut;
        const char* meanwhile;  // the events another program left, or deletedHere
        int to;
        const char* after;    // the subject's records once pasted
        const char* renamed;  // those of "renamed"
        int notes;            // the calendar's "資料を持参"
        int clipboardState;
    } cases[] = {
        {"copy, deleted here", detailed, L"detailed", 3, false, deletedHere, 17, "17 10:00-17 11:00", "", 1, 1},
        {"copy, deleted by another program", detailed, L"detailed", 3, false, "", 17, "17 10:00-17 11:00", "", 1, 1},
        {"copy, changed by another program", detailed, L"detailed", 3, false, renamed.c_str(), 17, "17 10:00-17 11:00",
         "05 15:00-05 16:00", 1, 1},
        // A copied occurrence is a single appointment at its time.
        {"copy of an occurrence, series deleted by another program", weekly, L"weekly", 13, false, "", 15,
         "15 10:00-15 11:30", "", 0, 1},
        {"cut, deleted by another program", detailed, L"detailed", 3, true, "", 17, "17 10:00-17 11:00", "", 1, 0},
        {"cut occurrence, deleted alone by another program", weekly, L"weekly", 13, true, weeklyWithout13th.c_str(), 15,
         "06 10:00-06 11:30*, 15 10:00-15 11:30, 20 10:00-20 11:30*, 27 10:00-27 11:30*", "", 0, 0},
        {"cut occurrence, series deleted by another program", weekly, L"weekly", 13, true, "", 15, "15 10:00-15 11:30",
         "", 0, 0},
        // The cut appointment itself moves at the time of day it was cut at,
        // and keeps what the other program wrote into it.
        {"cut, changed by another program", detailed, L"detailed", 3, true, renamed.c_str(), 17, "",
         "17 10:00-17 11:00", 0, 0},
    };
    poomStoreOptions.keepJournal = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openApril(c.events + other);
        const Appointment& source = record(c.subject, c.from);
        c.cut ? cutAppointment(source) : copyAppointment(source);
        if (c.meanwhile == deletedHere) {
            // (Only a copy: what the user cut and then deleted stays deleted.)
            ASSERT_FALSE(c.cut);
            deleteAppointment(record(c.subject, c.from), DeleteMode::notRecurring);
        } else {
            folder.write(L"pim\\calendar.ics", calendarText(c.meanwhile + other));
        }
        const std::string beforePaste = folder.read(L"pim\\calendar.ics");
        cursorOn(c.to);
        EXPECT_EQ(pasteAppointment(), 0);
        EXPECT_EQ(poomSession.clipboardState, c.clipboardState);
        const std::string pasted = folder.read(L"pim\\calendar.ics");
        EXPECT_EQ(undoLastChange(), 0);
        EXPECT_EQ(folder.read(L"pim\\calendar.ics"), beforePaste) << "the paste is one step";
        EXPECT_EQ(redoLastChange(), 0);
        EXPECT_EQ(folder.read(L"pim\\calendar.ics"), pasted);
        restart();
        EXPECT_EQ(summary(c.subject), c.after);
        EXPECT_EQ(summary(L"renamed"), c.renamed);
        EXPECT_EQ(summary(L"other"), "08 09:00-08 09:30");
        int notes = 0;
        const std::string copiedNotes = "DESCRIPTION:資料を持参\r\n";
        for (size_t at = pasted.find(copiedNotes); at != std::string::npos; at = pasted.find(copiedNotes, at + 1))
            ++notes;
        EXPECT_EQ(notes, c.notes);
        if (c.notes) {
            EXPECT_EQ(record(c.subject, c.to).location, L"三階");
        }
    }
}

// When the paste cannot be saved, or there is no day to paste on, the
// number says why; the file and the clipboard stay as they were.
TEST_F(AppointmentOpsTest, APasteThatCannotBeMadeSaysWhyAndKeepsTheClipboard)
{
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        poomStoreOptions.faults.swap = true;  // every save stops before the file is replaced
        openApril(single + other);
        const std::string before = folder.read(L"pim\\calendar.ics");
        cut ? cutAppointment(record(L"single", 3)) : copyAppointment(record(L"single", 3));
        cursorOn(17);
        EXPECT_EQ(pasteAppointment(), IDS_PASTE_FAILED);
        monthGrid.cursor = noCursor;
        EXPECT_EQ(pasteAppointment(), IDS_PASTE_NO_DAY);
        EXPECT_EQ(poomSession.clipboardState, cut ? 2 : 1);
        EXPECT_EQ(folder.read(L"pim\\calendar.ics"), before);
        poomStoreOptions.faults.swap = false;
    }
}

TEST_F(AppointmentOpsTest, ACutAppointmentDeletedBeforeThePasteStaysDeleted)
{
    struct Case {
        const wchar_t* subject;
        int day;
        const char* left;
    } cases[] = {
        {L"weekly", 13, "06 10:00-06 11:30*, 20 10:00-20 11:30*, 27 10:00-27 11:30*"},
        {L"single", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.subject));
        openApril(single + weekly);
        cutAppointment(record(c.subject, c.day));
        deleteAppointment(record(c.subject, c.day), DeleteMode::thisOccurrence);
        cursorOn(15);
        pasteAppointment();
        EXPECT_EQ(poomSession.clipboardState, 0);
        restart();
        EXPECT_EQ(summary(c.subject), c.left);
    }
}

TEST(NewAppointmentStart, MovesToTheNextFullHourOnTheCursorDay)
{
    struct Case {
        SYSTEMTIME now;
        int year, month, cursorDay;
        SYSTEMTIME start;
    } cases[] = {
        // now (y, m, weekday, d, h, min, s, ms), displayed month, cursor day, start
        {{2009, 4, 0, 20, 14, 25, 10, 500}, 2009, 4, 9, {2009, 4, 4, 9, 15, 0, 0, 0}},
        {{2009, 12, 0, 31, 23, 40, 0, 0}, 2009, 12, 31, {2010, 1, 5, 1, 0, 0, 0, 0}},
        {{2009, 4, 0, 20, 14, 0, 37, 250}, 2009, 4, 9, {2009, 4, 4, 9, 14, 0, 37, 250}},
        {{2009, 4, 0, 20, 23, 0, 0, 0}, 2009, 4, 30, {2009, 4, 4, 30, 23, 0, 0, 0}},
        // The last day of a month at 23:xx: the 1st of the next.
        {{2009, 4, 0, 20, 23, 5, 0, 0}, 2009, 4, 30, {2009, 5, 5, 1, 0, 0, 0, 0}},
        {{2009, 4, 0, 20, 23, 59, 59, 999}, 2009, 2, 28, {2009, 3, 0, 1, 0, 0, 0, 0}},
        {{2009, 4, 0, 20, 23, 10, 0, 0}, 2008, 2, 28, {2008, 2, 5, 29, 0, 0, 0, 0}},
        {{2009, 4, 0, 20, 23, 10, 0, 0}, 2008, 2, 29, {2008, 3, 6, 1, 0, 0, 0, 0}},
        {{2009, 4, 0, 20, 23, 1, 0, 0}, 2009, 1, 15, {2009, 1, 5, 16, 0, 0, 0, 0}},
        // Today's own date never shows through: the 31st of March onto February.
        {{2009, 3, 0, 31, 10, 30, 0, 0}, 2009, 2, 28, {2009, 2, 6, 28, 11, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SYSTEMTIME start = newAppointmentStart(c.now, dateAt(c.year, c.month, 1), c.cursorDay);
        char got[40], want[40];
        auto text = [](char* out, const SYSTEMTIME& t) {
            std::snprintf(out, 40, "%04d-%02d-%02d(%d) %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wDayOfWeek,
                          t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
        };
        text(got, start);
        text(want, c.start);
        EXPECT_STREQ(got, want) << c.year << "-" << c.month << "-" << c.cursorDay << " at " << c.now.wHour << ":"
                                << c.now.wMinute;
    }
}
