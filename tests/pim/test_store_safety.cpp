// The user's file: never overwritten when it is not a calendar, never half
// written, nothing lost that the store does not understand, nobody's edit
// overwritten.
#include "base/files.h"
#include "base/utf8.h"
#include "tests/pim/store_fixture.h"

#include <chrono>
#include <thread>

using namespace pimtest;
using pim::resultOk;

namespace {

// An event from another program, with everything the store does not use.
const std::string foreignEvent =
    "BEGIN:VEVENT\r\nUID:foreign-1\r\nDTSTAMP:20090301T000000Z\r\nDTSTART:20090408T090000\r\n"
    "DTEND:20090408T100000\r\nSUMMARY:他のプログラムの予定\r\n"
    "ATTENDEE;CN=\"Tanaka, Hanako\";ROLE=REQ-PARTICIPANT:mailto:hanako@example.jp\r\n"
    "X-OTHER-APP-COLOUR;X-PARAM=1:#ff0000\r\n"
    "DESCRIPTION:とても長い説明文がここに入ります。とても長\r\n"
    " い説明文がここに入ります。とても長い説明文がここ\r\n"
    " に入ります。\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:reminder\r\nEND:VALARM\r\n"
    "END:VEVENT\r\n";
const std::string otherComponents = "BEGIN:VTODO\r\nUID:todo-1\r\nSUMMARY:買い物\r\nEND:VTODO\r\n"
                                    "BEGIN:X-VENDOR-THING\r\nX-A:1\r\nEND:X-VENDOR-THING\r\n";

}  // namespace

// A refused open must leave no trace: app stays empty, the bytes are the same, and neither a
// backup nor a temporary file appears beside the store.
TEST_F(StoreTest, AFileThatIsNotACalendarIsNeverTouched)
{
    const std::string text = "<?xml version=\"1.0\"?>\r\n<notes>大事なメモ</notes>\r\n";
    writeFile(file, text);
    EXPECT_LT(open(), 0);
    EXPECT_FALSE(app);
    EXPECT_EQ(readFile(file), text);
    EXPECT_FALSE(fs::exists(backupFileFor(file)));
    EXPECT_FALSE(fs::exists(temporaryFileFor(file)));
}

TEST_F(StoreTest, UnknownContentSurvivesAChangeElsewhere)
{
    const std::string mine = event("mine", "DTSTART:20090410T093000\r\nDTEND:20090410T103000\r\nSUMMARY:mine\r\n");
    const std::string original = calendarOf("X-WR-CALNAME:家族\r\n" + foreignEvent + otherComponents + mine);
    writeFile(file, original);
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    ASSERT_EQ(april.size(), 2u);
    ASSERT_EQ(april[1]->put_Start(ole(2009, 4, 11, 9, 30)), resultOk);
    ASSERT_EQ(april[1]->Save(), resultOk);
    std::string text = readFile(file);
    const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\nX-WR-CALNAME:家族\r\n";
    EXPECT_EQ(text.substr(0, head.size() + foreignEvent.size() + otherComponents.size()),
              head + foreignEvent + otherComponents);
    EXPECT_NE(text.find("DTSTART:20090411T093000\r\n"), std::string::npos);
    EXPECT_EQ(readFile(backupFileFor(file)), original);
    // Every line the store wrote is folded.
    for (size_t start = head.size() + foreignEvent.size() + otherComponents.size(), eol;
         (eol = text.find("\r\n", start)) != std::string::npos; start = eol + 2)
        EXPECT_LE(eol - start, 75u);
}

TEST_F(StoreTest, AMalformedEventIsHiddenButKept)
{
    const std::string broken = event("broken", "DTSTART:2009041\r\nSUMMARY:broken\r\n") +
                               event("badrule", "DTSTART:20090410T090000\r\nRRULE:FREQ=SOMETIMES\r\n");
    writeFile(file, calendarOf(broken + event("ok", "DTSTART:20090410T093000\r\nSUMMARY:ok\r\n")));
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    ASSERT_EQ(april.size(), 1u);
    ASSERT_EQ(april[0]->put_Start(ole(2009, 4, 12, 9)), resultOk);
    ASSERT_EQ(april[0]->Save(), resultOk);
    EXPECT_NE(readFile(file).find(broken), std::string::npos);
}

