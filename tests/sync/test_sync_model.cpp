// The sync model: resource names that no UID can lead out of the
// collection, one resource per series with the zones it uses, and the sync
// state's file read back exactly or not at all.
#include "sync/sync_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

// Checks a name apart from the code that makes it. Slash, backslash and percent are outside the
// permitted set and a leading dot is refused, so a passing name is one path segment and neither
// "." nor "..". The ranges are spelled out, so a byte above 127 fails in any locale.
bool safeName(const std::string& name)
{
    if (name.empty() || name.front() == '.' || name.size() > 200)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.' || c == '@' || c == '~'))
            return false;
    return true;
}

TEST(SyncModel, ResourceNamesStayInTheCollectionAndNeverCollide)
{
    struct Case {
        std::string uid;
        std::string name;  // empty: only checked for safety
    };
    // A UID of plain characters without a leading dot is kept and gets .ics; the other names given
    // here are ~ and two hex digits for each byte, so a/b (61 2f 62) gives ~612f62.ics. ~61 is
    // itself spelled in hex, or its name would look like that of an escaped a. Where the name is
    // left empty, as for 121 p's, the result must still fit safeName's 200 bytes.
    const Case cases[] = {
        {"abc@example.org", "abc@example.org.ics"},
        {"20090301T100000-1234_x.y", "20090301T100000-1234_x.y.ics"},
        {"a/b", "~612f62.ics"},
        {"..", "~2e2e.ics"},
        {".hidden", "~2e68696464656e.ics"},
        {"../../etc/passwd", ""},
        {"日本語", "~e697a5e69cace8aa9e.ics"},
        {"a b", "~612062.ics"},
        {"a%2Fb", "~6125324662.ics"},
        {"~61", "~7e3631.ics"},
        {std::string("a\0b", 3), "~610062.ics"},
        {"a\\b", ""},
        {std::string(300, 'x'), ""},
        {std::string(300, 'y'), ""},
        {std::string(61, '/'), ""},
        {std::string(120, 'p'), std::string(120, 'p') + ".ics"},
        {std::string(121, 'p'), ""},
    };
    std::set<std::string> names;
    for (const Case& c : cases) {
        std::string name = dav::resourceNameForUid(c.uid);
        EXPECT_TRUE(safeName(name)) << c.uid << " -> " << name;
        if (!c.name.empty()) {
            EXPECT_EQ(name, c.name) << c.uid;
        }
        EXPECT_EQ(dav::resourceNameForUid(c.uid), name);  // the same every time
        // The set grows over the whole table, so a name is compared with those of the cases before
        // it; the two 300-character UIDs test that shortening keeps them apart.
        EXPECT_TRUE(names.insert(name).second) << c.uid << " shares " << name;
    }
}

// The changed occurrence of series/1 comes last, with two other events between it and its series,
// so a grouping that only joins neighbours would fail. Europe/Berlin is used by no event, and the
// two events in between have times without a zone.
const char calendar[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0900\r\n"
    "TZOFFSETTO:+0900\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:series/1\r\nDTSTART;TZID=Asia/Tokyo:20090302T100000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"
    "SUMMARY:週次\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:single\r\nDTSTART:20090303T100000\r\nSUMMARY:一回\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nDTSTART:20090304T100000\r\nSUMMARY:no uid\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:series/1\r\nRECURRENCE-ID;TZID=Asia/Tokyo:20090309T100000\r\n"
    "DTSTART;TZID=Asia/Tokyo:20090309T120000\r\nSUMMARY:週次 (変更)\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

TEST(SyncModel, OneResourcePerSeriesWithTheZonesItUses)
{
    std::vector<dav::SeriesResource> resources;
    int withoutUid = 0;
    ASSERT_TRUE(dav::seriesResources(calendar, resources, &withoutUid));
    // Four VEVENTs give two resources: the two of series/1 are joined, single stands alone, and
    // the one without a UID is only counted.
    EXPECT_EQ(withoutUid, 1);
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].uid, "series/1");
    EXPECT_EQ(resources[1].uid, "single");

    const std::string& series = resources[0].text;
    EXPECT_EQ(series.find("BEGIN:VCALENDAR\r\n"), 0u);
    EXPECT_NE(series.find("TZID:Asia/Tokyo"), std::string::npos);
    EXPECT_EQ(series.find("Europe/Berlin"), std::string::npos);
    EXPECT_NE(series.find("SUMMARY:週次\r\n"), std::string::npos);
    EXPECT_NE(series.find("RECURRENCE-ID;TZID=Asia/Tokyo:20090309T100000"), std::string::npos);
    EXPECT_EQ(series.find("一回"), std::string::npos);
    EXPECT_EQ(resources[1].text.find("VTIMEZONE"), std::string::npos);

    // Each resource is a calendar of its own that reads back as one series.
    std::vector<dav::SeriesResource> again;
    ASSERT_TRUE(dav::seriesResources(series, again));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].text, series);
    EXPECT_EQ(again[0].hash, resources[0].hash);
    EXPECT_NE(resources[0].hash, resources[1].hash);

    std::string changed = calendar;
    changed.replace(changed.find("SUMMARY:一回"), 13, "SUMMARY:二回");
    ASSERT_TRUE(dav::seriesResources(changed, again));
    EXPECT_EQ(again[0].hash, resources[0].hash);
    EXPECT_NE(again[1].hash, resources[1].hash);

    // A server's own spelling of the same content: a stamp added, parameter
    // names in another case, lines folded elsewhere.
    std::string respelled = calendar;
    respelled.replace(respelled.find("UID:single\r\n"), 12, "UID:single\r\nDTSTAMP:20261222T185319Z\r\n");
    respelled.replace(respelled.find("DTSTART;TZID=Asia/Tokyo:20090302"), 13, "DTSTART;tzid=");
    // The line end in the pattern picks the series' own summary and not 週次 (変更). A CRLF followed
    // by a space is a fold that iCalendar readers remove, so 週 and 次 join again as 週次.
    respelled.replace(respelled.find("SUMMARY:週次\r\n"), std::string("SUMMARY:週次\r\n").size(),
                      "SUMMARY:週\r\n 次\r\n");
    ASSERT_TRUE(dav::seriesResources(respelled, again));
    EXPECT_EQ(again[0].hash, resources[0].hash);
    EXPECT_EQ(again[1].hash, resources[1].hash);

    EXPECT_FALSE(dav::seriesResources("not a calendar", again));
}

