// The dated versions every save keeps in pim/backup: which survive a run of
// saves over the days and a clock off the mark, that a failed save changes
// none, that nothing but our own plain files is listed, read or removed, and
// restoring one.
#include "base/clock.h"
#include "base/files.h"
#include "base/utf8.h"
#include "platform/pim/calendar_backups.h"
#include "platform/pim/calendar_file.h"
#include "platform/pim/store_core.h"
#include "tests/pim/make_fifo.h"
#include "tests/pim/store_fixture.h"

#include <chrono>
#include <map>
#include <set>

using namespace pimtest;
using pim::resultOk;

namespace {

SYSTEMTIME at(int year, int month, int day, int hour, int minute = 0, int second = 0, int milli = 0)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    t.wMilliseconds = static_cast<WORD>(milli);
    return t;
}

class BackupTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        writeFile(file, calendarOf(""));
        ASSERT_EQ(open(), resultOk);
    }
    void TearDown() override
    {
        fixLocalNow(nullptr);
        StoreTest::TearDown();
    }

    // One save through the store at `when`: an event more, imported.
    pim::HResult saveAt(const SYSTEMTIME& when)
    {
        fixLocalNow(&when);
        pim::ImportSummary summary;
        std::string uid = "e";
        uid += std::to_string(++saves);
        return app->ImportCalendar(calendarOf(event(uid, "DTSTART:20090410T093000\r\n")), summary);
    }

    std::vector<std::wstring> names() const
    {
        std::vector<std::wstring> out;
        for (const pim::CalendarBackup& b : pim::listCalendarBackups(file))
            out.push_back(b.name);
        return out;
    }

    // The calendar, its .bak and every file of the backup folder, with
    // their bytes.
    std::map<fs::path, std::string> snapshot() const
    {
        std::map<fs::path, std::string> files;
        for (const auto& entry : fs::directory_iterator(pim::backupFolderFor(file)))
            files[entry.path()] = readFile(entry.path());
        for (const fs::path& kept : {file, backupFileFor(file)})
            if (fs::is_regular_file(kept))
                files[kept] = readFile(kept);
        return files;
    }

    int saves = 0;
};

// The event count of a version, -1 when it is not a calendar.
int eventsIn(const fs::path& version)
{
    return pim::calendarEventCount(readFile(version)).value_or(-1);
}

}  // namespace

TEST_F(BackupTest, SavesOverTheDaysKeepTheLatestAndTheLastOfEachRecentDay)
{
    // Each save keeps the version it replaces under the save's own moment;
    // the last save is on 31 December, so 2 December is the oldest day of
    // the thirty whose last version stays.
    struct Save {
        SYSTEMTIME when;
        const char* kept;  // the version's dated name when it survives the last save
    };
    std::vector<Save> table = {
        {at(2026, 11, 1, 10), nullptr},
        {at(2026, 12, 1, 9), nullptr},
        {at(2026, 12, 1, 18), nullptr},  // the last of its day, but thirty-one days old
        {at(2026, 12, 2, 9), nullptr},
        {at(2026, 12, 2, 18), "20261202-180000-000"},
        {at(2026, 12, 20, 8), nullptr},
        {at(2026, 12, 20, 23, 59, 59, 998), "20261220-235959-998"},
        // The clock set back: the save is named after the clock, and the
        // day's last version is the one its name puts last.
        {at(2026, 12, 20, 7), nullptr},
    };
    // Five saves in one millisecond, five times over: the newest twenty stay.
    for (int i = 0; i < 25; ++i)
        table.push_back({at(2026, 12, 31, 12, i / 5), nullptr});
    std::vector<std::string> expected;
    for (const Save& s : table)
        if (s.kept)
            expected.push_back(s.kept);
    for (int i = 5; i < 25; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "20261231-12%02d00-%03d", i / 5, i % 5);
        expected.push_back(name);
    }

    for (const Save& s : table)
        ASSERT_EQ(saveAt(s.when), resultOk);

    std::vector<std::string> kept;
    for (const std::wstring& name : names())
        kept.push_back(toUtf8(name).substr(std::string("calendar-").size(), 19));
    EXPECT_EQ(kept, expected);
    // Names sort in the order of the saves: each version holds one event
    // more than the one before, and the newest is also the ".bak".
    const fs::path versionFolder = pim::backupFolderFor(file);
    std::vector<std::wstring> all = names();
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(eventsIn(versionFolder / all[i - 1]), eventsIn(versionFolder / all[i])) << toUtf8(all[i]);
    EXPECT_EQ(eventsIn(versionFolder / all.back()), static_cast<int>(table.size()) - 1);
    EXPECT_EQ(readFile(versionFolder / all.back()), readFile(backupFileFor(file)));
}

