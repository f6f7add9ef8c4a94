#include "sync/store_sync.h"

#include "sync/first_sync.h"

#include <map>

namespace dav {

SyncOutcome syncStore(CalDavClient& client, const std::wstring& address, pim::Application& store,
                      const std::filesystem::path& stateFile, const SyncControl& control)
{
    SyncOutcome outcome;
    auto serverFailed = [&](const DavStatus& status) {
        outcome.failure = SyncFailure::server;
        outcome.server = status;
        return outcome;
    };
    Url collection;
    bool created = false;
    DavStatus status = client.findOrMakeCalendar(address, collection, created);
    if (!status.ok())
        return serverFailed(status);

    std::string local;
    if (store.ExportCalendar(local) < 0) {
        outcome.failure = SyncFailure::storeRead;
        return outcome;
    }
    std::string pull;
    SyncState state;
    FirstSyncCounts counts;
    status = firstSync(client, collection, local, pull, state, counts);
    if (!status.ok())
        return serverFailed(status);
    outcome.counts = {counts.pulled, counts.pushed, counts.deletedHere, counts.deletedThere, counts.conflicts};

    if (!pull.empty()) {
        pim::ImportSummary summary;
        if (store.ImportCalendar(pull, summary) < 0) {
            outcome.failure = SyncFailure::storeWrite;
            return outcome;
        }
        outcome.categories = summary.categories;
        // The state keeps each series as the store now holds it.
        if (store.ExportCalendar(local) < 0) {
            outcome.failure = SyncFailure::storeRead;
            return outcome;
        }
        std::vector<SeriesResource> series;
        seriesResources(local, series);
        std::map<std::string, std::string> hashes;
        for (const auto& one : series)
            hashes[one.uid] = one.hash;
        for (auto& synced : state.series)
            if (auto found = hashes.find(synced.uid); found != hashes.end())
                synced.hash = found->second;
    }
    if (!writeSyncState(stateFile, state))
        outcome.failure = SyncFailure::stateWrite;
    if (control.progress)
        control.progress(1, 1);
    return outcome;
}

std::wstring syncFailureText(const SyncOutcome& outcome)
{
    switch (outcome.failure) {
    case SyncFailure::none: return L"";
    case SyncFailure::storeRead: return L"予定表を読めません";
    case SyncFailure::storeWrite: return L"サーバーの予定を予定表に書き込めませんでした";
    case SyncFailure::stateWrite: return L"同期の状態を保存できませんでした";
    case SyncFailure::cancelled: return L"同期を中止しました";
    case SyncFailure::server: break;
    }
    const DavStatus& status = outcome.server;
    switch (status.error) {
    case DavError::none:
        return L"";
    case DavError::http:
        switch (status.http) {
        case HttpError::badUrl: return L"同期先の URL が正しくありません";
        case HttpError::insecure: return L"http:// はこのコンピューターのサーバーにだけ使えます。https:// の URL にしてください";
        case HttpError::unreachable: return L"同期先のサーバーに接続できません";
        case HttpError::timedOut: return L"同期先のサーバーが応答しません";
        case HttpError::tls: return L"同期先のサーバーの証明書を確認できないため、接続しませんでした";
        case HttpError::tooLarge: return L"同期先のサーバーの応答が大きすぎます";
        case HttpError::redirects: return L"同期先のサーバーの転送が多すぎるか、別のサーバーへの転送です";
        default: return L"同期先のサーバーとの通信に失敗しました";
        }
    case DavError::unauthorized: return L"同期先のユーザー名またはパスワードが違います";
    case DavError::forbidden: return L"同期先のこのアドレスを使う権限がありません";
    case DavError::notFound: return L"同期先の URL にカレンダーがありません";
    case DavError::preconditionFailed: return L"同期中にサーバーの予定が変わりました。もう一度同期してください";
    case DavError::malformed: return L"同期先のサーバーの応答を読めません";
    case DavError::refused: break;
    }
    return L"同期先のサーバーが要求を受け付けませんでした (HTTP " + std::to_wstring(status.status) + L")";
}

std::string syncCountsLine(const SyncCounts& counts)
{
    return "pulled=" + std::to_string(counts.pulled) + " pushed=" + std::to_string(counts.pushed) +
           " deleted_here=" + std::to_string(counts.deletedHere) + " deleted_there=" +
           std::to_string(counts.deletedThere) + " conflicts=" + std::to_string(counts.conflicts);
}

} // namespace dav
