#include "sync/store_sync.h"

#include "base/utf8.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace dav {

namespace {

// How many resources one calendar-multiget asks for.
const size_t multigetBatch = 100;
// How many times the answers of one sync may send it back to the store
// (a version the server changed meanwhile, found by a refused push); what
// is left then is the next sync's.
const int mostRounds = 3;

// One series as one side holds it.
struct Version {
    std::wstring href;  // the server's
    std::string etag;   // the server's
    std::string text;   // a whole calendar
    std::string hash;
};

// A change of the store the sync makes: the event of `uid` becomes `text`
// (empty: it goes), if it still reads as `expected` (a hash; empty: the
// store has no such event). With `copyUid`, the store's version is kept
// too, as the conflict copy `copyText`, which is then pushed as new.
struct LocalChange {
    std::string uid;
    std::string expected;
    std::string text;
    Version server;  // what the state then holds for the UID (text empty: no entry)
    std::string copyUid, copyText;
};

// A request the sync makes of the server for one series.
struct Push {
    enum Kind { put, remove } kind = put;
    std::string uid;
    std::wstring href;
    std::string ifMatch;  // empty: only as a new resource
    std::string text;     // for put
    std::string hash;     // the local version's (put) or the last synced one's (remove)
};

SyncOutcome serverFailure(const DavStatus& status)
{
    SyncOutcome outcome;
    outcome.failure = SyncFailure::server;
    outcome.server = status;
    return outcome;
}

class StoreSync {
public:
    StoreSync(CalDavClient& client, const std::wstring& address, const Url& collection, bool created, pim::Application& store,
              const std::filesystem::path& stateFile, const SyncControl& control)
        : client_(client), address_(address), collection_(collection), created_(created), store_(store), stateFile_(stateFile),
          control_(control)
    {
    }

    SyncOutcome run();

private:
    CalDavClient& client_;
    const std::wstring address_;
    const Url collection_;
    const bool created_;
    pim::Application& store_;
    const std::filesystem::path stateFile_;
    const SyncControl& control_;
    SyncOutcome outcome_;

    std::map<std::string, SyncedSeries> base_;  // what the last sync left, by UID
    std::map<std::string, Version> local_;      // the store now
    std::vector<std::string> localOrder_;
    std::map<std::string, Version> server_;     // the server's versions changed since the last sync
    std::set<std::string> removedThere_;        // UIDs whose resource the server no longer has
    std::map<std::string, SyncedSeries> next_;  // what this sync leaves
    std::string token_;
    std::vector<LocalChange> changes_;
    std::vector<Push> pushes_;
    int done_ = 0, total_ = 0;