TEST_F(BackupTest, AFailedSaveChangesNoBackup)
{
    struct Fault {
        const char* name;
        std::function<void()> apply, undo;
    };
    const fs::path bak = backupFileFor(file);
    const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const Fault faults[] = {
        {"a crash before the swap",
         [&] {
             app.reset();
             options.faults.swap = true;
             ASSERT_EQ(open(), resultOk);
         },
         [&] { options.faults.swap = false; }},
        {"a read-only calendar", [&] { fs::permissions(file, writable, fs::perm_options::remove); },
         [&] { fs::permissions(file, fs::perms::owner_write, fs::perm_options::add); }},
        // The swap itself fails after the dated version was made.
        {"a folder where the .bak goes",
         [&] {
             fs::remove(bak);
             fs::create_directory(bak);
         },
         [&] { fs::remove(bak); }},
    };
    ASSERT_EQ(saveAt(at(2026, 12, 22, 9)), resultOk);
    ASSERT_EQ(saveAt(at(2026, 12, 22, 10)), resultOk);
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        fault.apply();
        const auto before = snapshot();
        EXPECT_LT(saveAt(at(2026, 12, 22, 11)), 0);
        EXPECT_EQ(snapshot(), before);
        fault.undo();
        app.reset();
        ASSERT_EQ(open(), resultOk);
    }
    // Each failed save left the versions as they were: one more now.
    EXPECT_EQ(saveAt(at(2026, 12, 22, 12)), resultOk);
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(BackupTest, RestoreMakesAVersionTheCalendarAndKeepsTheCurrentOne)
{
    for (int hour = 9; hour <= 11; ++hour)
        ASSERT_EQ(saveAt(at(2026, 12, 22, hour)), resultOk);
    const fs::path versionFolder = pim::backupFolderFor(file);
    const std::wstring first = names().front();
    const std::string restored = readFile(versionFolder / first), current = readFile(file);
    ASSERT_EQ(eventsIn(versionFolder / first), 0);

    const std::wstring refused[] = {L"",
                                    L"..",
                                    L"../calendar.ics",
                                    L"calendar.ics",
                                    L"calendar.ics.bak",
                                    L"backup/" + first,
                                    L"./" + first,
                                    L"calendar-20261222-130000-000.ics",
                                    L"CALENDAR" + first.substr(8),
                                    first + L".tmp"};
    for (const std::wstring& name : refused)
        EXPECT_EQ(pim::restoreCalendarBackup(file, name, 0), pim::RestoreResult::notABackup) << toUtf8(name);
    EXPECT_EQ(readFile(file), current);

    const SYSTEMTIME noon = at(2026, 12, 22, 12);
    fixLocalNow(&noon);
    ASSERT_EQ(pim::restoreCalendarBackup(file, first, 0), pim::RestoreResult::restored);
    EXPECT_EQ(readFile(file), restored);
    const std::vector<std::wstring> after = names();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.back(), L"calendar-20261222-120000-000.ics");
    EXPECT_EQ(readFile(versionFolder / after.back()), current);
    // The open store sees the change, and its next save builds on it.
    EXPECT_TRUE(monthSummary(2009, 4).empty());
    ASSERT_EQ(saveAt(at(2026, 12, 22, 13)), resultOk);
    EXPECT_EQ(monthSummary(2009, 4).size(), 1u);
}

