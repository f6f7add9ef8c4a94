#include "sync/store_sync.h"

#include "base/check.h"
#include "base/files.h"
#include "base/utf8.h"
#include "platform/pim/calendar_file.h"
#include "sync/sync_rules.h"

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
// `kept`: an event the store had lost, given back.
struct LocalChange {
    std::string uid;
    std::string expected;
    std::string text;
    Version server;  // what the state then holds for the UID (text empty: no entry)
    std::string copyUid, copyText;
    bool kept = false;
};

// A request the sync makes of the server for one series. `kept`: an event
// the server had lost, given back.
struct Push {
    enum Kind { put, remove } kind = put;
    std::string uid;
    std::wstring href;
    std::string ifMatch;  // empty: only as a new resource
    std::string text;     // for put
    std::string hash;     // the local version's (put) or the last synced one's (remove)
    bool kept = false;
};

// A resource that holds the events of several UIDs (another client's doing;
// CalDAV allows one UID a resource): its events go to resources of their
// own before it is removed, so that a push of one never drops the others.
struct SharedResource {
    std::string etag;
    std::vector<std::string> uids;
};

// A request the caller's cancel ended is the sync cancelled, not a failure
// of the server's.
SyncFailure failureOf(const DavStatus& status)
{
    return status.http == HttpError::cancelled ? SyncFailure::cancelled : SyncFailure::server;
}

SyncOutcome serverFailure(const DavStatus& status)
{
    SyncOutcome outcome;
    outcome.failure = failureOf(status);
    outcome.server = status;
    return outcome;
}

// The subject of a series' first event, for a message.
std::wstring subjectOf(const std::string& calendarText)
{
    pim::IcsComponent root;
    if (pim::parseCalendarText(calendarText, root) != pim::IcsParseResult::ok)
        return {};
    std::vector<const pim::IcsComponent*> events;
    pim::collectComponents(root, "VEVENT", events);
    const pim::IcsProperty* summary = events.empty() ? nullptr : events.front()->find("SUMMARY");
    return summary ? fromUtf8(pim::unescapeText(summary->value.view())) : std::wstring();
}

class StoreSync {
public:
    StoreSync(CalDavClient& client, const std::wstring& address, const Url& collection, bool created,
              pim::Application& store, const std::filesystem::path& stateFile, const SyncControl& control)
        : client_(client), address_(address), collection_(collection), created_(created), store_(store),
          stateFile_(stateFile), control_(control)
    {}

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
    std::set<std::string> fetchAgain_;          // UIDs a restore took out of the store
    std::map<std::string, Version> local_;      // the store now
    std::vector<std::string> localOrder_;
    std::map<std::string, Version> server_;  // the server's versions changed since the last sync
    std::set<std::string> removedThere_;     // UIDs whose resource the server no longer has
    std::map<std::wstring, SharedResource> shared_;
    std::map<std::string, SyncedSeries> next_;  // what this sync leaves
    std::string token_;
    bool tokenAdvanced_ = false;  // the pull's token is newer than every push the state names
    std::vector<LocalChange> changes_;
    std::vector<Push> pushes_;
    int done_ = 0, total_ = 0;