TEST_F(StoreTest, AFileChangedBehindTheStoreIsReadAgain)
{
    writeFile(file, calendarOf(event("a", "DTSTART:20090410T093000\r\nSUMMARY:a\r\n")));
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    ASSERT_EQ(april.size(), 1u);
    // A sync tool adds an event while the program runs.
    writeFile(file, calendarOf(event("a", "DTSTART:20090410T093000\r\nSUMMARY:a\r\n") +
                               event("synced", "DTSTART:20090420T093000\r\nSUMMARY:synced\r\n")));
    EXPECT_EQ(month(2009, 4).size(), 2u);
    // A change made through a handle read before the sync keeps the sync's event.
    writeFile(file, calendarOf(event("a", "DTSTART:20090410T093000\r\nSUMMARY:a\r\n") +
                               event("synced", "DTSTART:20090420T093000\r\nSUMMARY:synced\r\n") +
                               event("later", "DTSTART:20090421T093000\r\nSUMMARY:later-sync\r\n")));
    ASSERT_EQ(april[0]->put_Start(ole(2009, 4, 15, 9)), resultOk);
    ASSERT_EQ(april[0]->Save(), resultOk);
    EXPECT_EQ(monthSummary(2009, 4),
              (std::vector<std::string>{"a 20090415T090000-20090415T090000", "synced 20090420T093000-20090420T093000",
                                        "later-sync 20090421T093000-20090421T093000"}));
    // Deleted behind the store's back: the operation fails.
    writeFile(file, calendarOf(""));
    EXPECT_LT(april[0]->Delete(), 0);
    // Replaced by something that is not a calendar: nothing is read or written.
    writeFile(file, "not a calendar any more\r\n");
    std::shared_ptr<pim::ItemCollection> r;
    EXPECT_LT(items->Restrict(restrictionFor(ole(2009, 5, 1), ole(2009, 4, 1)), r), 0);
    std::shared_ptr<pim::Appointment> created;
    ASSERT_EQ(app->CreateItem(pim::appointmentItem, created), resultOk);
    EXPECT_LT(created->Save(), 0);
    EXPECT_EQ(readFile(file), "not a calendar any more\r\n");
}

// A sync tool rewrites one letter: the same size, and the same last-write
// time (within the file system's time stamp), or an old one (a tool that
// keeps the time it copied, long after the store last looked). The store
// still sees the new text, and the program's next save keeps it.
TEST_F(StoreTest, ASameSizeRewriteIsNoticed)
{
    for (const int daysBack : {0, 400}) {
        SCOPED_TRACE(daysBack);
        writeFile(file, calendarOf(event("a", "DTSTART:20090410T093000\r\nSUMMARY:a\r\n") +
                                   event("b", "DTSTART:20090411T093000\r\nSUMMARY:b\r\n")));
        // Written an hour before the store first looks, the file's stamp is
        // one the store trusts without reading the bytes again.
        if (daysBack)
            fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
        ASSERT_EQ(open(), resultOk);
        auto april = month(2009, 4);
        ASSERT_EQ(april.size(), 2u);
        const auto written = fs::last_write_time(file);
        writeFile(file, calendarOf(event("a", "DTSTART:20090410T093000\r\nSUMMARY:x\r\n") +
                                   event("b", "DTSTART:20090411T093000\r\nSUMMARY:b\r\n")));
        fs::last_write_time(file, written - std::chrono::hours(24 * daysBack));
        // Past the moment in which the store compares bytes without asking again.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        EXPECT_EQ(monthSummary(2009, 4),
                  (std::vector<std::string>{"x 20090410T093000-20090410T093000", "b 20090411T093000-20090411T093000"}));
        auto again = month(2009, 4);
        ASSERT_EQ(again.size(), 2u);
        ASSERT_EQ(again[1]->put_Start(ole(2009, 4, 12, 9)), resultOk);
        ASSERT_EQ(again[1]->Save(), resultOk);
        EXPECT_NE(readFile(file).find("SUMMARY:x"), std::string::npos);
        items.reset();
        app.reset();
    }
}