TEST_F(BackupTest, AnUnreadableVersionIsListedButNeverRestored)
{
    ASSERT_EQ(saveAt(at(2026, 12, 22, 9)), resultOk);
    const fs::path versionFolder = pim::backupFolderFor(file);
    writeFile(versionFolder / "calendar-20261222-100000-000.ics", "これは予定表ではありません\r\n");
    writeFile(versionFolder / "calendar-20261222-110000-000.ics", "");
    writeFile(versionFolder / "notes.txt", "x");
    fs::create_directory(versionFolder / "calendar-20261222-120000-000.ics");
    writeFile(versionFolder / "calendar-20261340-000000-000.ics", calendarOf(""));  // no such month

    const std::vector<std::wstring> listed = names();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(eventsIn(versionFolder / listed[0]), 0);
    const std::string current = readFile(file);
    for (size_t i = 1; i < listed.size(); ++i) {
        EXPECT_EQ(eventsIn(versionFolder / listed[i]), -1) << toUtf8(listed[i]);
        EXPECT_EQ(pim::restoreCalendarBackup(file, listed[i], 0), pim::RestoreResult::unreadable);
    }
    EXPECT_EQ(readFile(file), current);
}

namespace {

// A local wall time in the milliseconds of the version names.
std::int64_t wallMs(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return pim::makeWall(year, month, day, hour, minute, second) * 1000;
}

}  // namespace