    bool readLocal();
    DavStatus pull();
    DavStatus listAll(std::vector<DavResource>& listed, bool& complete);
    bool notReturned(const std::vector<std::wstring>& wanted, const std::set<std::wstring>& fetched);
    DavStatus fetch(const std::vector<std::wstring>& wanted, std::set<std::wstring>& fetched);
    void take(const std::vector<DavResource>& resources, const std::set<std::wstring>& asked,
              std::set<std::wstring>& fetched);
    void decide(const std::string& uid);
    std::optional<SyncOutcome> checkBulkDeletions();
    DavStatus keepDeletedThere();
    void keepDeletedHere();
    void leaveSharedResources();
    bool applyChanges(std::vector<Push>& copies);
    DavStatus push(const Push& first);
    DavStatus versionThere(const Push& push, const DavStatus& refusal, Version& there, bool& found);
    std::optional<Push> changedThere(const Push& push, const Version& there);
    DavStatus splitShared();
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
        outcome_.failure = failure == SyncFailure::server ? failureOf(status) : failure;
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

// Everything the collection holds, with `complete` telling whether the
// listing named each of its resources (so that what it lacks is gone).
DavStatus StoreSync::listAll(std::vector<DavResource>& listed, bool& complete)
{
    SyncChanges all;
    DavStatus status = client_.syncCollection(collection_, "", all);
    if (status.ok() && !all.tokenInvalid) {
        listed = std::move(all.changed);
        token_ = all.token;
        complete = all.complete;
        return status;
    }
    if (status.error == DavError::http || status.error == DavError::unauthorized)
        return status;
    token_.clear();  // no sync-collection here: the next sync lists it all again
    return client_.listResources(collection_, listed, &complete);
}

// What changed on the server since the last sync (with no state: all it
// holds), the changed series fetched.
DavStatus StoreSync::pull()
{
    std::vector<DavResource> listed;
    std::vector<std::wstring> removed;
    bool incremental = false;
    if (!token_.empty()) {
        SyncChanges changes;
        DavStatus status = client_.syncCollection(collection_, token_, changes);
        if (!status.ok())
            return status;
        // The server's changes since the token must name what the last sync
        // put there after it; one that does not is of another collection
        // (deleted and made again meanwhile): everything is compared.
        std::set<std::wstring> named(changes.removed.begin(), changes.removed.end());
        for (const DavResource& resource : changes.changed)
            named.insert(resource.href);
        const bool ours = std::all_of(base_.begin(), base_.end(), [&](const auto& entry) {
            return !entry.second.pushedAfterToken || named.count(entry.second.href) != 0;
        });
        if (!changes.tokenInvalid && ours) {
            incremental = true;
            listed = std::move(changes.changed);
            removed = std::move(changes.removed);
            // An answer that left responses out may have left out a change:
            // the old token stays, so that the next sync asks again.
            if (changes.complete) {
                token_ = changes.token;
                tokenAdvanced_ = true;
            }
        }
    }
    std::map<std::wstring, std::vector<std::string>> uidsAt;
    for (const auto& [uid, synced] : base_)
        uidsAt[synced.href].push_back(uid);
    if (!incremental) {
        bool complete = false;
        DavStatus status = listAll(listed, complete);
        if (!status.ok())
            return status;
        tokenAdvanced_ = true;
        std::set<std::wstring> hrefs;
        for (const DavResource& resource : listed)
            hrefs.insert(resource.href);
        const bool anyKnown =
            std::any_of(uidsAt.begin(), uidsAt.end(), [&](const auto& at) { return hrefs.count(at.first) != 0; });
        if (!base_.empty() && !anyKnown) {
            // An empty or wholly new collection where the state knew another
            // (a calendar deleted and made again, a server reset): met as a
            // first sync, the union of both sides, nothing deleted.
            base_.clear();
            fetchAgain_.clear();
            uidsAt.clear();
        } else if (complete) {
            // What the last sync left there and a complete listing lacks is gone.
            for (const auto& [href, uids] : uidsAt)
                if (!hrefs.count(href))
                    removed.push_back(href);
        }
    }
    const std::set<std::wstring> gone(removed.begin(), removed.end());
    // A resource the last sync left at the same ETag has not changed.
    std::vector<std::wstring> wanted;
    std::set<std::wstring> asked;
    for (const DavResource& resource : listed) {
        auto at = uidsAt.find(resource.href);
        if (at != uidsAt.end() && !resource.etag.empty() && base_.at(at->second.front()).etag == resource.etag)
            continue;
        if (asked.insert(resource.href).second)
            wanted.push_back(resource.href);
    }
    // What a restore took out of the store comes from the server again.
    for (const std::string& uid : fetchAgain_) {
        const std::wstring& href = base_.at(uid).href;
        if (!gone.count(href) && asked.insert(href).second)
            wanted.push_back(href);
    }
    sent();  // the listing
    std::set<std::wstring> fetched;
    DavStatus status = fetch(wanted, fetched);
    if (!status.ok() || cancelled())
        return status;
    if (notReturned(wanted, fetched))
        return {};
    for (const std::wstring& href : removed)
        if (auto at = uidsAt.find(href); at != uidsAt.end())
            for (const std::string& uid : at->second)
                if (!server_.count(uid))
                    removedThere_.insert(uid);
    return {};
}

// True, with the event named in the outcome, when the server did not give
// one of the resources it listed: nothing is deleted then, since the event
// may well be there still.
bool StoreSync::notReturned(const std::vector<std::wstring>& wanted, const std::set<std::wstring>& fetched)
{
    for (const std::wstring& href : wanted) {
        if (fetched.count(href))
            continue;
        std::wstring name;
        for (const auto& [uid, synced] : base_)
            if (synced.href == href)
                if (auto here = local_.find(uid); here != local_.end() && name.empty())
                    name = subjectOf(here->second.text);
        if (name.empty())
            name = href.substr(href.rfind(L'/') + 1);
        outcome_.failure = SyncFailure::notReturned;
        outcome_.missing = name;
        return true;
    }
    return false;
}

// The resources of `wanted` with their data. A server may answer a part of
// each request (a limit of its own, an answer cut short): what it did not
// give is asked for again while it gives more, then one by one, and then by
// a plain GET; what it never gives is left out of `fetched`.
DavStatus StoreSync::fetch(const std::vector<std::wstring>& wanted, std::set<std::wstring>& fetched)
{
    auto left = [&] {
        std::vector<std::wstring> out;
        for (const std::wstring& href : wanted)
            if (!fetched.count(href))
                out.push_back(href);
        return out;
    };
    const std::set<std::wstring> asked(wanted.begin(), wanted.end());
    std::vector<std::wstring> hrefs = left();
    for (size_t batch = multigetBatch; !hrefs.empty(); hrefs = left()) {
        const size_t before = hrefs.size();
        planned(static_cast<int>((hrefs.size() + batch - 1) / batch));
        for (size_t start = 0; start < hrefs.size(); start += batch) {
            if (cancelled())
                return {};
            std::vector<std::wstring> some(hrefs.begin() + static_cast<std::ptrdiff_t>(start),
                                           hrefs.begin() +
                                               static_cast<std::ptrdiff_t>(std::min(hrefs.size(), start + batch)));
            std::vector<DavResource> resources;
            DavStatus status = client_.multiget(collection_, some, resources);
            if (!status.ok())
                return status;
            take(resources, asked, fetched);
            sent();
        }
        if (left().size() == before) {
            if (batch == 1)
                break;
            batch = 1;  // no more in a batch: one by one
        }
    }
    planned(static_cast<int>(hrefs.size()));
    for (const std::wstring& href : hrefs) {
        if (cancelled())
            return {};
        DavResource resource;
        DavStatus status = client_.get(collection_, href, resource);
        if (status.ok())
            take({resource}, asked, fetched);
        else if (status.error != DavError::notFound)
            return status;
        sent();
    }
    return {};
}

// The series of the resources that were asked for; anything else an answer
// brings is no business of this sync.
void StoreSync::take(const std::vector<DavResource>& resources, const std::set<std::wstring>& asked,
                     std::set<std::wstring>& fetched)
{
    for (const DavResource& resource : resources) {
        if (!asked.count(resource.href) || !fetched.insert(resource.href).second)
            continue;
        std::vector<SeriesResource> series;
        if (!seriesResources(resource.data, series))
            continue;  // not a calendar: nothing of it comes here
        if (series.size() > 1) {
            SharedResource& shared = shared_[resource.href];
            shared.etag = resource.etag;
            for (const SeriesResource& one : series)
                shared.uids.push_back(one.uid);
        }
        // A UID that a second resource holds too is the first one's.
        for (SeriesResource& one : series)
            server_.try_emplace(one.uid,
                                Version{resource.href, resource.etag, std::move(one.text), std::move(one.hash)});
    }
}

// Both sides' news of one UID against what the last sync left, made into
// changes of the store and requests to the server, as the rules say.
void StoreSync::decide(const std::string& uid)
{
    // An event a restore took out is met as one the last sync never saw:
    // the server's version comes back.
    const bool restoredAway = fetchAgain_.count(uid) != 0;
    const auto b = restoredAway ? base_.end() : base_.find(uid);
    const auto l = local_.find(uid);
    const auto s = server_.find(uid);
    UidFacts facts;
    facts.synced = b != base_.end();
    facts.syncedHash = facts.synced ? b->second.hash : "";
    facts.here = l != local_.end();
    facts.localHash = facts.here ? l->second.hash : "";
    facts.there = s != server_.end()         ? UidFacts::changed
                  : removedThere_.count(uid) ? UidFacts::gone
                                             : UidFacts::unchanged;
    facts.serverHash = s != server_.end() ? s->second.hash : "";
    if (facts.there == UidFacts::gone)
        next_.erase(uid);

    // The rules name only what the facts hold: a version they act on is there.
    const UidAction action = decideUid(facts);
    const bool needsLocal = action == UidAction::keepState || action == UidAction::pushChange ||
                            action == UidAction::pushNew || action == UidAction::conflict;
    const bool needsServer =
        action == UidAction::keepState || action == UidAction::takeTheirs || action == UidAction::conflict;
    MIROVEL_CHECK(!needsLocal || l != local_.end());
    MIROVEL_CHECK(!needsServer || s != server_.end());
    MIROVEL_CHECK(action != UidAction::pushChange || facts.synced);
    MIROVEL_CHECK(action != UidAction::deleteThere || s != server_.end() || facts.synced);
    switch (action) {
    case UidAction::none:
    case UidAction::forgetState: return;
    case UidAction::keepState: next_[uid] = {uid, s->second.href, s->second.etag, l->second.hash}; return;
    case UidAction::takeTheirs: {
        LocalChange change;
        change.uid = uid;
        change.expected = facts.localHash;
        change.text = s->second.text;
        change.server = s->second;
        change.kept = restoredAway && !facts.here;
        changes_.push_back(std::move(change));
        return;
    }
    case UidAction::deleteHere: {
        LocalChange change;
        change.uid = uid;
        change.expected = facts.localHash;
        if (facts.synced)
            change.server.href = b->second.href;
        changes_.push_back(std::move(change));
        return;
    }
    case UidAction::pushChange:
        pushes_.push_back({Push::put, uid, b->second.href, b->second.etag, l->second.text, l->second.hash});
        return;
    case UidAction::pushNew:
        pushes_.push_back({Push::put, uid, hrefFor(uid), "", l->second.text, l->second.hash});
        return;
    case UidAction::deleteThere:
        if (s != server_.end())
            pushes_.push_back({Push::remove, uid, s->second.href, s->second.etag, "", s->second.hash});
        else
            pushes_.push_back({Push::remove, uid, b->second.href, b->second.etag, "", b->second.hash});
        return;
    case UidAction::conflict: conflict(uid, l->second, s->second); return;
    }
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

// Before anything is deleted: a deletion of most of one side's events is
// asked about. No answer ends the sync with nothing changed.
std::optional<SyncOutcome> StoreSync::checkBulkDeletions()
{
    int here = 0, there = 0;
    for (const LocalChange& change : changes_)
        here += change.text.empty() ? 1 : 0;
    for (const Push& push : pushes_)
        there += push.kind == Push::remove ? 1 : 0;
    std::set<std::string> onServer;
    for (const auto& [uid, synced] : base_)
        if (!removedThere_.count(uid) && !synced.hash.empty())
            onServer.insert(uid);
    for (const auto& [uid, version] : server_)
        onServer.insert(uid);
    const BulkDeletion asks[] = {{BulkDeletion::here, here, static_cast<int>(local_.size())},
                                 {BulkDeletion::there, there, static_cast<int>(onServer.size())}};
    for (const BulkDeletion& ask : asks) {
        if (!isBulkDeletion(ask.count, ask.of))
            continue;
        const std::optional<bool> answer = control_.confirmDeletions ? control_.confirmDeletions(ask) : std::nullopt;
        if (!answer) {
            outcome_.bulk = ask;
            return failed(SyncFailure::bulkDeletion);
        }
        if (*answer)
            continue;
        if (ask.side == BulkDeletion::here) {
            keepDeletedHere();
        } else if (DavStatus status = keepDeletedThere(); !status.ok()) {
            return failed(SyncFailure::server, status);
        } else if (outcome_.failure == SyncFailure::notReturned) {
            return outcome_;
        }
    }
    return std::nullopt;
}

// The server lost them, the person keeps them: each goes back to the server
// as new, where it was.
void StoreSync::keepDeletedHere()
{
    std::vector<LocalChange> changes;
    for (LocalChange& change : changes_) {
        if (!change.text.empty()) {
            changes.push_back(std::move(change));
            continue;
        }
        const Version& mine = local_.at(change.uid);
        const std::wstring href = change.server.href.empty() ? hrefFor(change.uid) : change.server.href;
        pushes_.push_back({Push::put, change.uid, href, "", mine.text, mine.hash, true});
    }
    changes_ = std::move(changes);
}

// The store lost them, the person keeps them: each comes back from the
// server.
DavStatus StoreSync::keepDeletedThere()
{
    std::vector<Push> pushes;
    std::vector<std::wstring> hrefs;
    std::vector<std::string> uids;
    for (Push& push : pushes_) {
        if (push.kind == Push::remove) {
            hrefs.push_back(push.href);
            uids.push_back(push.uid);
        } else {
            pushes.push_back(std::move(push));
        }
    }
    pushes_ = std::move(pushes);
    std::set<std::wstring> fetched;
    DavStatus status = fetch(hrefs, fetched);
    if (!status.ok() || cancelled() || notReturned(hrefs, fetched))
        return status;
    for (const std::string& uid : uids) {
        auto there = server_.find(uid);
        if (there == server_.end())
            continue;  // its resource holds another UID now: nothing of it to keep
        LocalChange change;
        change.uid = uid;
        change.text = there->second.text;
        change.server = there->second;
        change.kept = true;
        changes_.push_back(std::move(change));
    }
    return {};
}

// A push never replaces or removes a resource that holds other UIDs' events
// too: a change goes to a resource of its own (made new), a deletion is
// left to the split (splitShared), which removes the shared resource once
// the others are safe.
void StoreSync::leaveSharedResources()
{
    // Those the last sync left together, unless fetched again just now.
    std::map<std::wstring, std::vector<const SyncedSeries*>> together;
    for (const auto& [uid, synced] : base_)
        together[synced.href].push_back(&synced);
    for (const auto& [href, series] : together) {
        if (series.size() < 2 || shared_.count(href))
            continue;
        SharedResource& shared = shared_[href];
        shared.etag = series.front()->etag;
        for (const SyncedSeries* one : series)
            shared.uids.push_back(one->uid);
    }
    std::vector<Push> pushes;
    for (Push& push : pushes_) {
        if (!shared_.count(push.href) || push.href == hrefFor(push.uid)) {
            if (!shared_.count(push.href))
                pushes.push_back(std::move(push));
            continue;  // its own name is the shared one's: the split writes it last
        }
        if (push.kind == Push::put) {
            push.href = hrefFor(push.uid);
            push.ifMatch.clear();
            pushes.push_back(std::move(push));
        }
    }
    pushes_ = std::move(pushes);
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
        if (now != local_.end()) {
            ++outcome_.counts.pulled;
            outcome_.counts.kept += change.kept ? 1 : 0;
        }
        if (!change.copyUid.empty()) {
            ++outcome_.counts.conflicts;
            auto copy = local_.find(change.copyUid);
            if (copy != local_.end())
                copies.push_back(
                    {Push::put, change.copyUid, hrefFor(change.copyUid), "", copy->second.text, copy->second.hash});
        }
    }
    changes_.clear();
    return true;
}

// The server had another version than the one a push named (`there`; no
// href: none at all): the rules say what becomes of the push, which may be
// a push again (returned).
std::optional<Push> StoreSync::changedThere(const Push& push, const Version& there)
{
    const auto l = local_.find(push.uid);
    RefusalFacts facts;
    facts.removal = push.kind == Push::remove;
    facts.pushedHash = push.hash;
    facts.stillHere = l != local_.end();
    facts.present = !there.href.empty();
    facts.hash = there.hash;
    switch (decideRefusal(facts)) {
    case RefusalAction::forgetState: next_.erase(push.uid); return std::nullopt;
    case RefusalAction::pushNewAgain: {
        Push again = push;
        again.ifMatch.clear();
        return again;
    }
    case RefusalAction::deleteAgain: {
        Push again = push;
        again.href = there.href;
        again.ifMatch = there.etag;
        return again;
    }
    case RefusalAction::takeTheirs: {
        LocalChange change;
        change.uid = push.uid;
        change.text = there.text;
        change.server = there;
        changes_.push_back(std::move(change));
        return std::nullopt;
    }
    case RefusalAction::keepState: next_[push.uid] = {push.uid, there.href, there.etag, push.hash}; return std::nullopt;
    case RefusalAction::conflict:
        MIROVEL_CHECK(l != local_.end());
        conflict(push.uid, l->second, there);
        return std::nullopt;
    case RefusalAction::none: return std::nullopt;
    }
    return std::nullopt;
}

// The UID's version on the server after a refused push: at the push's href,
// or, for a new resource refused because the UID is there under another name
// (another client's upload, or a sync run at the same moment), found by its
// UID. `found` false: nothing of the UID could be found where it was looked
// for (a resource of another UID, or not a calendar: left as it is).
DavStatus StoreSync::versionThere(const Push& push, const DavStatus& refusal, Version& there, bool& found)
{
    found = false;
    std::vector<DavResource> resources;
    if (refusal.error == DavError::conflict) {
        if (!client_.findUid(collection_, push.uid, resources).ok())
            return refusal;
    } else {
        DavResource resource;
        DavStatus status = client_.get(collection_, push.href, resource);
        if (status.error == DavError::notFound) {
            found = true;  // nothing there: `there` stays empty
            return {};
        }
        if (!status.ok())
            return status;
        resources.push_back(std::move(resource));
    }
    for (const DavResource& resource : resources) {
        std::vector<SeriesResource> series;
        if (!seriesResources(resource.data, series))
            continue;
        for (SeriesResource& one : series) {
            if (one.uid == push.uid) {
                there = {resource.href, resource.etag, std::move(one.text), std::move(one.hash)};
                found = true;
                return {};
            }
        }
    }
    return refusal.error == DavError::conflict ? refusal : DavStatus{};
}

// One push, and what the rules make of a refusal: the server's version is
// fetched and met, never overwritten. A push made again after a refusal is
// refused at most twice more in one sync; what is left then is the next's.
DavStatus StoreSync::push(const Push& first)
{
    Push push = first;
    for (int attempt = 0; attempt < 3; ++attempt) {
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
                outcome_.counts.kept += push.kept ? 1 : 0;
                next_[push.uid] = {push.uid, push.href, etag, push.hash, false, true};
                return {};
            }
        }
        const bool refused = status.error == DavError::preconditionFailed ||
                             (push.kind == Push::put && status.error == DavError::notFound) ||
                             (push.kind == Push::put && push.ifMatch.empty() && status.error == DavError::conflict);
        if (!refused)
            return status;
        Version there;
        bool found = false;
        status = versionThere(push, status, there, found);
        if (!status.ok() || !found)
            return status;
        std::optional<Push> again = changedThere(push, there);
        if (!again)
            return {};
        push = std::move(*again);
    }
    return {};
}

