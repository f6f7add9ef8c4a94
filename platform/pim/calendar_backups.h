// The dated versions of the calendar: every save keeps the version it
// replaces in the folder "backup" beside the calendar file, besides the one
// "<name>.bak", under a name that tells the moment of the save to the
// millisecond ("calendar-20261222-174512-123.ics", in local time), as the
// clock tells it: names sort in the order of the saves while the clock does
// not go back, two saves in one millisecond included. The newest versions
// are kept, and beyond them the last of each recent hour and of each recent
// day; the rest go with the next save. A wrong clock, set back or ahead, and whatever else lies in
// the folder never stop a save nor make the history look older than it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pim {

// How many of the newest versions are all kept, and for how many hours and
// days (the present one among them) the last version of each hour and of
// each day is kept beyond those.
constexpr int keptLatestVersions = 20;
constexpr int keptHourlyVersionHours = 24;
constexpr int keptDailyVersionDays = 30;

constexpr std::int64_t millisecondsPerDay = 86400000;
constexpr std::int64_t millisecondsPerHour = 3600000;

struct CalendarBackup {
    std::wstring name;         // the file's name in the backup folder
    std::int64_t savedAt = 0;  // the save's local wall time, in milliseconds since 1970
};

// What the pruning knows of a version: the moment its name tells, and when
// its file was last written, in the same local wall milliseconds.
struct VersionTimes {
    std::int64_t named = 0;
    std::int64_t written = 0;
};

std::filesystem::path backupFolderFor(const std::filesystem::path& calendarFile);

// The name of the version a save at `savedAt` keeps; the moment of the save
// named by `name`, when it is such a name of `calendarFile`'s versions.
std::wstring backupNameFor(const std::filesystem::path& calendarFile, std::int64_t savedAt);
std::optional<std::int64_t> backupSavedAt(const std::filesystem::path& calendarFile, std::wstring_view name);

// The versions of the calendar file (the one it leads to, as a save does),
// in the order of their names. Only plain files under a version's name are
// versions: not a symbolic link (even to a plain file), a folder or a pipe.
std::vector<CalendarBackup> listCalendarBackups(const std::filesystem::path& calendarFile);

enum class BackupRead {
    ok,
    tooLarge,    // over largestCalendarFile: not read at all
    unreadable,  // no plain file of a version's name, or it cannot be read
};

// The bytes of the version `name` of the calendar file.
BackupRead readCalendarBackup(const std::filesystem::path& calendarFile, std::wstring_view name, std::string& text);

// Which of the versions (in any order) the save at `now`, whose own version
// is named after `now`, keeps: that one, the newest keptLatestVersions, the
// newest of each of keptHourlyVersionHours hours and the newest of each of
// keptDailyVersionDays days. A version counts at the
// moment its name tells, or, when that is later than `now`, at its file's
// last write. The days (and hours) end with today (this hour), or with the
// day (hour) after the save before this one when that is earlier: a clock far ahead, or a calendar
// left alone for months, makes no day of the history older than a save on
// the next day would.
std::vector<bool> backupsToKeep(const std::vector<VersionTimes>& versions, std::int64_t now);

// The local wall time of base/clock, in milliseconds since 1970.
std::int64_t localWallMilliseconds();

// The last step of a save of `file` (the file itself, not a link) whose new
// text is in its temporary file (writeTemporaryFile): the old version gets
// its dated name first (the clock's moment, or the first free millisecond
// after it), then the temporary file takes the file's place,
// keeping the old version as the ".bak" too, and the versions no longer kept
// are removed. False, when a step fails, leaves the file, its ".bak" and the
// dated versions as they were, and no temporary file.
bool swapInKeepingVersions(const std::filesystem::path& file);

// How many events a calendar text holds; nullopt when it is not a calendar.
std::optional<int> calendarEventCount(std::string_view text);

enum class RestoreResult {
    restored,
    notABackup,  // no version of the calendar has that name
    tooLarge,    // the version is over largestCalendarFile
    unreadable,  // the version cannot be read or is not a calendar
    failed,      // the lock was not had or the save failed: nothing changed
};

// Makes the version `name` the calendar's text, as a change of the store
// does: with the file's lock held (waiting up to `patienceMs`), through the
// same save, so that the current text is kept as a version first and every
// program that reads the file sees the change.
RestoreResult restoreCalendarBackup(const std::filesystem::path& calendarFile, std::wstring_view name,
                                    unsigned patienceMs);

}  // namespace pim