    bool readLocal();
    DavStatus pull();
    void decide(const std::string& uid);
    bool applyChanges(std::vector<Push>& copies);
    DavStatus push(const Push& push);
    DavStatus changedThere(const Push& push, const Version& there);
    void conflict(const std::string& uid, const Version& mine, const Version& theirs);
    bool writeState();
    bool cancelled() const { return control_.cancelled && control_.cancelled(); }
    // The progress: `planned` requests more to send, one more `sent`.
    void planned(int requests);
    void sent();
    std::wstring hrefFor(const std::string& uid) const
    {
        return withTrailingSlash(collection_.path) + fromUtf8(resourceNameForUid(uid));
    }
    SyncOutcome failed(SyncFailure failure, DavStatus status = {})
    {
        outcome_.failure = failure;
        outcome_.server = status;
        return outcome_;
    }
};

void StoreSync::planned(int requests)
{
    total_ += requests;
    if (control_.progress)
        control_.progress(done_, total_);
}

void StoreSync::sent()
{
    ++done_;
    if (control_.progress)
        control_.progress(done_, total_);
}

bool StoreSync::readLocal()
{
    std::string text;
    if (store_.ExportCalendar(text) < 0)
        return false;
    std::vector<SeriesResource> series;
    if (!seriesResources(text, series))
        return false;
    local_.clear();
    localOrder_.clear();
    for (SeriesResource& one : series) {
        localOrder_.push_back(one.uid);
        local_[one.uid] = {L"", "", std::move(one.text), std::move(one.hash)};
    }
    return true;
}

// What changed on the server since the last sync (with no state: all it
// holds), the changed series fetched.
DavStatus StoreSync::pull()
{
    std::vector<DavResource> changed;
    std::vector<std::wstring> removed;
    bool incremental = false;
    if (!token_.empty()) {
        SyncChanges changes;
        DavStatus status = client_.syncCollection(collection_, token_, changes);
        if (!status.ok())
            return status;
        if (!changes.tokenInvalid) {
            incremental = true;
            changed = std::move(changes.changed);
            removed = std::move(changes.removed);
            token_ = changes.token;
        }
    }
    std::map<std::wstring, std::vector<std::string>> uidsAt;
    for (const auto& [uid, synced] : base_)
        uidsAt[synced.href].push_back(uid);
    if (!incremental) {
        // Everything the collection holds; what the last sync left there and
        // is no longer listed is gone.
        SyncChanges all;
        DavStatus status = client_.syncCollection(collection_, "", all);
        if (status.ok() && !all.tokenInvalid) {
            changed = std::move(all.changed);
            token_ = all.token;
        } else if (status.error == DavError::http || status.error == DavError::unauthorized) {
            return status;
        } else {
            token_.clear();  // no sync-collection here: the next sync lists it all again
            status = client_.listResources(collection_, changed);
            if (!status.ok())
                return status;
        }
        std::set<std::wstring> listed;
        for (const DavResource& resource : changed)
            listed.insert(resource.href);
        for (const auto& [href, uids] : uidsAt)
            if (!listed.count(href))
                removed.push_back(href);
    }
    // A resource the last sync left at the same ETag has not changed.
    std::vector<std::wstring> wanted;
    for (const DavResource& resource : changed) {
        auto at = uidsAt.find(resource.href);
        if (at != uidsAt.end() && !resource.etag.empty() && base_.at(at->second.front()).etag == resource.etag)
            continue;
        wanted.push_back(resource.href);
    }
    sent();  // the listing
    planned(static_cast<int>((wanted.size() + multigetBatch - 1) / multigetBatch));
    std::set<std::wstring> fetched;
    for (size_t start = 0; start < wanted.size(); start += multigetBatch) {
        if (cancelled())
            return {};
        std::vector<std::wstring> hrefs(wanted.begin() + static_cast<std::ptrdiff_t>(start),
                                        wanted.begin() + static_cast<std::ptrdiff_t>(std::min(wanted.size(), start + multigetBatch)));
        std::vector<DavResource> resources;
        DavStatus status = client_.multiget(collection_, hrefs, resources);
        if (!status.ok())
            return status;
        for (DavResource& resource : resources) {
            fetched.insert(resource.href);
            std::vector<SeriesResource> series;
            if (!seriesResources(resource.data, series))
                continue;  // not a calendar: nothing of it comes here
            // A UID that a second resource holds too is the first one's.
            for (SeriesResource& one : series)
                server_.try_emplace(one.uid, Version{resource.href, resource.etag, std::move(one.text), std::move(one.hash)});
        }
        sent();
    }
    // Gone between the listing and the fetch.
    for (const std::wstring& href : wanted)
        if (!fetched.count(href))
            removed.push_back(href);
    for (const std::wstring& href : removed)
        if (auto at = uidsAt.find(href); at != uidsAt.end())
            for (const std::string& uid : at->second)
                if (!server_.count(uid))
                    removedThere_.insert(uid);
    return {};
}

// Both sides' news of one UID against what the last sync left, made into
// changes of the store and requests to the server.
void StoreSync::decide(const std::string& uid)
{
    const auto b = base_.find(uid);
    const auto l = local_.find(uid);
    const auto s = server_.find(uid);
    const bool hadBase = b != base_.end();
    const bool here = l != local_.end();
    // A synced series with no hash is one the store could not read: it was
    // never here, so its absence is no deletion.
    const bool keptHere = hadBase && !b->second.hash.empty();
    const bool changedHere = hadBase ? (keptHere ? !here || l->second.hash != b->second.hash : here) : here;
    auto keep = [&](const Version& there, const std::string& hash) {
        next_[uid] = {uid, there.href, there.etag, hash};
    };
    auto takeTheirs = [&](const Version& there) {
        LocalChange change;
        change.uid = uid;
        change.expected = here ? l->second.hash : "";
        change.text = there.text;
        change.server = there;
        changes_.push_back(std::move(change));
    };

    if (s != server_.end()) {
        const Version& there = s->second;
        if (!changedHere) {
            if (here && there.hash == l->second.hash)
                keep(there, l->second.hash);
            else
                takeTheirs(there);
        } else if (!here) {
            // Deleted here: unless only the server's spelling changed, its
            // change comes back.
            if (there.hash == b->second.hash)
                pushes_.push_back({Push::remove, uid, there.href, there.etag, "", there.hash});
            else
                takeTheirs(there);
        } else if (there.hash == l->second.hash) {
            keep(there, l->second.hash);
        } else {
            conflict(uid, l->second, there);
        }
        return;
    }
    if (removedThere_.count(uid)) {
        next_.erase(uid);
        if (here && !changedHere) {
            LocalChange change;
            change.uid = uid;
            change.expected = l->second.hash;
            changes_.push_back(std::move(change));
        } else if (here) {
            // Changed here, deleted there: the change goes back as new.
            pushes_.push_back({Push::put, uid, hrefFor(uid), "", l->second.text, l->second.hash});
        }
        return;
    }
    if (!changedHere)
        return;
    if (hadBase && !here)
        pushes_.push_back({Push::remove, uid, b->second.href, b->second.etag, "", b->second.hash});
    else if (hadBase)
        pushes_.push_back({Push::put, uid, b->second.href, b->second.etag, l->second.text, l->second.hash});
    else
        pushes_.push_back({Push::put, uid, hrefFor(uid), "", l->second.text, l->second.hash});
}

// Changed on both sides: the server's version stays under the UID and the
// store's becomes a new event, pushed as new.
void StoreSync::conflict(const std::string& uid, const Version& mine, const Version& theirs)
{
    LocalChange change;
    change.uid = uid;
    change.expected = mine.hash;
    change.text = theirs.text;
    change.server = theirs;
    std::random_device random;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-conflict-%08x", static_cast<unsigned>(random()));
    change.copyUid = uid + suffix;
    change.copyText = conflictCopy(mine.text, change.copyUid);
    changes_.push_back(std::move(change));
}

// The changes of the store as one change of it, each made only while its
// event still reads as the sync found it; the conflict copies made come
// back in `copies` to be pushed.
bool StoreSync::applyChanges(std::vector<Push>& copies)
{
    if (changes_.empty())
        return true;
    pim::EventUpdates updates;
    std::map<std::string, const LocalChange*> byUid;
    for (const LocalChange& change : changes_) {
        byUid[change.uid] = &change;
        if (change.text.empty())
            updates.removals.push_back(change.uid);
        else
            updates.incoming += change.text;
        if (!change.copyUid.empty()) {
            byUid[change.copyUid] = &change;
            updates.incoming += change.copyText;
        }
    }
    updates.mayUpdate = [&](const std::string& uid, const pim::EventUpdates::EventText& textOf) {
        const LocalChange& change = *byUid.at(uid);
        // A conflict copy goes in with its original, or not at all.
        return eventsHash(textOf(change.uid)) == change.expected && (uid == change.uid || textOf(uid).empty());
    };
    pim::UpdateSummary summary;
    if (store_.UpdateEvents(updates, summary) < 0)
        return false;
    outcome_.categories.insert(outcome_.categories.end(), summary.categories.begin(), summary.categories.end());
    std::set<std::string> passedOver(summary.passedOver.begin(), summary.passedOver.end());
    // The state keeps each series as the store now holds it.
    if (!readLocal())
        return false;
    for (const LocalChange& change : changes_) {
        if (passedOver.count(change.uid) || (!change.copyUid.empty() && passedOver.count(change.copyUid)))
            continue;  // changed here meanwhile: the next sync meets it again
        auto now = local_.find(change.uid);
        if (change.text.empty()) {
            ++outcome_.counts.deletedHere;
            next_.erase(change.uid);
            continue;
        }
        // A series the store cannot read stays on the server only.
        next_[change.uid] = {change.uid, change.server.href, change.server.etag,
                             now == local_.end() ? "" : now->second.hash};
        if (now != local_.end())
            ++outcome_.counts.pulled;
        if (!change.copyUid.empty()) {
            ++outcome_.counts.conflicts;
            auto copy = local_.find(change.copyUid);
            if (copy != local_.end())
                copies.push_back({Push::put, change.copyUid, hrefFor(change.copyUid), "", copy->second.text,
                                  copy->second.hash});
        }
    }
    changes_.clear();
    return true;
}

// The server had another version than the one a push named (`there`; no
// href: none at all).
DavStatus StoreSync::changedThere(const Push& push, const Version& there)
{
    const auto l = local_.find(push.uid);
    if (there.href.empty()) {
        if (push.kind == Push::remove) {
            next_.erase(push.uid);
            return {};
        }
        // Deleted there, changed here: the change goes back as new.
        Push again = push;
        again.ifMatch.clear();
        return this->push(again);
    }
    if (push.kind == Push::remove) {
        if (there.hash == push.hash) {
            // Only respelled there: deleted at its new version.
            Push again = push;
            again.ifMatch = there.etag;
            return this->push(again);
        }
        LocalChange change;
        change.uid = push.uid;
        change.text = there.text;
        change.server = there;
        changes_.push_back(std::move(change));
        return {};
    }
    if (l == local_.end())
        return {};
    if (there.hash == push.hash)
        next_[push.uid] = {push.uid, there.href, there.etag, push.hash};
    else
        conflict(push.uid, l->second, there);
    return {};
}

DavStatus StoreSync::push(const Push& push)
{
    DavStatus status;
    std::string etag;
    if (push.kind == Push::remove) {
        status = client_.remove(collection_, push.href, push.ifMatch);
        if (status.ok() || status.error == DavError::notFound) {
            outcome_.counts.deletedThere += status.ok() ? 1 : 0;
            next_.erase(push.uid);
            return {};
        }
    } else {
        status = client_.put(collection_, push.href, push.text, push.ifMatch, etag);
        if (status.ok()) {
            ++outcome_.counts.pushed;
            next_[push.uid] = {push.uid, push.href, etag, push.hash};
            return {};
        }
    }
    if (status.error != DavError::preconditionFailed && !(push.kind == Push::put && status.error == DavError::notFound))
        return status;
    // Not the version the push named: what is there now is fetched and the
    // rules applied to it, never overwritten.
    DavResource resource;
    status = client_.get(collection_, push.href, resource);
    if (status.error == DavError::notFound)
        return changedThere(push, {});
    if (!status.ok())
        return status;
    std::vector<SeriesResource> series;
    if (!seriesResources(resource.data, series))
        return {};  // not a calendar: left for a person to look at, nothing overwritten
    for (SeriesResource& one : series)
        if (one.uid == push.uid)
            return changedThere(push, {resource.href, resource.etag, std::move(one.text), std::move(one.hash)});
    return {};  // another UID's resource: ours is left as it is
}

bool StoreSync::writeState()
{
    SyncState state;
    state.address = address_;
    state.collection = collection_.text();
    state.token = token_;
    for (const std::string& uid : localOrder_)
        if (auto found = next_.find(uid); found != next_.end())
            state.series.push_back(found->second);
    for (const auto& [uid, synced] : next_)
        if (!local_.count(uid))
            state.series.push_back(synced);
    return writeSyncState(stateFile_, state);
}

SyncOutcome StoreSync::run()
{
    SyncState state;
    // A calendar made just now holds nothing the last sync left: its state
    // (of a calendar gone from the server) would delete every event here.
    if (!created_ && readSyncState(stateFile_, state) == StateRead::ok && state.collection == collection_.text()) {
        token_ = state.token;
        for (SyncedSeries& synced : state.series)
            base_[synced.uid] = std::move(synced);
    }
    if (!readLocal())
        return failed(SyncFailure::storeRead);
    planned(1);
    DavStatus status = pull();
    if (!status.ok())
        return failed(SyncFailure::server, status);
    if (cancelled())
        return failed(SyncFailure::cancelled);
    next_ = base_;
    std::set<std::string> uids;
    for (const std::string& uid : localOrder_)
        uids.insert(uid);
    for (const auto& [uid, version] : server_)
        uids.insert(uid);
    for (const auto& [uid, synced] : base_)
        uids.insert(uid);
    for (const std::string& uid : uids)
        decide(uid);

    for (int round = 1;; ++round) {
        std::vector<Push> pushes = std::move(pushes_);
        pushes_.clear();
        if (!applyChanges(pushes))
            return failed(SyncFailure::storeWrite);
        // What the server had is in the store now: the token stands.
        if (!writeState())
            return failed(SyncFailure::stateWrite);
        planned(static_cast<int>(pushes.size()));
        for (const Push& one : pushes) {
            if (cancelled()) {
                writeState();
                return failed(SyncFailure::cancelled);
            }
            status = push(one);
            if (!status.ok()) {
                writeState();
                return failed(SyncFailure::server, status);
            }
            sent();
        }
        if ((changes_.empty() && pushes_.empty()) || round == mostRounds)
            break;
    }
    if (!writeState())
        return failed(SyncFailure::stateWrite);
    return outcome_;
}

} // namespace

SyncOutcome syncStore(CalDavClient& client, const std::wstring& address, pim::Application& store,
                      const std::filesystem::path& stateFile, const SyncControl& control)
{
    // The calendar the last sync found from this address is asked first:
    // a sync with nothing to do is then one request.
    SyncState state;
    Url collection;
    if (readSyncState(stateFile, state) == StateRead::ok && state.address == address &&
        parseUrl(state.collection, collection)) {
        SyncOutcome outcome = StoreSync(client, address, collection, false, store, stateFile, control).run();
        if (outcome.failure != SyncFailure::server || outcome.server.error != DavError::notFound)
            return outcome;
    }
    bool created = false;
    DavStatus status = client.findOrMakeCalendar(address, collection, created);
    if (!status.ok())
        return serverFailure(status);
    return StoreSync(client, address, collection, created, store, stateFile, control).run();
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
