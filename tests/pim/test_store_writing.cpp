// What the store writes: RFC 5545 text whatever came in, every event with a
// UID, zones kept apart when two calendars give one name to different
// zones, the events of nested calendars, files of any depth of nesting, and
// a file that ends in the middle of an event.
#include "base/files.h"
#include "platform/pim/calendar_file.h"
#include "platform/pim/occurrences.h"
#include "tests/pim/store_fixture.h"

using namespace pimtest;
using pim::resultOk;

namespace {

// The physical lines of a text that must be RFC 5545: each ends in CRLF,
// holds at most 75 octets, and no fold splits a UTF-8 sequence.
void expectRfcText(const std::string& text, const std::string& label)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t eol = text.find('\n', start);
        if (eol == std::string::npos) {
            ADD_FAILURE() << label << ": the last line has no line end";
            return;
        }
        std::string line = text.substr(start, eol - start);
        const char* fault = nullptr;
        if (line.empty() || line.back() != '\r')
            fault = "a bare LF";
        else if (line.size() - 1 > 75)
            fault = "longer than 75 octets";
        else if (line.size() > 2 && (line[0] == ' ' || line[0] == '\t') &&
                 (static_cast<unsigned char>(line[1]) & 0xC0) == 0x80)
            fault = "folded inside a character";
        if (fault) {
            ADD_FAILURE() << label << ": " << fault << ": " << line;
            return;
        }
        start = eol + 1;
    }
}

// The logical lines of a text, unfolded, without their line ends.
std::vector<std::string> logicalLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t eol = text.find('\n', start);
        size_t end = eol == std::string::npos ? text.size() : eol;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
            lines.back() += line.substr(1);
        else
            lines.push_back(line);
        start = eol == std::string::npos ? text.size() : eol + 1;
    }
    return lines;
}

// The logical lines of the VEVENT whose UID line is `uidLine`, BEGIN to END.
std::vector<std::string> eventLines(const std::string& text, const std::string& uidLine)
{
    std::vector<std::string> all = logicalLines(text), found;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] != "BEGIN:VEVENT")
            continue;
        size_t end = i;
        while (end < all.size() && all[end] != "END:VEVENT")
            ++end;
        std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(i),
                                       all.begin() + static_cast<std::ptrdiff_t>(std::min(end + 1, all.size())));
        if (std::find(lines.begin(), lines.end(), uidLine) != lines.end())
            return lines;
    }
    return found;
}

size_t countOf(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

const std::string longJapanese = repeated("予定表", 30);  // 270 octets

}  // namespace

// Events as another program wrote them: the store's file is RFC 5545 text
// afterwards, with every name, parameter and value as it was.
TEST_F(StoreTest, ImportedEventsAreWrittenAsRfcText)
{
    struct Case {
        const char* name;
        std::string event;  // the VEVENT's text in the other file
    } cases[] = {
        {"bare LF", "BEGIN:VEVENT\nUID:lf\nDTSTART:20090410T090000\nSUMMARY:改行だけ\nEND:VEVENT\n"},
        {"long lines", "BEGIN:VEVENT\r\nUID:long\r\nDTSTART:20090411T090000\r\nSUMMARY:" + longJapanese +
                           "\r\n"
                           "ATTENDEE;CN=\"Tanaka, " +
                           repeated("Hanako ", 12) +
                           "\";ROLE=REQ-PARTICIPANT:mailto:hanako@example.jp\r\n"
                           "X-NOTE:" +
                           std::string(200, 'x') + "\r\nEND:VEVENT\r\n"},
        {"folded inside a character", "BEGIN:VEVENT\r\nUID:split\r\nDTSTART:20090412T090000\r\nSUMMARY:予定\xE8\r\n "
                                      "\xA1\xA8の続き\r\nEND:VEVENT\r\n"},
        {"folded too late, LF between folds",
         "BEGIN:VEVENT\r\nUID:late\r\nDTSTART:20090413T090000\r\nDESCRIPTION:" + std::string(80, 'd') + "\n " +
             std::string(70, 'e') + "\r\nEND:VEVENT\r\n"},
    };
    writeFile(file, calendarOf(""));
    ASSERT_EQ(open(), resultOk);
    for (const Case& c : cases) {
        const std::string other = "BEGIN:VCALENDAR\nVERSION:2.0\n" + c.event + "END:VCALENDAR";
        pim::ImportSummary summary;
        ASSERT_EQ(app->ImportCalendar(other, summary), resultOk) << c.name;
        ASSERT_EQ(summary.added, 1) << c.name;
        std::string stored = readFile(file);
        expectRfcText(stored, c.name);
        const std::vector<std::string> source = logicalLines(c.event);
        EXPECT_EQ(eventLines(stored, source[1]), source) << c.name;
        std::string exported;
        ASSERT_EQ(app->ExportCalendar(exported), resultOk);
        expectRfcText(exported, std::string(c.name) + " (export)");
    }
    EXPECT_EQ(month(2009, 4).size(), 4u);
}

