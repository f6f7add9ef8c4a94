// mvtool backups and restore: the dated versions the saves of the calendar
// keep, and making one of them the calendar again.

#include "base/dates.h"
#include "base/utf8.h"
#include "platform/pim/calendar_backups.h"
#include "platform/pim/calendar_file.h"
#include "platform/pim/store.h"
#include "platform/pim/store_core.h"
#include "platform/program_folder.h"
#include "sync/sync_model.h"
#include "tools/cli.h"
#include "tools/commands.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>

namespace {

// The calendar file of the program's folder (--dir or beside mvtool.exe).
std::filesystem::path programCalendarFile()
{
    wchar_t path[MAX_PATH * 4];
    unsigned long length = programFileName(path, ARRAYSIZE(path));
    // A length that reaches the buffer's size is taken as a truncated name, and an empty path is
    // used instead of a partial one.
    std::filesystem::path program(std::wstring(path, length < ARRAYSIZE(path) ? length : 0));
    return pim::calendarFileIn(program.parent_path());
}

std::string shownTime(std::int64_t savedAt)
{
    // Rounding down keeps the time of day from going negative for a negative savedAt: -1 gives day
    // -1 and 23:59:59 on it. No time zone is applied here.
    const std::int64_t days = floorDiv(savedAt, pim::millisecondsPerDay);
    const std::int64_t ofDay = savedAt - days * pim::millisecondsPerDay;
    const CivilDate date = civilFromDays(days);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day,
                  static_cast<int>(ofDay / 3600000), static_cast<int>(ofDay / 60000 % 60),
                  static_cast<int>(ofDay / 1000 % 60));
    return text;
}

}  // namespace

int runBackups(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--dir"}, {}, args))
        return exitUsage;
    if (!args.positional.empty())
        return fail(exitUsage, L"使い方: mvtool backups [--dir DIR]（新しいものから順に: 名前、保存日時、予定の数）");
    if (!useFolderOption(args))
        return exitUsage;
    const std::filesystem::path calendar = programCalendarFile();
    const std::vector<pim::CalendarBackup> versions = pim::listCalendarBackups(calendar);
    std::string listing;
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        std::string text;
        std::optional<int> count;
        if (pim::readCalendarBackup(calendar, it->name, text) == pim::BackupRead::ok)
            count = pim::calendarEventCount(text);
        listing += toUtf8(it->name) + "\t" + shownTime(it->savedAt) + "\t" +
                   (count ? std::to_string(*count) : toUtf8(L"読めません")) + "\n";
    }
    out(listing);
    return exitOk;
}

int runRestore(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--dir"}, {}, args))
        return exitUsage;
    if (args.positional.size() != 1)
        return fail(exitUsage, L"使い方: mvtool restore NAME [--dir DIR]（NAME は mvtool backups が示す名前）");
    if (!useFolderOption(args))
        return exitUsage;
    const std::wstring& name = args.positional[0];
    // The events the restore takes out leave this folder, not the server: the
    // next sync is told to bring them back rather than delete them there. The
    // mark goes first, so that no moment exists where the restore is made and
    // the sync would take it for a person's deletions.
    const std::filesystem::path calendar = resolvedFile(programCalendarFile());
    // A sync under way would write back the state it read at its start, marks
    // lost: the restore waits for it, and no sync starts until it is done.
    FileLock stateLock;
    if (!stateLock.acquire(calendar.parent_path() / dav::syncStateFileName, pim::changePatienceMs))
        return fail(exitFailed,
                    L"同期の最中のため、予定表を元に戻せませんでした。同期が終わってからもう一度実行してください");
    std::string current, version;
    if (pim::readCalendarBackup(calendar, name, version) == pim::BackupRead::ok &&
        readWholeFile(calendar, current, nullptr, pim::largestCalendarFile) == ReadResult::ok &&
        !dav::markRemovedByRestore(calendar.parent_path() / dav::syncStateFileName,
                                   dav::uidsRestoreRemoves(current, version)))
        return fail(exitFailed, L"同期の状態を書き換えられないため、予定表を元に戻しませんでした");
    switch (pim::restoreCalendarBackup(programCalendarFile(), name, pim::changePatienceMs)) {
    case pim::RestoreResult::restored: return exitOk;
    case pim::RestoreResult::notABackup:
        return fail(exitUsage,
                    L"そのような名前のバックアップはありません（mvtool backups で一覧を表示できます）: " + name);
    case pim::RestoreResult::tooLarge:
        return fail(exitFailed, L"バックアップが大きすぎる（" + std::to_wstring(pim::largestCalendarFile >> 20) +
                                    L" MB を超える）ため、元に戻せません: " + name);
    case pim::RestoreResult::unreadable:
        return fail(exitFailed, L"バックアップを予定表として読めないため、元に戻せません: " + name);
    case pim::RestoreResult::failed: break;
    }
    return fail(exitFailed, L"予定表を元に戻せませんでした。現在の予定表は変わっていません");
}
