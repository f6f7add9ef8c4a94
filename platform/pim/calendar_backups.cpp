#include "platform/pim/calendar_backups.h"

#include "base/clock.h"
#include "base/files.h"
#include "platform/pim/calendar_file.h"
#include "platform/pim/ics_time.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <numeric>

namespace pim {

namespace fs = std::filesystem;

namespace {

// "-YYYYMMDD-HHMMSS-mmm.ics" after the calendar file's own name.
constexpr size_t datedPartLength = 24;

// A version name already taken (two saves in one millisecond, a name the
// listing did not count as a version) is moved on a millisecond at a time.
constexpr int mostNameTries = 1000;

struct FolderContents {
    std::vector<CalendarBackup> versions;  // oldest first
    std::vector<fs::path> leftovers;       // copies a crash left half made
};

FolderContents contentsOf(const fs::path& calendarFile)
{
    FolderContents contents;
    std::error_code error;
    for (fs::directory_iterator it(backupFolderFor(calendarFile), error), end; !error && it != end;
         it.increment(error)) {
        std::wstring name = it->path().filename().wstring();
        const std::wstring_view unsuffixed = std::wstring_view(name).substr(0, name.size() - 4);
        // Only our own names are looked at, and only plain files count: a
        // link would let a version or its removal reach a file elsewhere.
        if (name.ends_with(L".tmp") && backupSavedAt(calendarFile, unsuffixed)) {
            if (isPlainFile(it->path()))
                contents.leftovers.push_back(it->path());
            continue;
        }
        auto savedAt = backupSavedAt(calendarFile, name);
        if (savedAt && isPlainFile(it->path()))
            contents.versions.push_back({std::move(name), *savedAt});
    }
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

BackupRead readCalendarBackup(const fs::path& calendarFile, std::wstring_view name, std::string& text)
{
    // Named after the file a link leads to, beside it, as a save names them.
    const fs::path file = resolvedFile(calendarFile);
    const fs::path version = backupFolderFor(file) / std::wstring(name);
    if (!backupSavedAt(file, name) || !isPlainFile(version))
        return BackupRead::unreadable;
    // Asked before reading, so that a huge file costs no memory at all.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(version, error);
    if (!error && size > largestCalendarFile)
        return BackupRead::tooLarge;
    return readWholeFile(version, text, nullptr, largestCalendarFile) == ReadResult::ok ? BackupRead::ok
                                                                                        : BackupRead::unreadable;
}

std::vector<bool> backupsToKeep(const std::vector<VersionTimes>& versions, std::int64_t now)
{
    const size_t count = versions.size();
    // A name later than this save cannot tell the moment of a save made
    // before it: the clock was set back since, or the name was never ours
    // to trust. Its file's last write places it instead.
    std::vector<std::int64_t> moment(count);
    for (size_t i = 0; i < count; ++i)
        moment[i] = versions[i].named <= now ? versions[i].named : versions[i].written;
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return moment[a] != moment[b] ? moment[a] < moment[b] : versions[a].named < versions[b].named;
    });
    // The days are counted back from today, or from the day after the save
    // before this one when today is later: a clock a year ahead, or a first
    // save after months, then drops only what a save the day after the last
    // one would have, and the month before it stays. The save before this
    // one made the newest version older than this one's own.
    std::optional<std::int64_t> previous;
    for (size_t i = 0; i < count; ++i)
        if (moment[i] < now && (!previous || moment[i] > *previous))
            previous = moment[i];
    // The hours are counted the same way. A burst of saves (undo and redo
    // pressed many times) pushes older versions out of the newest twenty, but
    // never the last of each hour of the day before: the morning's version
    // stays.
    const auto lastUnit = [&](std::int64_t unit) {
        const std::int64_t current = floorDiv(now, unit);
        return previous ? std::min(current, floorDiv(*previous, unit) + 1) : current;
    };
    const std::int64_t lastDay = lastUnit(millisecondsPerDay), lastHour = lastUnit(millisecondsPerHour);
    std::vector<bool> keep(count, false);
    for (size_t k = 0; k < count; ++k) {
        const size_t i = order[k];
        const auto lastOf = [&](std::int64_t unit) {
            return k + 1 == count || floorDiv(moment[order[k + 1]], unit) != floorDiv(moment[i], unit);
        };
        const bool latest = k + keptLatestVersions >= count;
        const bool daily =
            lastOf(millisecondsPerDay) && lastDay - floorDiv(moment[i], millisecondsPerDay) < keptDailyVersionDays;
        const bool hourly =
            lastOf(millisecondsPerHour) && lastHour - floorDiv(moment[i], millisecondsPerHour) < keptHourlyVersionHours;
        // The save's own version holds what the save replaced: it always
        // stays, even behind versions whose file times are still to come.
        keep[i] = latest || daily || hourly || versions[i].named == now;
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

bool swapInKeepingVersions(const fs::path& file)
{
    std::error_code error;
    if (!fs::exists(file, error))
        return swapTemporaryFileIn(file, true);  // the first save replaces nothing
    const fs::path folder = backupFolderFor(file);
    const std::int64_t now = localWallMilliseconds();
    FolderContents contents = contentsOf(file);
    // Named after the clock, never after the newest name: one name of a
    // moment still to come would otherwise take every later save's name
    // along with it, past the names the listing reads.
    std::int64_t savedAt = now;
    fs::path version = folder / backupNameFor(file, savedAt);
    for (int tries = 1; tries < mostNameTries && fs::symlink_status(version, error).type() != fs::file_type::not_found;
         ++tries)
        version = folder / backupNameFor(file, ++savedAt);
    // The version is whole before the file changes: a crash at any moment
    // leaves the file whole, at worst with one version too many. A clock
    // past the year 9999 has no version name: the save fails rather than
    // keep a version no listing sees.
    if (backupSavedAt(file, version.filename().wstring()) != savedAt || !ensureFolder(folder) ||
        !keepSecondName(file, version)) {
        removeTemporaryFile(file);
        return false;
    }
    if (!swapTemporaryFileIn(file, true)) {
        fs::remove(version, error);
        return false;
    }
    contents.versions.push_back({version.filename().wstring(), savedAt});
    // A file's last write in the names' local wall time: how long ago the
    // file system's clock says it was, taken back from the clock's now.
    const std::int64_t ticksPerMillisecond = fileTicksPerSecond() / 1000;
    const std::int64_t fileNow = floorDiv(fileSystemNow(), ticksPerMillisecond);
    std::vector<VersionTimes> times;
    for (const CalendarBackup& kept : contents.versions) {
        const FileStamp stamp = fileStamp(folder / kept.name);
        const std::int64_t written =
            stamp.exists ? now - (fileNow - floorDiv(stamp.modified, ticksPerMillisecond)) : kept.savedAt;
        times.push_back({kept.savedAt, written});
    }
    const std::vector<bool> keep = backupsToKeep(times, savedAt);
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
    if (std::none_of(versions.begin(), versions.end(), [&](const CalendarBackup& v) { return v.name == name; }))
        return RestoreResult::notABackup;
    std::string text;
    switch (readCalendarBackup(file, name, text)) {
    case BackupRead::ok: break;
    case BackupRead::tooLarge: return RestoreResult::tooLarge;
    case BackupRead::unreadable: return RestoreResult::unreadable;
    }
    if (!calendarEventCount(text))
        return RestoreResult::unreadable;
    FileLock lock;
    if (!lock.acquire(file, patienceMs))
        return RestoreResult::failed;
    if (!writeTemporaryFile(file, text) || !swapInKeepingVersions(file))
        return RestoreResult::failed;
    return RestoreResult::restored;
}

}  // namespace pim