TEST(BackupsToKeep, AClockOffTheMarkNeitherAgesTheHistoryNorKeepsAStrayForEver)
{
    // A history of one version a day, at 18:00 on each of 1 to 30 December
    // (its file written then too), beyond the twenty newest from the 11th
    // on; every case adds its own versions and the save at `now`, whose own
    // version is named `now`.
    struct Version {
        std::string label;
        pim::VersionTimes times;
    };
    auto history = [](int fromDay) {
        std::vector<Version> days;
        for (int day = fromDay; day <= 30; ++day)
            days.push_back({"12-" + std::to_string(day), {wallMs(2026, 12, day, 18), wallMs(2026, 12, day, 18)}});
        return days;
    };
    auto daysFrom = [](int fromDay) {
        std::set<std::string> labels = {"own"};
        for (int day = fromDay; day <= 30; ++day)
            labels.insert("12-" + std::to_string(day));
        return labels;
    };
    auto with = [](std::set<std::string> labels, std::initializer_list<const char*> more) {
        labels.insert(more.begin(), more.end());
        return labels;
    };
    struct Case {
        const char* what;
        std::int64_t now;
        std::vector<Version> extra;
        int historyFrom;
        std::set<std::string> kept;
    };
    std::vector<Version> burst;  // the clock set back ten minutes after 25 saves in them
    for (int i = 1; i <= 25; ++i) {
        const std::int64_t at = wallMs(2027, 1, 1, 9) + i * 20000;
        burst.push_back({"burst-" + std::to_string(i), {at, at}});
    }
    std::set<std::string> lastTwentyOfTheBurst = {"own"};
    for (int i = 6; i <= 25; ++i)
        lastTwentyOfTheBurst.insert("burst-" + std::to_string(i));
    // A morning's save, then in the afternoon undo and redo pressed over and
    // over: the morning stays, as the last of its hour.
    std::vector<Version> afternoon = {{"morning", {wallMs(2026, 12, 31, 9, 30), wallMs(2026, 12, 31, 9, 30)}},
                                      {"an hour later", {wallMs(2026, 12, 31, 10, 10), wallMs(2026, 12, 31, 10, 10)}},
                                      {"and again", {wallMs(2026, 12, 31, 10, 40), wallMs(2026, 12, 31, 10, 40)}}};
    for (int i = 1; i <= 25; ++i) {
        const std::int64_t at = wallMs(2026, 12, 31, 14) + i * 1000;
        afternoon.push_back({"undo-" + std::to_string(i), {at, at}});
    }
    std::set<std::string> afterTheBurst = with(daysFrom(2), {"morning", "and again"});
    for (int i = 7; i <= 25; ++i)
        afterTheBurst.insert("undo-" + std::to_string(i));
    const Case cases[] = {
        // The rule itself: the 1st is more than thirty days before the 31st.
        {"a save the day after the last", wallMs(2026, 12, 31, 9), {}, 1, daysFrom(2)},
        {"a save with the clock a year ahead drops no more than a save the next day",
         wallMs(2027, 12, 31, 9),
         {},
         1,
         daysFrom(2)},
        // The version the save a year ahead made holds the file written on
        // the 30th: it counts from then, and the history stays.
        {"the first save with the clock back",
         wallMs(2026, 12, 31, 10),
         {{"ahead", {wallMs(2027, 12, 31, 9), wallMs(2026, 12, 30, 18, 0, 1)}}},
         1,
         with(daysFrom(2), {"ahead"})},
        // Named as no save before the year 10000 could be: it goes by its
        // file, written in October, which no rule keeps.
        {"a stray name of the far future",
         wallMs(2026, 12, 31, 9),
         {{"stray", {wallMs(9999, 12, 31, 23, 59, 59) + 999, wallMs(2026, 10, 1, 12)}}},
         11,
         daysFrom(11)},
        // Named and written after the clock: the newest twenty of them stay,
        // and so does the save's own version, named before all of them.
        {"the clock set back among a burst of saves", wallMs(2027, 1, 1, 9), burst, 31, lastTwentyOfTheBurst},
        {"a burst of saves keeps the last of each hour of the day", wallMs(2026, 12, 31, 14, 1), afternoon, 1,
         afterTheBurst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Version> versions = history(c.historyFrom);
        versions.insert(versions.end(), c.extra.begin(), c.extra.end());
        versions.push_back({"own", {c.now, c.now}});
        std::vector<pim::VersionTimes> times;
        for (const Version& v : versions)
            times.push_back(v.times);
        const std::vector<bool> keep = pim::backupsToKeep(times, c.now);
        ASSERT_EQ(keep.size(), versions.size());
        std::set<std::string> kept;
        for (size_t i = 0; i < versions.size(); ++i)
            if (keep[i])
                kept.insert(versions[i].label);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(BackupTest, AVersionNamedAfterAMomentToComeNeitherStopsTheSavesNorStays)
{
    ASSERT_EQ(saveAt(at(2026, 12, 22, 9)), resultOk);
    const fs::path versionFolder = pim::backupFolderFor(file);
    const fs::path stray = versionFolder / "calendar-99991231-235959-999.ics";
    writeFile(stray, calendarOf(""));
    fs::last_write_time(stray, fs::file_time_type::clock::now() - std::chrono::hours(24 * 60));

    // Each save is named after the clock, whatever the newest name says.
    for (int minute = 0; minute < 21; ++minute) {
        ASSERT_EQ(saveAt(at(2026, 12, 22, 10, minute)), resultOk);
        char expected[64];
        std::snprintf(expected, sizeof expected, "calendar-20261222-10%02d00-000.ics", minute);
        EXPECT_TRUE(fs::is_regular_file(versionFolder / expected)) << expected;
    }
    // Written sixty days ago, the stray went with the save that made
    // twenty versions newer than it; every file left is a listed version:
    // the twenty newest and the last of the hour before.
    EXPECT_FALSE(fs::exists(stray));
    const std::vector<std::wstring> listed = names();
    EXPECT_EQ(listed.size(), 21u);
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(versionFolder), fs::directory_iterator())),
              listed.size());
    EXPECT_EQ(listed.back(), L"calendar-20261222-102000-000.ics");
}

TEST_F(BackupTest, AClockAYearAheadForOneSaveLeavesTheDailyHistory)
{
    for (int day = 1; day <= 30; ++day)
        ASSERT_EQ(saveAt(at(2026, 12, day, 18)), resultOk);
    auto stamps = [&] {
        std::set<std::string> out;
        for (const std::wstring& name : names())
            out.insert(toUtf8(name).substr(std::string("calendar-").size(), 13));
        return out;
    };
    std::set<std::string> expected;
    for (int day = 2; day <= 30; ++day) {
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "202612%02d-1800", day);
        expected.insert(stamp);
    }
    // Ahead, the save drops what a save on the 31st would (the 1st), no
    // more; back, the version made ahead counts from its file, written on
    // the 30th, and the history is as it was.
    ASSERT_EQ(saveAt(at(2027, 12, 30, 12)), resultOk);
    expected.insert("20271230-1200");
    EXPECT_EQ(stamps(), expected);
    ASSERT_EQ(saveAt(at(2026, 12, 31, 9)), resultOk);
    expected.insert("20261231-0900");
    EXPECT_EQ(stamps(), expected);
}