// What a program that heard the file change learns from CatchUp: a change
// only when another writer made one, the same size and time stamp
// included, and a failure while the file is not a calendar.
TEST_F(StoreTest, CatchingUpTellsAnotherWritersChangeFromTheStoresOwn)
{
    const std::string a = event("a", "DTSTART:20090410T093000\r\nSUMMARY:a\r\n");
    writeFile(file, calendarOf(a));
    ASSERT_EQ(open(), resultOk);
    bool changed = true;
    auto catchUp = [&] {
        changed = !changed;
        return app->CatchUp(changed);
    };
    EXPECT_EQ(catchUp(), resultOk);
    EXPECT_FALSE(changed) << "nothing happened";
    auto april = month(2009, 4);
    ASSERT_EQ(april[0]->put_Start(ole(2009, 4, 12, 9)), resultOk);
    ASSERT_EQ(april[0]->Save(), resultOk);
    EXPECT_EQ(catchUp(), resultOk);
    EXPECT_FALSE(changed) << "the store's own save";
    // Another writer changes one letter and puts the time stamp back.
    const auto written = fs::last_write_time(file);
    std::string text = readFile(file);
    text.replace(text.find("SUMMARY:a"), 9, "SUMMARY:b");
    writeFile(file, text);
    fs::last_write_time(file, written);
    EXPECT_EQ(catchUp(), resultOk);
    EXPECT_TRUE(changed) << "the same size, the same stamp";
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{"b 20090412T090000-20090412T090000"}));
    writeFile(file, "half a calendar");
    EXPECT_LT(catchUp(), 0);
    EXPECT_FALSE(changed);
    writeFile(file, calendarOf(a));
    EXPECT_EQ(catchUp(), resultOk);
    EXPECT_TRUE(changed) << "a calendar again";
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{"a 20090410T093000-20090410T093000"}));
}

TEST_F(StoreTest, ACrashBetweenWritingAndSwappingKeepsTheOldFile)
{
    const std::string original = calendarOf(event("a", "DTSTART:20090410T093000\r\nSUMMARY:a\r\n"));
    writeFile(file, original);
    // The fault makes the save fail after the temporary file is written and before it takes the
    // place of the store's file, as a crash at that point would.
    options.faults.swap = true;
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    ASSERT_EQ(april[0]->put_Start(ole(2009, 4, 12, 9)), resultOk);
    EXPECT_LT(april[0]->Save(), 0);
    EXPECT_EQ(readFile(file), original);
    EXPECT_TRUE(fs::exists(temporaryFileFor(file))) << "the new text had been written";
    // A new listing must show what is on disk: the failed edit may not linger as if it had been
    // saved.
    EXPECT_EQ(seen(*month(2009, 4)[0]).start, "20090410T093000");

    // The next run starts from the old file and saves over the leftover.
    options.faults.swap = false;
    ASSERT_EQ(open(), resultOk);
    april = month(2009, 4);
    ASSERT_EQ(april[0]->put_Start(ole(2009, 4, 12, 9)), resultOk);
    ASSERT_EQ(april[0]->Save(), resultOk);
    // The failed save never changed the file, so the first save that works backs up the original
    // text.
    EXPECT_EQ(readFile(backupFileFor(file)), original);
    EXPECT_FALSE(fs::exists(temporaryFileFor(file)));
}