// Lines written as RFC 5545 asks keep their bytes, even folded other than
// the store would fold them; the rest of a file written with bare LFs gets
// CRLF with the next change.
TEST_F(StoreTest, ConformingLinesKeepTheirBytes)
{
    const std::string kept = "BEGIN:VEVENT\r\nUID:kept\r\nDTSTART:20090410T090000\r\nDESCRIPTION:folded\r\n  early"
                             "\r\n\tand with a tab\r\nx-lower-case;x-param=v:value\r\nEND:VEVENT\r\n";
    writeFile(file, "BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:" + longJapanese + "\n" + kept +
                        "BEGIN:VEVENT\nUID:lf\nDTSTART:20090411T090000\nEND:VEVENT\nEND:VCALENDAR\n");
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    ASSERT_EQ(april.size(), 2u);
    ASSERT_EQ(april[1]->put_Start(ole(2009, 4, 12, 9)), resultOk);
    ASSERT_EQ(april[1]->Save(), resultOk);
    std::string stored = readFile(file);
    expectRfcText(stored, "after a change");
    EXPECT_NE(stored.find(kept), std::string::npos);
    EXPECT_EQ(logicalLines(stored)[2], "X-WR-CALNAME:" + longJapanese);
}

// An event without a UID gets one made from its contents: importing the
// same file again adds nothing, two equal events stay two, and the store
// writes none without a UID.
TEST_F(StoreTest, EventsWithoutUidGetOneFromTheirContents)
{
    const std::string plain =
        "BEGIN:VEVENT\r\nDTSTAMP:20090301T000000Z\r\nDTSTART:20090410T090000\r\nSUMMARY:古い予定\r\nEND:VEVENT\r\n";
    const std::string twice = "BEGIN:VEVENT\r\nDTSTART:20090411T090000\r\nSUMMARY:二回\r\nEND:VEVENT\r\n";
    writeFile(file, calendarOf("BEGIN:VEVENT\r\nDTSTART:20090420T090000\r\nSUMMARY:手書き\r\nEND:VEVENT\r\n"));
    ASSERT_EQ(open(), resultOk);
    const std::string other = calendarOf(plain + twice + twice);
    pim::ImportSummary summary;
    ASSERT_EQ(app->ImportCalendar(other, summary), resultOk);
    EXPECT_EQ(summary.added, 3);
    // Another program wrote the same file again, with a new stamp.
    std::string restamped = other;
    restamped.replace(restamped.find("20090301T000000Z"), 16, "20090405T120000Z");
    ASSERT_EQ(app->ImportCalendar(restamped, summary), resultOk);
    EXPECT_EQ(summary.added, 0);
    EXPECT_EQ(summary.skipped, 3);
    const std::string stored = readFile(file);
    EXPECT_EQ(countOf(stored, "BEGIN:VEVENT"), 4u);
    EXPECT_EQ(countOf(stored, "\r\nUID:"), 4u) << stored;
    EXPECT_EQ(month(2009, 4).size(), 4u);
    std::string exported;
    ASSERT_EQ(app->ExportCalendar(exported), resultOk);
    EXPECT_EQ(countOf(exported, "\r\nUID:"), 4u);
}

// A zone of the other file that has the name of a different zone of the
// store keeps its offsets under a new name; the same zone is used as it is.
TEST_F(StoreTest, ZonesOfOneNameStayApart)
{
    auto zone = [](const std::string& offset) {
        return "BEGIN:VTIMEZONE\r\nTZID:Office\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:" + offset +
               "\r\nTZOFFSETTO:" + offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    };
    struct Case {
        const char* name;
        std::string offset;  // of the zone coming in
        std::string shown;   // the new event's start in Tokyo time
        size_t zonesAfter;
    } cases[] = {
        {"same definition", "+0900", "20090415T100000", 1},
        {"another zone", "+0100", "20090415T180000", 2},
    };
    for (const Case& c : cases) {
        writeFile(file,
                  calendarOf(zone("+0900") + event("mine", "DTSTART;TZID=Office:20090410T100000\r\nSUMMARY:mine\r\n")));
        ASSERT_EQ(open(), resultOk) << c.name;
        const std::string other =
            calendarOf(zone(c.offset) + event("theirs", "DTSTART;TZID=Office:20090415T100000\r\n"
                                                        "DTEND;TZID=Office:20090415T110000\r\nSUMMARY:theirs\r\n"));
        pim::ImportSummary summary;
        ASSERT_EQ(app->ImportCalendar(other, summary), resultOk) << c.name;
        std::vector<std::string> april = monthSummary(2009, 4);
        ASSERT_EQ(april.size(), 2u) << c.name;
        EXPECT_EQ(april[0], "mine 20090410T100000-20090410T100000") << c.name;
        EXPECT_EQ(april[1].substr(0, 22), "theirs " + c.shown) << c.name;
        EXPECT_EQ(countOf(readFile(file), "BEGIN:VTIMEZONE"), c.zonesAfter) << c.name;
        // The store reads its own file the same way afterwards.
        ASSERT_EQ(open(), resultOk);
        EXPECT_EQ(monthSummary(2009, 4), april) << c.name;
    }
}

