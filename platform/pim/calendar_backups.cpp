/*
 * Keeps dated copies of a calendar file in a "backup" folder beside it, and lists, thins out and
 * restores them. A version's time lives only in its file name, which backupNameFor writes and
 * backupSavedAt reads back. A save writes the temporary file first, then swapInKeepingVersions
 * sets the present file aside, swaps the new one in and removes versions that backupsToKeep drops.
 * Restoring is such a save with an old version's text, made under the file lock.
 */
#include "platform/pim/calendar_backups.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "base/clock.h"
#include "base/files.h"
#include "platform/pim/calendar_file.h"
#include "platform/pim/ics_time.h"

namespace pim {

namespace fs = std::filesystem;

namespace {

// "-YYYYMMDD-HHMMSS-mmm.ics" after the calendar file's own name.
constexpr size_t datedPartLength = 24;

// A version name whose stamp is not clearly past every listed version's
// (two saves in one millisecond, a clock set back) is moved on a millisecond
// at a time, past names the listing did not count as versions.
constexpr int mostNameTries = 1000;

struct FolderContents {
    std::vector<CalendarBackup> versions;  // oldest first
    std::vector<fs::path> leftovers;       // copies a crash left half made
};

// Sorts the backup folder's entries into versions and leftovers, passing over other names. A
// folder that is missing or cannot be opened gives empty lists.
FolderContents contentsOf(const fs::path& calendarFile)
{
    FolderContents contents;
    std::error_code error;
    for (fs::directory_iterator it(backupFolderFor(calendarFile), error), end; !error && it != end;
         it.increment(error)) {
        std::wstring name = it->path().filename().wstring();
        // For a name shorter than four characters the subtraction wraps round and substr yields
        // the whole name; the ends_with test below then rules it out.
        const std::wstring_view unsuffixed = std::wstring_view(name).substr(0, name.size() - 4);
        if (name.ends_with(L".tmp") && backupSavedAt(calendarFile, unsuffixed)) {
            contents.leftovers.push_back(it->path());
            continue;
        }
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        if (auto savedAt = backupSavedAt(calendarFile, name))
            contents.versions.push_back({std::move(name), *savedAt});
    }
    // With one stem and fixed-width digits, name order is time order.
    std::sort(contents.versions.begin(), contents.versions.end(),
              [](const CalendarBackup& a, const CalendarBackup& b) { return a.name < b.name; });
    return contents;
}

// Does not check the length: the caller must know that at + count lies within the text. Signs and
// spaces are refused like other non-digits.
std::optional<int> digitsAt(std::wstring_view text, size_t at, size_t count)
{
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return std::nullopt;
        value = value * 10 + (text[i] - L'0');
    }
    return value;
}

}  // namespace

fs::path backupFolderFor(const fs::path& calendarFile)
{
    return calendarFile.parent_path() / "backup";
}

std::wstring backupNameFor(const fs::path& calendarFile, std::int64_t savedAt)
{
    // Floor division keeps ofDay from 0 to 86399999 even for a negative savedAt. An ofDay of
    // 3723004 is written as 010203-004.
    const std::int64_t days = floorDiv(savedAt, millisecondsPerDay);
    const std::int64_t ofDay = savedAt - days * millisecondsPerDay;
    const CivilDate date = civilFromDays(days);
    wchar_t dated[40];
    std::swprintf(dated, sizeof dated / sizeof dated[0], L"-%04d%02d%02d-%02d%02d%02d-%03d.ics", date.year, date.month,
                  date.day, static_cast<int>(ofDay / 3600000), static_cast<int>(ofDay / 60000 % 60),
                  static_cast<int>(ofDay / 1000 % 60), static_cast<int>(ofDay % 1000));
    return calendarFile.stem().wstring() + dated;
}