TEST_F(StoreTest, ImportAddsWhatIsMissingAndExportGivesEverything)
{
    writeFile(file, calendarOf(event("known", "DTSTART:20090410T093000\r\nSUMMARY:known\r\n")));
    ASSERT_EQ(open(), resultOk);
    const std::string zone =
        "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0900\r\n"
        "TZOFFSETTO:+0900\r\nTZNAME:JST\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const std::string series =
        event("series", "DTSTART;TZID=Asia/Tokyo:20090406T100000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                        "SUMMARY:週次\r\nCATEGORIES:仕事,重要\r\n");
    const std::string moved = event("series", "RECURRENCE-ID;TZID=Asia/Tokyo:20090413T100000\r\n"
                                              "DTSTART;TZID=Asia/Tokyo:20090414T100000\r\nSUMMARY:週次\r\n");
    const std::string other = calendarOf(zone + series + foreignEvent + moved +
                                         event("known", "DTSTART:20090101T000000\r\nCATEGORIES:個人\r\n"));
    pim::ImportSummary summary;
    ASSERT_EQ(app->ImportCalendar(other, summary), resultOk);
    EXPECT_EQ(summary.added, 2);
    EXPECT_EQ(summary.skipped, 1);
    std::vector<std::string> names;
    for (const auto& n : summary.categories)
        names.push_back(toUtf8(n));
    EXPECT_EQ(names, (std::vector<std::string>{"仕事", "重要", "個人"}));
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{"週次 20090406T100000-20090406T100000 R",
                                                               "他のプログラムの予定 20090408T090000-20090408T100000",
                                                               "known 20090410T093000-20090410T093000",
                                                               "週次 20090414T100000-20090414T100000 R",
                                                               "週次 20090420T100000-20090420T100000 R"}));
    std::string exported;
    ASSERT_EQ(app->ExportCalendar(exported), resultOk);
    EXPECT_EQ(exported, readFile(file));
    for (const std::string& part : {zone, series, moved, foreignEvent})
        EXPECT_NE(exported.find(part), std::string::npos) << part;
    // Importing the same again adds nothing.
    ASSERT_EQ(app->ImportCalendar(other, summary), resultOk);
    EXPECT_EQ(summary.added, 0);
    EXPECT_EQ(summary.skipped, 3);
    EXPECT_LT(app->ImportCalendar("not a calendar", summary), 0);
}

TEST_F(StoreTest, SyncUpdatesGoInPlaceAndOnlyWhileTheEventIsAsTheSyncFoundIt)
{
    writeFile(file, calendarOf(event("first", "DTSTART:20090406T093000\r\nSUMMARY:一\r\n") +
                               event("second", "DTSTART:20090407T093000\r\nSUMMARY:二\r\n") +
                               event("third", "DTSTART:20090408T093000\r\nSUMMARY:三\r\n") +
                               event("edited", "DTSTART:20090409T093000\r\nSUMMARY:四\r\n")));
    ASSERT_EQ(open(), resultOk);
    pim::EventUpdates updates;
    updates.incoming =
        calendarOf(event("second", "DTSTART:20090407T100000\r\nSUMMARY:二 (新)\r\nCATEGORIES:仕事\r\n")) +
        calendarOf(event("new", "DTSTART:20090410T093000\r\nSUMMARY:新\r\n")) +
        calendarOf(event("edited", "DTSTART:20090409T093000\r\nSUMMARY:上書き\r\n")) +
        calendarOf(event("first", "RRULE:FREQ=DAILY\r\nSUMMARY:開始なし\r\n"));
    updates.removals = {"third", "absent"};
    // "edited" was changed since the sync read it; "absent" is not there
    // (nothing to take out).
    updates.mayUpdate = [&](const std::string& uid, const pim::EventUpdates::EventText& textOf) {
        if (uid == "edited")
            return false;
        if (uid == "absent" || uid == "new")
            return textOf(uid).empty();
        return textOf(uid).find("UID:" + uid) != std::string_view::npos;
    };
    pim::UpdateSummary summary;
    ASSERT_EQ(app->UpdateEvents(updates, summary), resultOk);
    EXPECT_EQ(summary.put, 2);
    EXPECT_EQ(summary.removed, 1);
    EXPECT_EQ(summary.unreadable, 1);
    EXPECT_EQ(summary.passedOver, (std::vector<std::string>{"edited"}));
    ASSERT_EQ(summary.categories.size(), 1u);
    // The unreadable version of "first" leaves the store's; "second" keeps
    // its place, the new one comes last.
    EXPECT_EQ(monthSummary(2009, 4),
              (std::vector<std::string>{"一 20090406T093000-20090406T093000", "二 (新) 20090407T100000-20090407T100000",
                                        "四 20090409T093000-20090409T093000", "新 20090410T093000-20090410T093000"}));
    const std::string text = readFile(file);
    EXPECT_LT(text.find("UID:second"), text.find("UID:edited"));
    EXPECT_LT(text.find("UID:edited"), text.find("UID:new"));
    EXPECT_LT(app->UpdateEvents({"not a calendar", {}, {}}, summary), 0);
}