// Calendars inside calendars: the import reads the events the listing of
// occurrences shows, and tells how many it could not read.
TEST_F(StoreTest, ImportReadsTheEventsTheListingShows)
{
    const std::string nested =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event("outer", "DTSTART:20090410T090000\r\nSUMMARY:outer\r\n") +
        "BEGIN:VCALENDAR\r\n" + event("inner", "DTSTART:20090411T090000\r\nSUMMARY:inner\r\n") + "BEGIN:VCALENDAR\r\n" +
        event("deeper", "DTSTART:20090412T090000\r\nSUMMARY:deeper\r\n") +
        event("broken", "DTSTART:2009041\r\nSUMMARY:broken\r\n") + "END:VCALENDAR\r\nEND:VCALENDAR\r\n" +
        event("after", "DTSTART:20090413T090000\r\nSUMMARY:after\r\n") + "END:VCALENDAR\r\n";
    std::vector<pim::OccurrenceLine> listed;
    ASSERT_TRUE(
        pim::listOccurrences(nested, pim::makeWall(2009, 4, 1), pim::makeWall(2009, 5, 1), options.zone, listed));
    std::vector<std::string> listedUids;
    for (const auto& line : listed)
        listedUids.push_back(line.uid);
    EXPECT_EQ(listedUids, (std::vector<std::string>{"outer", "inner", "deeper", "after"}));

    ASSERT_EQ(open(), resultOk);
    pim::ImportSummary summary;
    ASSERT_EQ(app->ImportCalendar(nested, summary), resultOk);
    EXPECT_EQ(summary.added, 4);
    EXPECT_EQ(summary.unreadable, 1);
    EXPECT_EQ(
        monthSummary(2009, 4),
        (std::vector<std::string>{"outer 20090410T090000-20090410T090000", "inner 20090411T090000-20090411T090000",
                                  "deeper 20090412T090000-20090412T090000", "after 20090413T090000-20090413T090000"}));
}

// Nesting of any depth neither crashes the tree's walks nor loses a line:
// what lies deeper than the tree holds is kept as text.
TEST(CalendarFile, AnyDepthOfNestingIsKept)
{
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"50,000 components", "BEGIN:VCALENDAR\r\n" + repeated("BEGIN:X-PART\r\n", 50000) +
                                  repeated("END:X-PART\r\n", 50000) + "END:VCALENDAR\r\n"},
        {"never closed", "BEGIN:VCALENDAR\r\n" + repeated("BEGIN:VEVENT\r\nX-A:1\r\n", 20000)},
        {"closed from outside", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\n" + repeated("BEGIN:VALARM\r\n", 20000) +
                                    "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
    };
    for (const Case& c : cases) {
        pim::IcsComponent root;
        ASSERT_EQ(pim::parseCalendarText(c.text, root), pim::IcsParseResult::ok) << c.name;
        auto copy = root.clone();
        EXPECT_EQ(pim::serialiseCalendar(*copy), c.text) << c.name;
        std::string written = pim::calendarFileText(root);
        expectRfcText(written, c.name);
        pim::IcsComponent again;
        ASSERT_EQ(pim::parseCalendarText(written, again), pim::IcsParseResult::ok) << c.name;
        EXPECT_EQ(pim::calendarFileText(again), written) << c.name;
    }
    // The events beside a deep one are read as they were.
    pim::IcsComponent root;
    ASSERT_EQ(pim::parseCalendarText(cases[2].text, root), pim::IcsParseResult::ok);
    std::vector<const pim::IcsComponent*> events;
    pim::collectComponents(root, "VEVENT", events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]->find("UID")->value, "b");
}

