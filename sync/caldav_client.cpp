/*
 * Builds CalDAV requests, with XML bodies where they need one, sends them through send() and turns
 * the answers into hrefs, ETags and calendar text. Multistatus answers go through readMultistatus,
 * which resolves hrefs and keeps the properties reported as found; the public methods then pick
 * entries with inside, sameCollection and isCalendar. Failures come back as a DavStatus built by
 * statusOf or malformed. A caller first gets the collection from findCalendar or
 * findOrMakeCalendar and passes it to the other requests.
 */
#include "sync/caldav_client.h"

#include "base/utf8.h"
#include "sync/xml_reader.h"

namespace dav {

const char davNamespace[] = "DAV:";
const char caldavNamespace[] = "urn:ietf:params:xml:ns:caldav";

// One response of a multistatus answer: its href, the status it carries
// itself (sync-collection's deletions), and the properties the server found.
struct MultistatusEntry {
    std::wstring href;
    // Stays 0 when the response has no status element of its own, as when it reports through
    // propstats, or when the line cannot be read.
    int status = 0;
    // Only the children are filled in; the element itself has no name and serves as a holder to
    // search with child().
    XmlElement props;  // the children of every propstat whose status is 200
};

struct Multistatus {
    Url url;  // where the answer came from, after any redirect
    std::vector<MultistatusEntry> entries;
    std::string syncToken;
    int leftOut = 0;  // responses whose href names nothing of this server
};

namespace {

const char xmlHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Reads exactly three digits after the first space: for the line below, the space is at 8, and
// positions 9 to 11 build 2, 20, 200. A line that is too short or has another character there
// gives 0, which matches none of the statuses tested for.
int statusOfLine(std::string_view line)
{
    // "HTTP/1.1 200 OK"
    size_t space = line.find(' ');
    if (space == std::string_view::npos || space + 4 > line.size())
        return 0;
    int status = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

// Text in an XML answer may be surrounded by the line breaks and indentation of the document,
// which would spoil an href or a token comparison.
std::string trimmed(std::string_view text)
{
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return std::string(text);
}

// A transport error is tested first, because then there is no answer whose status could be judged.
// Statuses without a case of their own, redirects that reach this point included, end as refused,
// with the number kept in status for callers such as findOrMakeCalendar.
DavStatus statusOf(const HttpResponse& response)
{
    DavStatus status;
    status.status = response.status;
    if (response.error != HttpError::none) {
        status.error = DavError::http;
        status.http = response.error;
        status.systemError = response.systemError;
    } else if (response.status >= 200 && response.status < 300) {
        status.error = DavError::none;
    } else if (response.status == 401) {
        status.error = DavError::unauthorized;
    } else if (response.status == 403) {
        status.error = DavError::forbidden;
    } else if (response.status == 404 || response.status == 410) {
        status.error = DavError::notFound;
    } else if (response.status == 412) {
        status.error = DavError::preconditionFailed;
    } else if (response.status == 409) {
        status.error = DavError::conflict;
    } else {
        status.error = DavError::refused;
    }
    return status;
}

// For an answer of the wrong kind, with its HTTP status, or with 0 for an href refused before
// anything was sent.
DavStatus malformed(int httpStatus)
{
    DavStatus status;
    status.error = DavError::malformed;
    status.status = httpStatus;
    return status;
}

}  // namespace

// The answer's responses, each with its href resolved against the address it
// answered for: a full URL that names this server by another of its host
// names is its own (see HostNames).
bool CalDavClient::readMultistatus(const HttpResponse& response, Multistatus& answer)
{
    // Entries are appended to answer, so callers pass a fresh Multistatus. On false it is left
    // untouched, since the root element is checked before anything is stored.
    XmlElement root;
    std::string error;
    if (!readXml(response.body, root, error) || !root.is(davNamespace, "multistatus"))
        return false;
    answer.url = response.url;
    // The comparison uses the host that actually answered, which after a redirect may differ from
    // the one asked.
    const auto sameServer = [&](const Url& other) { return hosts_.sameMachine(response.url.host, other.host); };
    for (const XmlElement& item : root.children) {
        // The token is a sibling of the responses, not part of one, so it is taken here at the top
        // level.
        if (item.is(davNamespace, "sync-token")) {
            answer.syncToken = trimmed(item.text);
            continue;
        }
        if (!item.is(davNamespace, "response"))
            continue;
        const XmlElement* href = item.child(davNamespace, "href");
        MultistatusEntry entry;
        // An href that leads to another server, or above its root, is not
        // one of ours: such an entry is left out, and counted, since what it
        // said of a resource of ours is then unknown.
        if (!href || !resolveHref(response.url, trimmed(href->text), entry.href, sameServer)) {
            ++answer.leftOut;
            continue;
        }
        if (const XmlElement* status = item.child(davNamespace, "status"))
            entry.status = statusOfLine(trimmed(status->text));
        for (const XmlElement& propstat : item.children) {
            if (!propstat.is(davNamespace, "propstat"))
                continue;
            const XmlElement* status = propstat.child(davNamespace, "status");
            const XmlElement* prop = propstat.child(davNamespace, "prop");
            // A server groups properties by outcome. If getetag comes under 200 and getctag under
            // 404, only getetag is kept, so a later child() lookup that finds nothing means the
            // server did not supply that property.
            if (!status || !prop || statusOfLine(trimmed(status->text)) != 200)
                continue;
            for (const XmlElement& value : prop->children)
                entry.props.children.push_back(value);
        }
        // An entry without properties is kept too: a deletion in a sync-collection answer has just
        // an href and a status.
        answer.entries.push_back(std::move(entry));
    }
    return true;
}

namespace {

// The href inside a property such as current-user-principal, as a path.
bool hrefProperty(const MultistatusEntry& entry, const char* space, const char* name, const Url& base,
                  std::wstring& path)
{
    // When the property or its href is missing, resolveHref is not called and path keeps its
    // earlier value.
    const XmlElement* property = entry.props.child(space, name);
    const XmlElement* href = property ? property->child(davNamespace, "href") : nullptr;
    return href && resolveHref(base, trimmed(href->text), path);
}

// The type is told by a calendar element of the CalDAV namespace inside resourcetype; a plain
// WebDAV folder has only the collection element.
bool isCalendar(const MultistatusEntry& entry)
{
    const XmlElement* type = entry.props.child(davNamespace, "resourcetype");
    return type && type->child(caldavNamespace, "calendar");
}

// A missing property and an empty one both give an empty string; callers that must tell them apart
// look with child() first.
std::string textProperty(const MultistatusEntry& entry, const char* space, const char* name)
{
    const XmlElement* property = entry.props.child(space, name);
    return property ? trimmed(property->text) : std::string();
}

// Whether `href` names something inside the collection (not the collection itself).
bool inside(const Url& collection, const std::wstring& href)
{
    // The slash keeps the comparison to whole path segments: with the collection /cal/work, the
    // prefix is /cal/work/, so /cal/work/a.ics is inside and /cal/workshop/a.ics is not. The
    // strict size test excludes the collection's own href.
    std::wstring folder = withTrailingSlash(collection.path);
    return href.size() > folder.size() && href.compare(0, folder.size(), folder) == 0;
}

// Servers may name a collection with or without the final slash, so both sides get one before they
// are compared.
bool sameCollection(const Url& collection, const std::wstring& href)
{
    return withTrailingSlash(href) == withTrailingSlash(collection.path);
}

// Replaces only the path, so the request goes to the same server as base.
Url at(const Url& base, const std::wstring& path)
{
    Url url = base;
    url.path = path;
    return url;
}

// The hrefs in a request body are paths as the server gave them; ours are
// kept decoded-free, so they go back as they came.
std::string hrefElement(const std::wstring& href)
{
    // Escaping is needed because a path may contain an ampersand, which would otherwise break the
    // XML body.
    return "<D:href>" + xmlEscaped(toUtf8(href)) + "</D:href>";
}

}  // namespace

CalDavClient::CalDavClient(Credentials credentials, HttpOptions options) : http_(std::move(credentials), options) {}

HttpResponse CalDavClient::send(const std::wstring& method, const Url& url, std::string body,
                                std::vector<std::pair<std::wstring, std::wstring>> headers)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.body = std::move(body);
    request.headers = std::move(headers);
    // The bodies sent by the other methods are XML. PUT carries iCalendar text and brings its own
    // Content-Type, and a request without a body gets none.
    if (!request.body.empty() && method != L"PUT")
        request.headers.emplace_back(L"Content-Type", L"application/xml; charset=utf-8");
    return http_.send(request);
}

// Asks for the given properties of url itself (depth 0) or also of its direct members (depth 1).
// The props string is inserted as markup, so it must already be well-formed and use the prefixes
// D, C or CS declared here.
DavStatus CalDavClient::propfind(const Url& url, int depth, const std::string& props, Multistatus& answer)
{
    std::string body = std::string(xmlHead) +
                       "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\""
                       " xmlns:CS=\"http://calendarserver.org/ns/\"><D:prop>" +
                       props + "</D:prop></D:propfind>";
    HttpResponse response = send(L"PROPFIND", url, body, {{L"Depth", std::to_wstring(depth)}});
    DavStatus status = statusOf(response);
    if (!status.ok())
        return status;
    // Success alone is not enough: an ordinary web page sent with 200 passes statusOf but is no
    // multistatus, and is reported as malformed.
    if (response.status != 207 || !readMultistatus(response, answer))
        return malformed(response.status);
    return status;
}

// Discovery goes from the address to the principal, from there to the calendar home and then to
// the first calendar, skipping steps whose result is already known. Each stage fills principal or
// homePath for the next, and collection is set only when a calendar is found.
DavStatus CalDavClient::findCalendar(const std::wstring& address, Url& collection, Url* home)
{
    Url start;
    if (!parseUrl(address, start)) {
        // An address that cannot be parsed is reported as a transport error, without a request
        // being sent.
        DavStatus status;
        status.error = DavError::http;
        status.http = HttpError::badUrl;
        return status;
    }
    const std::string props = "<D:resourcetype/><D:current-user-principal/><C:calendar-home-set/>";

    // The address itself: a calendar, a calendar home, or something that
    // names the user's principal.
    Multistatus answer;
    DavStatus status = propfind(start, 0, props, answer);
    // A 404 is tolerated only for the root path, since a server may have nothing there and still
    // answer at the well-known address. Every other failure, such as a refused password, ends the
    // search at once.
    if (!status.ok() && (status.error != DavError::notFound || start.path != L"/"))
        return status;
    std::wstring principal, homePath;
    if (status.ok()) {
        for (const MultistatusEntry& entry : answer.entries) {
            // Only the entry for the address itself counts, compared with the URL that answered,
            // because a redirect may have changed the path.
            if (!sameCollection(answer.url, entry.href))
                continue;
            if (isCalendar(entry)) {
                collection = at(start, withTrailingSlash(entry.href));
                return status;
            }
            hrefProperty(entry, caldavNamespace, "calendar-home-set", start, homePath);
            hrefProperty(entry, davNamespace, "current-user-principal", start, principal);
        }
    }
    // A server's own address that names no principal: the well-known one.
    // Any other address that leads nowhere is not a calendar's.
    if (homePath.empty() && principal.empty()) {
        if (start.path != L"/") {
            DavStatus none;
            none.error = DavError::notFound;
            return none;
        }
        Multistatus known;
        DavStatus knownStatus = propfind(at(start, L"/.well-known/caldav"), 0, props, known);
        // If the root was answered but named no principal, the well-known failure is what the
        // caller should see; if the root gave 404 too, that first status is returned.
        if (!knownStatus.ok())
            return status.ok() ? knownStatus : status;
        for (const MultistatusEntry& entry : known.entries) {
            hrefProperty(entry, caldavNamespace, "calendar-home-set", start, homePath);
            hrefProperty(entry, davNamespace, "current-user-principal", start, principal);
        }
        if (homePath.empty() && principal.empty()) {
            DavStatus none;
            none.error = DavError::notFound;
            return none;
        }
    }
    // A home found directly makes the principal request unnecessary. Otherwise principal is not
    // empty here, because the block above returns when both are.
    if (homePath.empty()) {
        Multistatus ofPrincipal;
        DavStatus principalStatus = propfind(at(start, principal), 0, "<C:calendar-home-set/>", ofPrincipal);
        if (!principalStatus.ok())
            return principalStatus;
        // The first entry that yields a home is used; later ones are not looked at.
        for (const MultistatusEntry& entry : ofPrincipal.entries)
            if (homePath.empty())
                hrefProperty(entry, caldavNamespace, "calendar-home-set", start, homePath);
        if (homePath.empty()) {
            DavStatus none;
            none.error = DavError::notFound;
            return none;
        }
    }

    // The first calendar in the home, in the order the server lists them.
    Url homeUrl = at(start, withTrailingSlash(homePath));
    // Set before the listing, so that findOrMakeCalendar can tell a home without a calendar from a
    // search that never reached one.
    if (home)
        *home = homeUrl;
    Multistatus listing;
    status = propfind(homeUrl, 1, "<D:resourcetype/>", listing);
    if (!status.ok())
        return status;
    for (const MultistatusEntry& entry : listing.entries) {
        // The home may itself be a calendar, and a depth 1 answer includes it, so its own href is
        // accepted beside those below it.
        if (isCalendar(entry) && (inside(homeUrl, entry.href) || sameCollection(homeUrl, entry.href))) {
            collection = at(start, withTrailingSlash(entry.href));
            return status;
        }
    }
    // The listing succeeded, so status still holds its HTTP number; only the error is changed to
    // say that no calendar was in it.
    status.error = DavError::notFound;
    return status;
}

DavStatus CalDavClient::findOrMakeCalendar(const std::wstring& address, Url& collection, bool& created)
{
    created = false;
    Url home;
    DavStatus status = findCalendar(address, collection, &home);
    // An empty host means that no home was found, so there is no place to create anything. Errors
    // other than notFound are returned as they are, because a calendar may exist behind them.
    if (status.error != DavError::notFound || home.host.empty())
        return status;
    // The path is fixed rather than random, so two clients starting together ask for the same
    // collection and the second is refused instead of adding another calendar.
    collection = at(home, withTrailingSlash(home.path) + L"mirovel/");
    status = makeCalendar(collection, "Mirovel");
    created = status.ok();
    // Another client made it meanwhile (two first syncs at once): that
    // calendar is the one.
    if (status.error == DavError::conflict || (status.error == DavError::refused && status.status == 405))
        return findCalendar(address, collection);
    return status;
}

DavStatus CalDavClient::makeCalendar(const Url& collection, std::string_view displayName)
{
    // The name is escaped because it may hold markup characters. The collection is declared for
    // events only, so a server may refuse tasks or journals in it.
    std::string body =
        std::string(xmlHead) +
        "<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop>"
        "<D:displayname>" +
        xmlEscaped(displayName) +
        "</D:displayname>"
        "<C:supported-calendar-component-set><C:comp name=\"VEVENT\"/></C:supported-calendar-component-set>"
        "</D:prop></D:set></C:mkcalendar>";
    return statusOf(send(L"MKCALENDAR", collection, body));
}

DavStatus CalDavClient::collectionState(const Url& collection, CollectionState& state)
{
    // Cleared first, so that a failed request leaves no tags of an earlier one to be compared
    // with.
    state = CollectionState();
    Multistatus answer;
    DavStatus status = propfind(collection, 0, "<D:resourcetype/><CS:getctag/><D:sync-token/>", answer);
    if (!status.ok())
        return status;
    for (const MultistatusEntry& entry : answer.entries) {
        if (!sameCollection(collection, entry.href))
            continue;
        // The address still answers but is no longer a calendar, which is an error here and not an
        // empty state.
        if (!isCalendar(entry))
            return malformed(status.status);
        state.ctag = textProperty(entry, "http://calendarserver.org/ns/", "getctag");
        state.syncToken = textProperty(entry, davNamespace, "sync-token");
        return status;
    }
    // The answer held no entry for the collection that was asked about.
    return malformed(status.status);
}

DavStatus CalDavClient::listResources(const Url& collection, std::vector<DavResource>& resources, bool* complete)
{
    resources.clear();
    // False until the whole answer has been read, so a failed request cannot pass for a full
    // listing, from which missing resources might be taken as deleted.
    if (complete)
        *complete = false;
    Multistatus answer;
    DavStatus status = propfind(collection, 1, "<D:resourcetype/><D:getetag/>", answer);
    if (!status.ok())
        return status;
    for (const MultistatusEntry& entry : answer.entries) {
        const XmlElement* type = entry.props.child(davNamespace, "resourcetype");
        // Depth 1 also returns the collection itself, which inside() drops, and possibly nested
        // collections, which their resourcetype reveals. An entry without a resourcetype is taken
        // as an ordinary resource.
        if (!inside(collection, entry.href) || (type && type->child(davNamespace, "collection")))
            continue;
        resources.push_back({entry.href, textProperty(entry, davNamespace, "getetag"), {}});
    }
    if (complete)
        *complete = answer.leftOut == 0;
    return status;
}

// Sends a REPORT with Depth 1 and accepts nothing but a readable 207. syncCollection does not go
// through here, because it must read the body of a refusal.
DavStatus CalDavClient::report(const Url& collection, const std::string& body, Multistatus& answer)
{
    HttpResponse response = send(L"REPORT", collection, body, {{L"Depth", L"1"}});
    DavStatus status = statusOf(response);
    if (!status.ok())
        return status;
    if (response.status != 207 || !readMultistatus(response, answer))
        return malformed(response.status);
    return status;
}

DavStatus CalDavClient::multiget(const Url& collection, const std::vector<std::wstring>& hrefs,
                                 std::vector<DavResource>& resources)
{
    resources.clear();
    // With nothing to fetch, no request is sent and the result is success with an empty list.
    if (hrefs.empty())
        return {};
    std::string body = std::string(xmlHead) +
                       "<C:calendar-multiget xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                       "<D:prop><D:getetag/><C:calendar-data/></D:prop>";
    for (const std::wstring& href : hrefs)
        body += hrefElement(href);
    body += "</C:calendar-multiget>";
    return calendarReport(collection, body, resources);
}

// Shared by multiget and findUid. It appends to resources, so both clear the list before calling.
DavStatus CalDavClient::calendarReport(const Url& collection, const std::string& body,
                                       std::vector<DavResource>& resources)
{
    Multistatus answer;
    DavStatus status = report(collection, body, answer);
    if (!status.ok())
        return status;
    for (const MultistatusEntry& entry : answer.entries) {
        // An href the server could not find has no calendar-data under a 200 propstat and is
        // passed over. The data is copied untrimmed, unlike the ETag.
        const XmlElement* data = entry.props.child(caldavNamespace, "calendar-data");
        if (inside(collection, entry.href) && data)
            resources.push_back({entry.href, textProperty(entry, davNamespace, "getetag"), data->text});
    }
    return status;
}

// When tokenInvalid is set, the returned status is still ok() although its HTTP number is 403 or
// 409, so callers must check that flag before using the lists. The token is sent back as received,
// escaped for XML.
DavStatus CalDavClient::syncCollection(const Url& collection, const std::string& token, SyncChanges& changes)
{
    changes = SyncChanges();
    std::string body = std::string(xmlHead) + "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" + xmlEscaped(token) +
                       "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>";
    HttpResponse response = send(L"REPORT", collection, body);
    // This comes before statusOf, which would turn both statuses into plain errors and lose the
    // reason given in the body.
    if (response.error == HttpError::none && (response.status == 403 || response.status == 409)) {
        // A token the server no longer knows comes back with this
        // precondition; any other 403 is the account's.
        XmlElement root;
        std::string error;
        if (readXml(response.body, root, error) && root.is(davNamespace, "error") &&
            root.child(davNamespace, "valid-sync-token")) {
            changes.tokenInvalid = true;
            DavStatus status;
            status.status = response.status;
            return status;
        }
    }
    DavStatus status = statusOf(response);
    if (!status.ok())
        return status;
    Multistatus answer;
    // Without a new token the next sync could not continue from this answer, so a multistatus
    // lacking one is malformed.
    if (response.status != 207 || !readMultistatus(response, answer) || answer.syncToken.empty())
        return malformed(response.status);
    changes.token = answer.syncToken;
    changes.complete = answer.leftOut == 0;
    for (const MultistatusEntry& entry : answer.entries) {
        if (!inside(collection, entry.href))
            continue;
        // A deleted resource is recognised by the status on the response itself; its properties
        // are not consulted. Entries for new or changed resources are told by their ETag, and
        // their data must be fetched separately, for example with multiget.
        if (entry.status == 404 || entry.status == 410)
            changes.removed.push_back(entry.href);
        else if (entry.props.child(davNamespace, "getetag"))
            changes.changed.push_back({entry.href, textProperty(entry, davNamespace, "getetag"), {}});
    }
    return status;
}

DavStatus CalDavClient::get(const Url& collection, const std::wstring& href, DavResource& resource)
{
    resource = DavResource();
    // Nothing outside the collection is requested, so an href from elsewhere cannot lead to
    // another path. The 0 shows that no request was sent.
    if (!inside(collection, href))
        return malformed(0);
    HttpResponse response = send(L"GET", at(collection, href), {});
    DavStatus status = statusOf(response);
    if (!status.ok())
        return status;
    // The href stays the one asked for, even if the answer came through a redirect, so the caller
    // can match it with its own records.
    resource.href = href;
    resource.etag = response.etag;
    resource.data = std::move(response.body);
    return status;
}

DavStatus CalDavClient::findUid(const Url& collection, const std::string& uid, std::vector<DavResource>& resources)
{
    resources.clear();
    // The octet collation compares byte for byte, so case matters. A CalDAV text-match finds
    // substrings: asking for event-1 can also bring back event-12.
    const std::string body =
        std::string(xmlHead) +
        "<C:calendar-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
        "<D:prop><D:getetag/><C:calendar-data/></D:prop>"
        "<C:filter><C:comp-filter name=\"VCALENDAR\"><C:comp-filter name=\"VEVENT\">"
        "<C:prop-filter name=\"UID\"><C:text-match collation=\"i;octet\">" +
        xmlEscaped(uid) +
        "</C:text-match></C:prop-filter></C:comp-filter></C:comp-filter></C:filter></C:calendar-query>";
    return calendarReport(collection, body, resources);
}

DavStatus CalDavClient::put(const Url& collection, const std::wstring& href, std::string_view data, std::string ifMatch,
                            std::string& etag)
{
    // Stays empty on failure and when the server sends no ETag, in which case the stored version
    // is not known from this call.
    etag.clear();
    if (!inside(collection, href))
        return malformed(0);
    std::vector<std::pair<std::wstring, std::wstring>> headers = {{L"Content-Type", L"text/calendar; charset=utf-8"}};
    // The star makes the server refuse with 412 if anything already exists at the href, so a new
    // event cannot overwrite another. With an ETag, the write succeeds only while that version is
    // current; a change made elsewhere also gives 412. Both appear as preconditionFailed.
    if (ifMatch.empty())
        headers.emplace_back(L"If-None-Match", L"*");
    else
        headers.emplace_back(L"If-Match", fromUtf8(ifMatch));
    HttpResponse response = send(L"PUT", at(collection, href), std::string(data), std::move(headers));
    DavStatus status = statusOf(response);
    if (status.ok())
        etag = response.etag;
    return status;
}

DavStatus CalDavClient::remove(const Url& collection, const std::wstring& href, const std::string& ifMatch)
{
    if (!inside(collection, href))
        return malformed(0);
    std::vector<std::pair<std::wstring, std::wstring>> headers;
    // With an ETag, a resource changed since it was read is not deleted and the result is
    // preconditionFailed. An empty ifMatch sends no condition, so whatever version is there is
    // deleted.
    if (!ifMatch.empty())
        headers.emplace_back(L"If-Match", fromUtf8(ifMatch));
    return statusOf(send(L"DELETE", at(collection, href), {}, std::move(headers)));
}

}  // namespace dav