std::optional<std::int64_t> backupSavedAt(const fs::path& calendarFile, std::wstring_view name)
{
    const std::wstring stem = calendarFile.stem().wstring();
    // The exact length is checked first because the fixed positions below are read without further
    // bounds checks.
    if (name.size() != stem.size() + datedPartLength || !name.starts_with(stem))
        return std::nullopt;
    const std::wstring_view dated = name.substr(stem.size());
    if (dated[0] != L'-' || dated[9] != L'-' || dated[16] != L'-' || dated.substr(20) != L".ics")
        return std::nullopt;
    auto year = digitsAt(dated, 1, 4), month = digitsAt(dated, 5, 2), day = digitsAt(dated, 7, 2);
    auto hour = digitsAt(dated, 10, 2), minute = digitsAt(dated, 12, 2), second = digitsAt(dated, 14, 2);
    auto milli = digitsAt(dated, 17, 3);
    if (!year || !month || !day || !hour || !minute || !second || !milli || !isValidDate(*year, *month, *day) ||
        *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    return makeWall(*year, *month, *day, *hour, *minute, *second) * 1000 + *milli;
}

std::vector<CalendarBackup> listCalendarBackups(const fs::path& calendarFile)
{
    return contentsOf(resolvedFile(calendarFile)).versions;
}

// Expects savedAt in ascending order, since a day's last version is recognised by its successor
// falling on another day.
std::vector<bool> backupsToKeep(const std::vector<std::int64_t>& savedAt, std::int64_t now)
{
    const size_t count = savedAt.size();
    const std::int64_t today = floorDiv(now, millisecondsPerDay);
    std::vector<bool> keep(count, false);
    for (size_t i = 0; i < count; ++i) {
        const std::int64_t day = floorDiv(savedAt[i], millisecondsPerDay);
        // Adding to i avoids an unsigned underflow when there are few versions. Were
        // keptLatestVersions 2, a list of five would keep indexes 3 and 4 here.
        const bool latest = i + keptLatestVersions >= count;
        const bool lastOfDay = i + 1 == count || floorDiv(savedAt[i + 1], millisecondsPerDay) != day;
        keep[i] = latest || (lastOfDay && today - day < keptDailyVersionDays);
    }
    return keep;
}

// Local wall time, not UTC, so it can step back when the clocks change; swapInKeepingVersions
// allows for that.
std::int64_t localWallMilliseconds()
{
    const SYSTEMTIME now = localNow();
    return makeWall(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond) * 1000 + now.wMilliseconds;
}

// Needs the new contents already in the file's temporary file, as restoreCalendarBackup arranges
// with writeTemporaryFile.
bool swapInKeepingVersions(const fs::path& file)
{
    std::error_code error;
    if (!fs::exists(file, error))
        return swapTemporaryFileIn(file, true);  // the first save replaces nothing
    const fs::path folder = backupFolderFor(file);
    const std::int64_t now = localWallMilliseconds();
    FolderContents contents = contentsOf(file);
    // Stays past the newest listed version: with that at 5000 and the clock at 4000, the new one
    // gets 5001. The list thus remains ascending when it is appended below.
    std::int64_t savedAt = contents.versions.empty() ? now : std::max(now, contents.versions.back().savedAt + 1);
    fs::path version = folder / backupNameFor(file, savedAt);
    for (int tries = 1; tries < mostNameTries && fs::symlink_status(version, error).type() != fs::file_type::not_found;
         ++tries)
        version = folder / backupNameFor(file, ++savedAt);
    // The version is whole before the file changes: a crash at any moment
    // leaves the file whole, at worst with one version too many.
    if (!ensureFolder(folder) || !keepSecondName(file, version)) {
        removeTemporaryFile(file);
        return false;
    }
    if (!swapTemporaryFileIn(file, true)) {
        // The file was not replaced, so the version just made would only repeat what it still
        // holds.
        fs::remove(version, error);
        return false;
    }
    // The new version joins the list before thinning, so that it counts among the latest.
    contents.versions.push_back({version.filename().wstring(), savedAt});
    std::vector<std::int64_t> times;
    for (const CalendarBackup& kept : contents.versions)
        times.push_back(kept.savedAt);
    const std::vector<bool> keep = backupsToKeep(times, now);
    // A version that cannot be removed now goes with a later save.
    for (size_t i = 0; i < keep.size(); ++i)
        if (!keep[i])
            fs::remove(folder / contents.versions[i].name, error);
    for (const fs::path& leftover : contents.leftovers)
        fs::remove(leftover, error);
    return true;
}

// Gives no value for text that does not parse or holds no calendar, but 0 for a calendar without
// events. Each VEVENT counts, so a series with two overrides gives 3.
std::optional<int> calendarEventCount(std::string_view text)
{
    IcsComponent root;
    if (parseCalendarText(text, root) != IcsParseResult::ok)
        return std::nullopt;
    std::vector<const IcsComponent*> found;
    // A text with no calendar in it (an empty file) is not a version of one.
    collectComponents(root, "VCALENDAR", found);
    if (found.empty())
        return std::nullopt;
    found.clear();
    collectComponents(root, "VEVENT", found);
    return static_cast<int>(found.size());
}

RestoreResult restoreCalendarBackup(const fs::path& calendarFile, std::wstring_view name, unsigned patienceMs)
{
    const fs::path file = resolvedFile(calendarFile);
    const std::vector<CalendarBackup> versions = contentsOf(file).versions;
    // The name must match a listed one exactly, so one with folder parts or another calendar's
    // stem is notABackup.
    if (std::none_of(versions.begin(), versions.end(), [&](const CalendarBackup& v) { return v.name == name; }))
        return RestoreResult::notABackup;
    std::string text;
    // Tests whether there is a count, not its size, so a version with no events can be restored.
    // The text is in memory from here on, and thinning may remove the version itself during the
    // save.
    if (readWholeFile(backupFolderFor(file) / std::wstring(name), text) != ReadResult::ok ||
        !calendarEventCount(text))
        return RestoreResult::unreadable;
    FileLock lock;
    if (!lock.acquire(file, patienceMs))
        return RestoreResult::failed;
    // Going through the ordinary save makes a version of the present contents too, so a restore
    // can itself be undone.
    if (!writeTemporaryFile(file, text) || !swapInKeepingVersions(file))
        return RestoreResult::failed;
    return RestoreResult::restored;
}

}  // namespace pim