TEST_F(BackupTest, NothingButOurOwnPlainFilesIsListedReadOrRemoved)
{
    ASSERT_EQ(saveAt(at(2026, 12, 22, 9)), resultOk);
    const fs::path versionFolder = pim::backupFolderFor(file);
    const std::wstring saved = names().front();
    // A calendar elsewhere, under a version's name through a link: neither
    // a version nor a way to read, restore or remove that file.
    const fs::path elsewhere = folder / "elsewhere.ics";
    const std::string elsewhereText = calendarOf(event("x", "DTSTART:20090410T093000\r\n"));
    writeFile(elsewhere, elsewhereText);
    struct Stranger {
        const char* name;
        std::function<bool(const fs::path&)> make;
    };
    std::error_code error;
    const Stranger strangers[] = {
        {"calendar-20261222-093000-000.ics",
         // The Windows build's library makes no links (companion_files does).
         [&](const fs::path& p) { return fs::create_symlink(elsewhere, p, error), !error; }},
        {"calendar-20261222-094000-000.ics", [](const fs::path& p) { return fs::create_directory(p); }},
        {"calendar-20261222-094500-000.ics.tmp", [](const fs::path& p) { return fs::create_directory(p); }},
        {"calendar-20261222-095000-000.ics", makeFifo},
        {"calendar-20261340-000000-000.ics", [](const fs::path& p) { return writeFile(p, calendarOf("")), true; }},
        {"calendar-20261222-0955.ics", [](const fs::path& p) { return writeFile(p, calendarOf("")), true; }},
        {"notes.txt", [](const fs::path& p) { return writeFile(p, "x"), true; }},
    };
    std::vector<fs::path> made;
    for (const Stranger& s : strangers)
        if (s.make(versionFolder / s.name))
            made.push_back(versionFolder / s.name);
    // One byte over the limit, in a file with no data on the disk.
    const std::wstring huge = L"calendar-20261222-095500-000.ics";
    writeFile(versionFolder / huge, "");
    fs::resize_file(versionFolder / huge, pim::largestCalendarFile + 1);

    EXPECT_EQ(names(), (std::vector<std::wstring>{saved, huge}));
    std::string text;
    EXPECT_EQ(pim::readCalendarBackup(file, huge, text), pim::BackupRead::tooLarge);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(pim::restoreCalendarBackup(file, huge, 0), pim::RestoreResult::tooLarge);
    const std::string current = readFile(file);
    for (const fs::path& stranger : made) {
        const std::wstring name = stranger.filename().wstring();
        EXPECT_EQ(pim::readCalendarBackup(file, name, text), pim::BackupRead::unreadable) << toUtf8(name);
        EXPECT_EQ(pim::restoreCalendarBackup(file, name, 0), pim::RestoreResult::notABackup) << toUtf8(name);
    }
    EXPECT_EQ(readFile(file), current);

    // The pruning of twenty-five saves passes them all by.
    std::map<fs::path, fs::file_type> types;
    for (const fs::path& stranger : made)
        types[stranger] = fs::symlink_status(stranger).type();
    for (int minute = 0; minute < 25; ++minute)
        ASSERT_EQ(saveAt(at(2026, 12, 22, 10, minute)), resultOk);
    for (const auto& [stranger, type] : types)
        EXPECT_EQ(fs::symlink_status(stranger).type(), type) << stranger;
    EXPECT_EQ(readFile(elsewhere), elsewhereText);
    EXPECT_EQ(names().size(), 21u) << "the twenty newest and the last of the hour before";
}