// Each resource that holds several UIDs' events is taken apart: every event
// the store still has (or keeps only on the server) is written to a resource
// of its own first, and only then is the shared one replaced by the event
// named after it, or removed. A refusal on the way leaves the rest for the
// next sync, with nothing lost.
DavStatus StoreSync::splitShared()
{
    for (const auto& [href, shared] : shared_) {
        std::string owner;
        bool whole = true;
        for (const std::string& uid : shared.uids) {
            auto synced = next_.find(uid);
            if (synced == next_.end() || synced->second.href != href)
                continue;  // gone here, or already in a resource of its own
            auto mine = local_.find(uid);
            auto theirs = server_.find(uid);
            const bool serverOnly = synced->second.hash.empty() && theirs != server_.end();
            if (mine == local_.end() && !serverOnly) {
                next_.erase(uid);  // deleted here: not written again
                continue;
            }
            if (hrefFor(uid) == href) {
                owner = uid;
                continue;
            }
            const Version& version = mine != local_.end() ? mine->second : theirs->second;
            std::string etag;
            planned(1);
            DavStatus status = client_.put(collection_, hrefFor(uid), version.text, "", etag);
            sent();
            if (!status.ok()) {
                whole = false;
                break;
            }
            ++outcome_.counts.pushed;
            next_[uid] = {uid, hrefFor(uid), etag, synced->second.hash, false, true};
        }
        if (!whole)
            continue;
        planned(1);
        DavStatus status;
        std::string etag;
        if (!owner.empty()) {
            auto mine = local_.find(owner);
            const Version& version = mine != local_.end() ? mine->second : server_.at(owner);
            status = client_.put(collection_, href, version.text, shared.etag, etag);
            if (status.ok())
                next_[owner] = {owner, href, etag, next_[owner].hash, false, true};
        } else {
            status = client_.remove(collection_, href, shared.etag);
        }
        sent();
        if (!status.ok() && status.error != DavError::preconditionFailed && status.error != DavError::notFound)
            return status;
    }
    shared_.clear();
    return {};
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
        for (SyncedSeries& synced : state.series) {
            if (synced.fetchAgain)
                fetchAgain_.insert(synced.uid);
            base_[synced.uid] = std::move(synced);
        }
    }
    if (!readLocal())
        return failed(SyncFailure::storeRead);
    planned(1);
    DavStatus status = pull();
    if (!status.ok())
        return failed(SyncFailure::server, status);
    if (cancelled())
        return failed(SyncFailure::cancelled);
    if (outcome_.failure != SyncFailure::none)
        return outcome_;
    next_ = base_;
    if (tokenAdvanced_)
        for (auto& [uid, synced] : next_)
            synced.pushedAfterToken = false;
    std::set<std::string> uids;
    for (const std::string& uid : localOrder_)
        uids.insert(uid);
    for (const auto& [uid, version] : server_)
        uids.insert(uid);
    for (const auto& [uid, synced] : base_)
        uids.insert(uid);
    for (const std::string& uid : uids)
        decide(uid);
    if (std::optional<SyncOutcome> stopped = checkBulkDeletions())
        return *stopped;
    if (cancelled())
        return failed(SyncFailure::cancelled);
    leaveSharedResources();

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
    status = splitShared();
    if (!writeState())
        return failed(SyncFailure::stateWrite);
    if (!status.ok())
        return failed(SyncFailure::server, status);
    return outcome_;
}

}  // namespace