TEST(SyncModel, StoreEventTextHashesAsItsResourceAndCopiesKeepEverythingButTheUid)
{
    std::vector<dav::SeriesResource> resources;
    ASSERT_TRUE(dav::seriesResources(calendar, resources));
    // The store hands a sync an event as its VEVENTs alone.
    const std::string& series = resources[0].text;
    // The range runs from the first BEGIN:VEVENT to the end of the last END:VEVENT, so both
    // VEVENTs of the series are in; 12 is the length of END:VEVENT with its CRLF. The calendar's
    // heading is left out, yet the hash must be the same.
    const size_t first = series.find("BEGIN:VEVENT"), last = series.rfind("END:VEVENT\r\n") + 12;
    EXPECT_EQ(dav::eventsHash(series.substr(first, last - first)), resources[0].hash);
    EXPECT_EQ(dav::eventsHash(""), "");

    const std::string copy = dav::conflictCopy(series, "series/1-conflict-1");
    std::vector<dav::SeriesResource> copied;
    ASSERT_TRUE(dav::seriesResources(copy, copied));
    // One resource shows that the new UID went into both VEVENTs; an occurrence left with the old
    // one would form a second.
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].uid, "series/1-conflict-1");
    // The CRLF belongs to the search: the new UID starts with series/1 too, so without it the
    // copy's own line would match.
    EXPECT_EQ(copy.find("UID:series/1\r\n"), std::string::npos);
    EXPECT_NE(copy.find("SUMMARY:週次 (競合)\r\n"), std::string::npos);
    EXPECT_NE(copy.find("RECURRENCE-ID;TZID=Asia/Tokyo:20090309T100000"), std::string::npos);
    EXPECT_NE(copy.find("TZID:Asia/Tokyo"), std::string::npos);
    EXPECT_EQ(dav::conflictCopy("not a calendar", "x"), "");
}

// A UID is text: "a\\;b" as a server writes it and "a;b" as another
// program did are one UID, with one resource and one content.
TEST(SyncModel, UidsAreTheTextTheyNameWhateverTheirSpelling)
{
    auto one = [](const std::string& uid) {
        std::vector<dav::SeriesResource> out;
        EXPECT_TRUE(
            dav::seriesResources("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:" + uid +
                                     "\r\nDTSTART:20090302T100000\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                                 out));
        return out.empty() ? dav::SeriesResource() : out[0];
    };
    // With C++'s own escapes removed, the calendars hold a;b,c\\d and a\;b\,c\\d. Both name the
    // text a;b,c\d: the first leaves the semicolon and comma bare, the second escapes them, and
    // the backslash is doubled in both.
    const dav::SeriesResource raw = one("a;b,c\\\\d"), escaped = one("a\\;b\\,c\\\\d");
    EXPECT_EQ(raw.uid, "a;b,c\\d");
    EXPECT_EQ(escaped.uid, raw.uid);
    EXPECT_EQ(escaped.hash, raw.hash);
    EXPECT_EQ(dav::resourceNameForUid(escaped.uid), dav::resourceNameForUid(raw.uid));
    std::vector<dav::SeriesResource> copied;
    ASSERT_TRUE(dav::seriesResources(dav::conflictCopy(raw.text, raw.uid + "-conflict-1"), copied));
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].uid, "a;b,c\\d-conflict-1") << "the copy's UID written with its escapes reads back";
}

