// mvtool sync: one sync of the data folder with the account's calendar.
// For now the first sync: both sides compared by UID and content, what the
// server lacks uploaded, what the folder lacks imported through the store,
// nothing duplicated and nothing deleted. A failure is one line on standard
// error and leaves the folder as it was.

#include "base/utf8.h"
#include "platform/pim/store.h"
#include "platform/pim_volume.h"
#include "settings/account_password.h"
#include "settings/category_list.h"
#include "settings/settings.h"
#include "store/data_sources.h"
#include "store/poom_session.h"
#include "sync/first_sync.h"
#include "tools/cli.h"
#include "tools/commands.h"

#include <windows.h>

#include <map>

namespace {

// What a person is told when the server could not be used.
std::wstring failureText(const dav::DavStatus& status)
{
    switch (status.error) {
    case dav::DavError::none:
        return L"";
    case dav::DavError::http:
        switch (status.http) {
        case dav::HttpError::badUrl: return L"同期先の URL が正しくありません";
        case dav::HttpError::insecure: return L"http:// はこのコンピューターのサーバーにだけ使えます。https:// の URL にしてください";
        case dav::HttpError::unreachable: return L"同期先のサーバーに接続できません";
        case dav::HttpError::timedOut: return L"同期先のサーバーが応答しません";
        case dav::HttpError::tls: return L"同期先のサーバーの証明書を確認できないため、接続しませんでした";
        case dav::HttpError::tooLarge: return L"同期先のサーバーの応答が大きすぎます";
        case dav::HttpError::redirects: return L"同期先のサーバーの転送が多すぎるか、別のサーバーへの転送です";
        default: return L"同期先のサーバーとの通信に失敗しました";
        }
    case dav::DavError::unauthorized: return L"同期先のユーザー名またはパスワードが違います";
    case dav::DavError::forbidden: return L"同期先のこのアドレスを使う権限がありません";
    case dav::DavError::notFound: return L"同期先の URL にカレンダーがありません";
    case dav::DavError::preconditionFailed: return L"同期中にサーバーの予定が変わりました。もう一度同期してください";
    case dav::DavError::malformed: return L"同期先のサーバーの応答を読めません";
    case dav::DavError::refused: break;
    }
    return L"同期先のサーバーが要求を受け付けませんでした (HTTP " + std::to_wstring(status.status) + L")";
}

} // namespace

int runSync(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--dir"}, {}, args))
        return exitUsage;
    if (!args.positional.empty())
        return fail(exitUsage, L"使い方: mvtool sync [--dir DIR]");
    if (int code = openProgramData(args, true))
        return code;
    if (Settings.SyncUrl.empty())
        return fail(exitFailed, L"同期先が設定されていません (mvtool account で設定してください)");
    const std::wstring folder = pimFolderPath();
    dav::Credentials credentials{Settings.SyncUser, L""};
    if (!readAccountPassword(folder, credentials.password))
        return fail(exitFailed, L"同期先のパスワードが保存されていません (mvtool account で設定してください)");
    dav::CalDavClient client(credentials);
    SecureZeroMemory(credentials.password.data(), credentials.password.size() * sizeof(wchar_t));

    dav::Url collection;
    bool created = false;
    dav::DavStatus status = client.findOrMakeCalendar(Settings.SyncUrl, collection, created);
    if (!status.ok())
        return fail(exitFailed, failureText(status));

    std::string local;
    if (poomSession.application->ExportCalendar(local) < 0)
        return fail(exitFailed, L"予定表を読めません");
    std::string pull;
    dav::SyncState state;
    dav::SyncCounts counts;
    status = dav::firstSync(client, collection, local, pull, state, counts);
    if (!status.ok())
        return fail(exitFailed, failureText(status));

    if (!pull.empty()) {
        pim::ImportSummary summary;
        if (poomSession.application->ImportCalendar(pull, summary) < 0)
            return fail(exitFailed, L"サーバーの予定を取り込めませんでした");
        if (!addCategories(summary.categories))
            return fail(exitFailed, L"カテゴリをデータベースに追加できませんでした");
        // The state keeps each series as the store now holds it.
        if (poomSession.application->ExportCalendar(local) < 0)
            return fail(exitFailed, L"予定表を読めません");
        std::vector<dav::SeriesResource> series;
        dav::seriesResources(local, series);
        std::map<std::string, std::string> hashes;
        for (const auto& one : series)
            hashes[one.uid] = one.hash;
        for (auto& synced : state.series)
            if (auto found = hashes.find(synced.uid); found != hashes.end())
                synced.hash = found->second;
    }
    if (!dav::writeSyncState(folder + dav::syncStateFileName, state))
        return fail(exitFailed, L"同期の状態を保存できませんでした");
    closeDataSources();
    out("pulled=" + std::to_string(counts.pulled) + " pushed=" + std::to_string(counts.pushed) +
        " deleted_here=" + std::to_string(counts.deletedHere) + " deleted_there=" + std::to_string(counts.deletedThere) +
        " conflicts=" + std::to_string(counts.conflicts) + "\n");
    return exitOk;
}
