// mvtool sync: one two-way sync of the data folder with the account's
// calendar. A failure is one line on standard error. A sync that would
// delete most of one side's events stops first unless --allow-deletions is
// given: nobody is there to ask.

#include "platform/pim_volume.h"
#include "settings/account_password.h"
#include "settings/category_list.h"
#include "settings/settings.h"
#include "store/data_sources.h"
#include "store/poom_session.h"
#include "sync/store_sync.h"
#include "tools/cli.h"
#include "tools/commands.h"

#include <windows.h>

// Runs one unattended sync from start to finish and turns each way it can stop into a message and
// an exit code. Arguments are checked before the data folder is opened, and the address and
// password before a client exists, so a usage or setup mistake ends the run before syncStore is
// called. Standard output is written only once the sync has succeeded.
int runSync(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--dir"}, {L"--requests", L"--allow-deletions"}, args))
        return exitUsage;
    if (!args.positional.empty())
        return fail(exitUsage, L"使い方: mvtool sync [--dir DIR] [--requests] [--allow-deletions]");
    if (int code = openProgramData(args, true))
        return code;
    if (Settings.SyncUrl.empty())
        return fail(exitFailed, L"同期先が設定されていません (mvtool account で設定してください)");
    const std::wstring folder = pimFolderPath();
    dav::Credentials credentials{Settings.SyncUser, L""};
    if (!readAccountPassword(folder, credentials.password))
        return fail(exitFailed, L"同期先のパスワードが保存されていません (mvtool account で設定してください)");
    dav::CalDavClient client(credentials);
    // The client has to be constructed first, because this overwrites the password's characters
    // with zeros.
    SecureZeroMemory(credentials.password.data(), credentials.password.size() * sizeof(wchar_t));

    dav::SyncControl control;
    const bool allowDeletions = args.flag(L"--allow-deletions");
    // Answers true or nothing, never false; without the flag the question stays open.
    control.confirmDeletions = [&](const dav::BulkDeletion&) -> std::optional<bool> {
        if (allowDeletions)
            return true;
        return std::nullopt;
    };
    const dav::SyncOutcome outcome =
        dav::syncStore(client, Settings.SyncUrl, *poomSession.application, folder + dav::syncStateFileName, control);
    // Comes before the outcome is judged, so categories reported by a sync that failed are still
    // added.
    if (!outcome.categories.empty() && !addCategories(outcome.categories))
        return fail(exitFailed, L"カテゴリをデータベースに追加できませんでした");
    // Tested ahead of the general failure so that its message can name the flag.
    if (outcome.failure == dav::SyncFailure::bulkDeletion)
        return fail(exitFailed,
                    dav::syncFailureText(outcome) + L"。削除してよければ --allow-deletions を付けて同期してください");
    if (!outcome.ok())
        return fail(exitFailed, dav::syncFailureText(outcome));
    closeDataSources();
    if (args.flag(L"--requests"))
        out("requests=" + std::to_string(client.requestsSent()) + "\n");
    out(dav::syncCountsLine(outcome.counts) + "\n");
    return exitOk;
}