TEST(SyncModel, StateFileReadsBackExactlyOrNotAtAll)
{
    dav::SyncState state;
    state.address = L"https://cal.example.org/";
    state.collection = L"https://cal.example.org/dav/太郎/mirovel/";
    state.token = "http://radicale.org/ns/sync/abc";
    // The first UID holds a tab, a line end and a percent sign, which the file uses between
    // fields, between lines and in its escapes, so it reads back only if they are escaped. The two
    // flags at the end of an entry are fetchAgain and pushedAfterToken; the five entries cover
    // their four combinations.
    state.series = {{"a\tb\r\n%c", L"/dav/太郎/mirovel/~6109620d0a2563.ics", "\"1\"", "00ff"},
                    {"日本", L"/x.ics", "", ""},
                    {"restored", L"/r.ics", "\"2\"", "01", true, false},
                    {"pushed", L"/p.ics", "\"3\"", "02", false, true},
                    {"both", L"/b.ics", "\"4\"", "03", true, true}};
    std::string text = dav::syncStateText(state);
    dav::SyncState back;
    ASSERT_TRUE(dav::parseSyncState(text, back));
    EXPECT_EQ(back.address, state.address);
    EXPECT_EQ(back.collection, state.collection);
    EXPECT_EQ(back.token, state.token);
    ASSERT_EQ(back.series.size(), 5u);
    EXPECT_EQ(back.series[0].uid, state.series[0].uid);
    EXPECT_EQ(back.series[0].href, state.series[0].href);
    EXPECT_EQ(back.series[0].etag, state.series[0].etag);
    EXPECT_EQ(back.series[1].uid, "日本");
    for (size_t i = 0; i < state.series.size(); ++i) {
        EXPECT_EQ(back.series[i].fetchAgain, state.series[i].fetchAgain) << i;
        EXPECT_EQ(back.series[i].pushedAfterToken, state.series[i].pushedAfterToken) << i;
    }
    // A state without marks is written as it always was.
    EXPECT_EQ(text.find("\t/x.ics\t\t\n"), text.find("\t/x.ics\t"));

    // The text itself is valid and ends with a line end, so what is appended stands on its own
    // line and is the only thing wrong: an unknown word at the start, %zz with no hex digits, an
    // empty UID. The UID a, used twice, is not in the state already, as the first UID there is
    // longer.
    const std::string broken[] = {
        "",
        text.substr(0, text.size() - 1),                               // cut inside the last line
        text.substr(text.find('\n') + 1),                              // no heading
        "mirovel-sync\t2\ncollection\tx\ntoken\t\n",                   // a later version
        "mirovel-sync\t1\ntoken\t\n",                                  // no collection
        text + "series\ta\t/a.ics\t\t\n" + "series\ta\t/b.ics\t\t\n",  // one UID twice
        text + "other\tline\n",
        text + "series\tbad%zz\t/a.ics\t\t\n",
        text + "series\t\t/a.ics\t\t\n",
        text + "series\tz\t/z.ics\t\t\tlater\n",  // a mark this version does not know
    };
    for (const std::string& b : broken)
        EXPECT_FALSE(dav::parseSyncState(b, back)) << b;

    std::filesystem::path folder = std::filesystem::temp_directory_path() / "mvsync-state";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / dav::syncStateFileName;
    EXPECT_EQ(dav::readSyncState(file, back), dav::StateRead::missing);
    ASSERT_TRUE(dav::writeSyncState(file, state));
    EXPECT_EQ(dav::readSyncState(file, back), dav::StateRead::ok);
    EXPECT_EQ(back.series.size(), 5u);

    // A restore that takes events out marks them to be fetched again; the
    // others, and those already marked, stay as they were.
    const std::string before =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:日本\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\n"
        "UID:pushed\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:a\\;b\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const std::string restored = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a;b\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const std::vector<std::string> removed = dav::uidsRestoreRemoves(before, restored);
    // The removed UIDs are those in before and not in restored, sorted by bytes: p is 0x70 and 日
    // begins with 0xE6, so pushed comes first although 日本 stands first in the calendar.
    EXPECT_EQ(removed, (std::vector<std::string>{"pushed", "日本"})) << "a;b is one UID however it is spelled";
    ASSERT_TRUE(dav::markRemovedByRestore(file, removed));
    ASSERT_EQ(dav::readSyncState(file, back), dav::StateRead::ok);
    // 日本 and pushed are marked now, restored and both were marked before; the UID with the tab
    // must stay unmarked.
    const std::set<std::string> marked = {"日本", "pushed", "restored", "both"};
    for (const dav::SyncedSeries& s : back.series)
        EXPECT_EQ(s.fetchAgain, marked.count(s.uid) != 0) << s.uid;
    EXPECT_TRUE(dav::markRemovedByRestore(folder / "none.txt", removed)) << "no state: nothing to mark";
    // The stream is a temporary that closes at the end of this statement, so the half file is
    // written out before it is read.
    std::ofstream(file, std::ios::binary) << text.substr(0, text.size() / 2);
    EXPECT_EQ(dav::readSyncState(file, back), dav::StateRead::broken);
    // back still held five series from the last good read; a broken file must empty it, so that no
    // caller goes on with old entries.
    EXPECT_TRUE(back.series.empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
