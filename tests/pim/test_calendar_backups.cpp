// The dated versions every save keeps in pim/backup: which survive a run of
// saves over the days, that a failed save changes none, and restoring one.
#include "base/clock.h"
#include "base/files.h"
#include "base/utf8.h"
#include "platform/pim/calendar_backups.h"
#include "platform/pim/store_core.h"
#include "tests/pim/store_fixture.h"

#include <map>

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
        {at(2026, 12, 20, 23, 59, 59, 998), nullptr},
        // The clock set back: the name still comes after the last one's.
        {at(2026, 12, 20, 7), "20261220-235959-999"},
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

    const std::wstring refused[] = {L"", L"..", L"../calendar.ics", L"calendar.ics", L"calendar.ics.bak",
                                    L"backup/" + first, L"./" + first, L"calendar-20261222-130000-000.ics",
                                    L"CALENDAR" + first.substr(8), first + L".tmp"};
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
