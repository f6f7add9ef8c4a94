// The calendar server's side of a sync: finding the calendar collection from
// the address a person gives, making one when there is none, and the
// requests a sync needs on its resources (each event series is one
// resource, named by an href within the collection). Every answer is read
// as untrusted: hrefs that lead out of the server are dropped, malformed
// documents are errors.
#pragma once

#include "sync/host_names.h"
#include "sync/http_client.h"

#include <string>
#include <string_view>
#include <vector>

namespace dav {

enum class DavError {
    none,
    http,                // no answer: see DavStatus::http
    unauthorized,        // 401: the user or password was refused
    forbidden,           // 403: the address is not this user's to use
    notFound,            // 404, or no calendar where discovery looked
    preconditionFailed,  // 412: the resource is not the version named (If-Match / If-None-Match)
    conflict,            // 409: the resource, or an event of its UID, is already there in another form
    malformed,           // an answer that is not what the request asks for
    refused,             // any other status
};

struct DavStatus {
    DavError error = DavError::none;
    HttpError http = HttpError::none;
    unsigned long systemError = 0;
    int status = 0;
    bool ok() const { return error == DavError::none; }
};

struct DavResource {
    std::wstring href;  // the path on the server
    std::string etag;   // as the server sent it, quotes included
    std::string data;   // the iCalendar text, where it was asked for
};

struct CollectionState {
    std::string ctag;       // empty when the server keeps none
    std::string syncToken;  // empty when the server has no sync-collection
};

struct SyncChanges {
    bool tokenInvalid = false;          // the server no longer knows the token: compare everything
    bool complete = true;               // no response was left out (an href that names no resource of ours)
    std::vector<DavResource> changed;   // href and ETag of each new or changed resource
    std::vector<std::wstring> removed;  // hrefs of deleted resources
    std::string token;                  // the token to ask with next time
};

class CalDavClient {
public:
    explicit CalDavClient(Credentials credentials, HttpOptions options = {});

    // The calendar collection behind `address`: the collection itself, or a
    // server's or user's address, from which the user's principal, its
    // calendar home and the first calendar in it are found (through
    // /.well-known/caldav where the address alone leads nowhere). `home`
    // gets the calendar home even when it holds no calendar (notFound).
    DavStatus findCalendar(const std::wstring& address, Url& collection, Url* home = nullptr);
    // As findCalendar, and when the home holds no calendar, makes one named
    // "Mirovel" there; `created` says which happened.
    DavStatus findOrMakeCalendar(const std::wstring& address, Url& collection, bool& created);
    DavStatus makeCalendar(const Url& collection, std::string_view displayName);

    DavStatus collectionState(const Url& collection, CollectionState& state);
    // Every resource of the collection with its ETag (no data). `complete`
    // is false when the answer had responses that name no resource of ours,
    // so that what is missing from the list may only have been left out.
    DavStatus listResources(const Url& collection, std::vector<DavResource>& resources, bool* complete = nullptr);
    // The resources of these hrefs with their data; an href the server no
    // longer has is left out.
    DavStatus multiget(const Url& collection, const std::vector<std::wstring>& hrefs,
                       std::vector<DavResource>& resources);
    // What changed since `token` (empty: everything the collection holds).
    DavStatus syncCollection(const Url& collection, const std::string& token, SyncChanges& changes);

    DavStatus get(const Url& collection, const std::wstring& href, DavResource& resource);
    // The resources whose events have this UID (a calendar-query on the
    // UID; the caller checks the UID of what comes back).
    DavStatus findUid(const Url& collection, const std::string& uid, std::vector<DavResource>& resources);
    // A new resource (`ifMatch` empty: only when the server has none under
    // that href) or a new version of the one with ETag `ifMatch`. `etag`
    // gets the new ETag when the server tells it.
    DavStatus put(const Url& collection, const std::wstring& href, std::string_view data, std::string ifMatch,
                  std::string& etag);
    DavStatus remove(const Url& collection, const std::wstring& href, const std::string& ifMatch);

    unsigned requestsSent() const { return http_.requestsSent(); }

private:
    HttpSession http_;
    HostNames hosts_;

    HttpResponse send(const std::wstring& method, const Url& url, std::string body,
                      std::vector<std::pair<std::wstring, std::wstring>> headers = {});
    DavStatus propfind(const Url& url, int depth, const std::string& props, struct Multistatus& answer);
    bool readMultistatus(const HttpResponse& response, struct Multistatus& answer);
    DavStatus report(const Url& collection, const std::string& body, struct Multistatus& answer);
    // A REPORT whose answer brings resources with their calendar data.
    DavStatus calendarReport(const Url& collection, const std::string& body, std::vector<DavResource>& resources);
};

// The namespaces of the answers.
extern const char davNamespace[];     // "DAV:"
extern const char caldavNamespace[];  // "urn:ietf:params:xml:ns:caldav"

}  // namespace dav