TEST_F(StoreTest, ImportOfDeeplyNestedEvents)
{
    ASSERT_EQ(open(), resultOk);
    const std::string deep = calendarOf(repeated("BEGIN:VEVENT\r\nUID:deep\r\nDTSTART:20090410T090000\r\n", 20000) +
                                        repeated("END:VEVENT\r\n", 20000));
    pim::ImportSummary summary;
    ASSERT_EQ(app->ImportCalendar(deep, summary), resultOk);
    EXPECT_EQ(summary.added, 1);
    EXPECT_EQ(month(2009, 4).size(), 1u);
    EXPECT_EQ(countOf(readFile(file), "BEGIN:VEVENT\r\n"), 20000u);
}

// A store whose file ends in the middle of an event: what is imported shows
// afterwards, and every line the file had is still there, in order.
TEST_F(StoreTest, ImportIntoAFileCutOffMidEvent)
{
    const std::string head =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event("whole", "DTSTART:20090405T090000\r\nSUMMARY:whole\r\n");
    const std::string cuts[] = {
        head + "BEGIN:VEVENT\r\nUID:cut\r\nDTSTART:20090406T090000\r\n",
        head + "BEGIN:VEVENT\r\nUID:cut\r\nDTSTART:20090406T090000\r\nSUMMARY:途中で切れ",
        head + "BEGIN:VEVENT\r\nUID:cut\r\nDTSTART:20090406T090000\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n",
    };
    for (const std::string& cut : cuts) {
        writeFile(file, cut);
        ASSERT_EQ(open(), resultOk);
        pim::ImportSummary summary;
        ASSERT_EQ(app->ImportCalendar(calendarOf(event("new", "DTSTART:20090420T090000\r\nSUMMARY:new\r\n")), summary),
                  resultOk);
        EXPECT_EQ(summary.added, 1);
        std::vector<std::string> april = monthSummary(2009, 4);
        EXPECT_NE(std::find(april.begin(), april.end(), "new 20090420T090000-20090420T090000"), april.end()) << cut;
        std::string stored = readFile(file);
        std::string cutWithLineEnd = cut.ends_with("\n") ? cut : cut + "\r\n";
        EXPECT_EQ(stored.substr(0, cutWithLineEnd.size()), cutWithLineEnd);
        // The program, reading the file anew, sees the same.
        ASSERT_EQ(open(), resultOk);
        EXPECT_EQ(monthSummary(2009, 4), april);
    }
}

// A save that cannot keep the backup (here the backup's name is taken by a
// folder, as a full disk would refuse a copy) fails and changes nothing.
TEST_F(StoreTest, AFailedSaveLeavesFileAndBackupAsTheyWere)
{
    const std::string original = calendarOf(event("a", "DTSTART:20090410T093000\r\nSUMMARY:a\r\n"));
    writeFile(file, original);
    fs::create_directory(backupFileFor(file));
    writeFile(backupFileFor(file) / "kept.txt", "kept");
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    ASSERT_EQ(april[0]->put_Start(ole(2009, 4, 12, 9)), resultOk);
    EXPECT_LT(april[0]->Save(), 0);
    EXPECT_EQ(readFile(file), original);
    EXPECT_EQ(readFile(backupFileFor(file) / "kept.txt"), "kept");
    EXPECT_FALSE(fs::exists(temporaryFileFor(file)));
    EXPECT_FALSE(fs::exists(temporaryFileFor(backupFileFor(file))));
    EXPECT_EQ(seen(*month(2009, 4)[0]).start, "20090410T093000");

    fs::remove_all(backupFileFor(file));
    ASSERT_EQ(april[0]->Save(), resultOk);
    EXPECT_EQ(readFile(backupFileFor(file)), original);
}

// Another program rewrote the file so that its size and time stamp look as
// before (the same length within the file system's time resolution): the
// store still sees it at its next change and keeps the other's event.
TEST_F(StoreTest, AChangeTheStampCannotShowIsKept)
{
    writeFile(file, calendarOf(event("a", "DTSTART:20090410T093000\r\nSUMMARY:a\r\n") +
                               event("b", "DTSTART:20090411T093000\r\nSUMMARY:b\r\n")));
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    ASSERT_EQ(april.size(), 2u);
    const auto stamp = fs::last_write_time(file);
    writeFile(file, calendarOf(event("a", "DTSTART:20090410T093000\r\nSUMMARY:a\r\n") +
                               event("c", "DTSTART:20090412T093000\r\nSUMMARY:c\r\n")));
    fs::last_write_time(file, stamp);
    ASSERT_EQ(april[0]->put_Start(ole(2009, 4, 15, 9)), resultOk);
    ASSERT_EQ(april[0]->Save(), resultOk);
    EXPECT_EQ(monthSummary(2009, 4),
              (std::vector<std::string>{"c 20090412T093000-20090412T093000", "a 20090415T090000-20090415T090000"}));
}