// How long a sync waits for another sync of the folder to end.
const unsigned syncStatePatienceMs = 5000;

SyncOutcome syncStore(CalDavClient& client, const std::wstring& address, pim::Application& store,
                      const std::filesystem::path& stateFile, const SyncControl& control)
{
    FileLock stateLock;
    if (!stateLock.acquire(stateFile, syncStatePatienceMs)) {
        SyncOutcome busy;
        busy.failure = SyncFailure::busy;
        return busy;
    }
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
    case SyncFailure::busy:
        return L"この予定表はほかの同期 (または復元) の最中です。終わってからもう一度同期してください";
    case SyncFailure::notReturned:
        return L"同期先のサーバーが予定「" + outcome.missing + L"」を返しませんでした。予定は何も削除していません";
    case SyncFailure::bulkDeletion:
        return (outcome.bulk.side == BulkDeletion::here ? L"サーバーで " : L"この端末で ") +
               std::to_wstring(outcome.bulk.count) + L" 件の予定が削除されています (" +
               std::to_wstring(outcome.bulk.of) + L" 件のうち)。確認がないため、何も削除せずに同期をやめました";
    case SyncFailure::server: break;
    }
    const DavStatus& status = outcome.server;
    switch (status.error) {
    case DavError::none: break;
    case DavError::http:
        switch (status.http) {
        case HttpError::badUrl: return L"同期先の URL が正しくありません";
        case HttpError::insecure:
            return L"http:// はこのコンピューターのサーバーにだけ使えます。https:// の URL にしてください";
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
    case DavError::conflict:
        return L"同期先のサーバーが予定を受け付けませんでした。同じ予定が別の形ですでにあります (HTTP 409)";
    case DavError::malformed: return L"同期先のサーバーの応答を読めません";
    case DavError::refused: break;
    }
    return L"同期先のサーバーが要求を受け付けませんでした (HTTP " + std::to_wstring(status.status) + L")";
}

std::string syncCountsLine(const SyncCounts& counts)
{
    return "pulled=" + std::to_string(counts.pulled) + " pushed=" + std::to_string(counts.pushed) +
           " deleted_here=" + std::to_string(counts.deletedHere) +
           " deleted_there=" + std::to_string(counts.deletedThere) + " conflicts=" + std::to_string(counts.conflicts) +
           " kept=" + std::to_string(counts.kept) + " refused=" + std::to_string(counts.refused);
}

}  // namespace dav
