#include "sync/first_sync.h"

#include "base/utf8.h"

#include <map>

namespace dav {

namespace {

// How many resources one calendar-multiget asks for.
const size_t multigetBatch = 100;

struct ServerSeries {
    std::wstring href;
    std::string etag;
    SeriesResource series;
};

// Every resource of the collection with its ETag, and the token from which
// the next sync asks for changes (empty where the server has no
// sync-collection: the collection is then listed with PROPFIND).
DavStatus listCollection(CalDavClient& client, const Url& collection, std::vector<DavResource>& resources,
                         std::string& token)
{
    SyncChanges all;
    DavStatus status = client.syncCollection(collection, "", all);
    if (status.ok() && !all.tokenInvalid) {
        resources = std::move(all.changed);
        token = all.token;
        return status;
    }
    if (status.error == DavError::http || status.error == DavError::unauthorized)
        return status;
    token.clear();
    return client.listResources(collection, resources);
}

} // namespace

DavStatus firstSync(CalDavClient& client, const Url& collection, std::string_view localCalendar, std::string& pull,
                    SyncState& state, FirstSyncCounts& counts)
{
    pull.clear();
    state = SyncState();
    counts = FirstSyncCounts();
    std::vector<SeriesResource> local;
    if (!seriesResources(localCalendar, local)) {
        DavStatus status;
        status.error = DavError::malformed;
        return status;
    }

    std::vector<DavResource> listed;
    std::string token;
    DavStatus status = listCollection(client, collection, listed, token);
    if (!status.ok())
        return status;

    // The server's series by UID; a UID that a second resource holds too is
    // the first one's.
    std::map<std::string, ServerSeries> server;
    std::vector<std::string> serverOrder;
    for (size_t start = 0; start < listed.size(); start += multigetBatch) {
        std::vector<std::wstring> hrefs;
        for (size_t i = start; i < listed.size() && i < start + multigetBatch; ++i)
            hrefs.push_back(listed[i].href);
        std::vector<DavResource> fetched;
        status = client.multiget(collection, hrefs, fetched);
        if (!status.ok())
            return status;
        for (DavResource& resource : fetched) {
            std::vector<SeriesResource> series;
            if (!seriesResources(resource.data, series))
                continue;  // not a calendar: nothing of it comes here
            for (SeriesResource& one : series) {
                const std::string uid = one.uid;
                if (server.count(uid))
                    continue;
                serverOrder.push_back(uid);
                server.emplace(uid, ServerSeries{resource.href, resource.etag, std::move(one)});
            }
        }
    }

    std::map<std::string, bool> localUids;
    for (const SeriesResource& series : local) {
        localUids[series.uid] = true;
        auto found = server.find(series.uid);
        if (found == server.end()) {
            std::wstring href = withTrailingSlash(collection.path) + fromUtf8(resourceNameForUid(series.uid));
            std::string etag;
            status = client.put(collection, href, series.text, "", etag);
            if (status.error == DavError::preconditionFailed)
                continue;  // made there meanwhile: the next comparison meets it
            if (!status.ok())
                return status;
            state.series.push_back({series.uid, href, etag, series.hash});
            ++counts.pushed;
        } else if (found->second.series.hash == series.hash) {
            state.series.push_back({series.uid, found->second.href, found->second.etag, series.hash});
        } else {
            ++counts.conflicts;
        }
    }
    for (const std::string& uid : serverOrder) {
        if (localUids.count(uid))
            continue;
        const ServerSeries& s = server.at(uid);
        pull += s.series.text;
        state.series.push_back({uid, s.href, s.etag, s.series.hash});
        ++counts.pulled;
    }
    state.collection = collection.text();
    state.token = token;
    return {};
}

} // namespace dav
