// The CalDAV requests against a real server: radicale, started for this test
// program by radicale_server.py, which names it in the environment. Each
// test works in a calendar of its own under the first user; discovery works
// with the second, who starts with none.
#include "base/utf8.h"
#include "sync/caldav_client.h"
#include "sync/sync_model.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using dav::DavError;
using dav::HttpError;

namespace {

// GetEnvironmentVariableW returns 0 for an unset variable and the size needed when the buffer is
// too small, in which case the buffer cannot be used. Both come back as an empty string, so
// callers have one value to test for.
std::wstring environment(const wchar_t* name)
{
    wchar_t buffer[1024];
    DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

// Callers append user and calendar names directly, so the address has to end in a slash.
std::wstring serverUrl()
{
    return environment(L"MIROVEL_CALDAV_URL");
}

// Both users share one password; the argument changes the user name and nothing else.
dav::Credentials account(const wchar_t* userVariable = L"MIROVEL_CALDAV_USER")
{
    return {environment(userVariable), environment(L"MIROVEL_CALDAV_PASSWORD")};
}

// The summary goes in unescaped. A caller can thus add further property lines through it, as the
// test with the large description does, but must itself keep the text valid.
std::string event(const std::string& uid, const std::string& summary)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirovel//test//JA\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20090101T000000Z\r\nDTSTART:20090301T100000\r\nDTEND:20090301T110000\r\nSUMMARY:" + summary +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Holds a client for the first user and the address of a calendar made for the running test. The
// calendar's name is the name of the test, so resources with the same file name in two tests, such
// as a.ics, never meet.
class CalDav : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test goes on
        // without a server or a calendar.
        ASSERT_FALSE(serverUrl().empty()) << "run through tests/sync/radicale_server.py";
        std::wstring name = fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(dav::parseUrl(serverUrl() + account().user + L"/" + name + L"/", collection));
        dav::DavStatus made = client.makeCalendar(collection, "test");
        ASSERT_TRUE(made.ok()) << made.status;
    }

    // An href here is the path on the server without scheme and host, the form in which the
    // listings give it back.
    std::wstring href(const wchar_t* name) const { return collection.path + name; }

    dav::CalDavClient client{account()};
    dav::Url collection;
};

TEST(CalDavDiscovery, FindsOrMakesTheCalendarFromAnyOfItsAddresses)
{
    dav::CalDavClient client(account(L"MIROVEL_CALDAV_USER2"));
    const std::wstring user = account(L"MIROVEL_CALDAV_USER2").user;
    dav::Url found;
    // The second user has no calendar yet: the first look finds none, the
    // first sync makes one, and every later look finds that one.
    EXPECT_EQ(client.findCalendar(serverUrl(), found).error, DavError::notFound);
    // Tells a calendar made by this call from one that was there already. The loop below reuses
    // the variable, so a call that left it untouched would still show the true of this first call
    // and fail.
    bool created = false;
    dav::DavStatus status = client.findOrMakeCalendar(serverUrl(), found, created);
    ASSERT_TRUE(status.ok()) << status.status;
    EXPECT_TRUE(created);
    EXPECT_EQ(found.path, L"/" + user + L"/mirovel/");
    const dav::Url made = found;

    // The server's root, the user's own address, the calendar with and without its last slash, and
    // the well-known path of CalDAV must lead to one and the same URL. A client that missed the
    // existing calendar from one of them would make a second.
    for (const std::wstring& address : {serverUrl(), serverUrl() + user + L"/", serverUrl() + user + L"/mirovel/",
                                        serverUrl() + user + L"/mirovel", serverUrl() + L".well-known/caldav"}) {
        dav::Url again;
        status = client.findOrMakeCalendar(address, again, created);
        ASSERT_TRUE(status.ok()) << toUtf8(address) << " " << status.status << " " << status.systemError;
        EXPECT_FALSE(created) << toUtf8(address);
        EXPECT_EQ(again.text(), made.text()) << toUtf8(address);
    }
}

TEST_F(CalDav, PutGetDeleteHonourTheVersionNamed)
{
    // An empty version in put means "create"; a tag means "replace exactly this version". The tag
    // of the stored version comes back through the last argument.
    std::string etag, stale;
    const std::wstring a = href(L"a.ics");
    ASSERT_TRUE(client.put(collection, a, event("a", "会議 ①"), "", etag).ok());
    ASSERT_FALSE(etag.empty());
    // A new resource only where there is none: a second "new" one is refused.
    EXPECT_EQ(client.put(collection, a, event("a", "other"), "", stale).error, DavError::preconditionFailed);

    // The old tag is kept aside, since the next put writes the new one over etag. From here on
    // stale names a version the server no longer has.
    stale = etag;
    ASSERT_TRUE(client.put(collection, a, event("a", "会議 ②"), stale, etag).ok());
    EXPECT_NE(etag, stale);
    // A separate variable takes the result of the refused put, so that etag goes on naming the
    // version stored.
    std::string ignored;
    EXPECT_EQ(client.put(collection, a, event("a", "lost"), stale, ignored).error, DavError::preconditionFailed);

    dav::DavResource got;
    ASSERT_TRUE(client.get(collection, a, got).ok());
    // Finding the second text shows that neither of the refused writes reached the resource,
    // beyond what their error codes say.
    EXPECT_NE(got.data.find("SUMMARY:会議 ②"), std::string::npos) << got.data;
    EXPECT_EQ(got.etag, etag);

    std::vector<dav::DavResource> listed;
    ASSERT_TRUE(client.listResources(collection, listed).ok());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].href, a);
    EXPECT_EQ(listed[0].etag, etag);

    // Deleting follows the same rule as replacing: the old tag is refused and the resource stays,
    // which the successful removal after it depends on.
    EXPECT_EQ(client.remove(collection, a, stale).error, DavError::preconditionFailed);
    ASSERT_TRUE(client.remove(collection, a, etag).ok());
    EXPECT_EQ(client.get(collection, a, got).error, DavError::notFound);
    // Nothing outside the collection is asked for at all.
    EXPECT_EQ(client.put(collection, L"/elsewhere/x.ics", event("x", "x"), "", ignored).error, DavError::malformed);
}

TEST_F(CalDav, MultigetAndSyncCollectionReportWhatChanged)
{
    // The tags are kept because the later change and deletion must name the version they act on.
    std::string etagA, etagB, etagC;
    ASSERT_TRUE(client.put(collection, href(L"a.ics"), event("a", "あ"), "", etagA).ok());
    ASSERT_TRUE(client.put(collection, href(L"c.ics"), event("c", "う"), "", etagC).ok());

    dav::CollectionState before;
    ASSERT_TRUE(client.collectionState(collection, before).ok());
    EXPECT_FALSE(before.syncToken.empty());
    EXPECT_FALSE(before.ctag.empty());

    // An empty token asks for the whole collection, so both resources count as changed and none as
    // removed. The token that comes back marks this state for the next question.
    dav::SyncChanges all;
    ASSERT_TRUE(client.syncCollection(collection, "", all).ok());
    EXPECT_FALSE(all.tokenInvalid);
    ASSERT_EQ(all.changed.size(), 2u);
    EXPECT_TRUE(all.removed.empty());

    std::vector<dav::DavResource> fetched;
    // The third name was never stored. It is left out of the answer and does not fail the request,
    // so a caller has to compare what it asked for with what it got.
    ASSERT_TRUE(client.multiget(collection, {href(L"a.ics"), href(L"c.ics"), href(L"gone.ics")}, fetched).ok());
    ASSERT_EQ(fetched.size(), 2u);
    // Sorted by href because the checks below go by position and should not hang on the order in
    // which the server answers.
    std::sort(fetched.begin(), fetched.end(), [](const auto& x, const auto& y) { return x.href < y.href; });
    EXPECT_NE(fetched[0].data.find("SUMMARY:あ"), std::string::npos);
    EXPECT_EQ(fetched[0].etag, etagA);
    EXPECT_NE(fetched[1].data.find("SUMMARY:う"), std::string::npos);

    // A change, a new resource and a deletion since the token.
    ASSERT_TRUE(client.put(collection, href(L"a.ics"), event("a", "あ2"), etagA, etagA).ok());
    ASSERT_TRUE(client.put(collection, href(L"b.ics"), event("b", "い"), "", etagB).ok());
    ASSERT_TRUE(client.remove(collection, href(L"c.ics"), etagC).ok());
    // Asked with the token from before the three writes. A new resource and an altered one both
    // arrive as changed, so a.ics and b.ics stand together there, and c.ics appears as removed.
    dav::SyncChanges since;
    ASSERT_TRUE(client.syncCollection(collection, all.token, since).ok());
    std::vector<std::wstring> changed;
    for (const auto& resource : since.changed)
        changed.push_back(resource.href);
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::wstring>{href(L"a.ics"), href(L"b.ics")}));
    EXPECT_EQ(since.removed, std::vector<std::wstring>{href(L"c.ics")});
    EXPECT_NE(since.token, all.token);

    dav::CollectionState after;
    ASSERT_TRUE(client.collectionState(collection, after).ok());
    EXPECT_NE(after.ctag, before.ctag);
    // The token read from the collection's state equals the one the report ended with, so
    // comparing the two is enough to see that nothing has happened since.
    EXPECT_EQ(after.syncToken, since.token);

    // A token the server never gave: compare everything.
    dav::SyncChanges unknown;
    // The call itself succeeds: a refused token is told by the flag and not by an error, so a
    // caller that looked at the status alone would take the empty answer for "no changes".
    dav::DavStatus status = client.syncCollection(collection, "http://radicale.org/ns/sync/0000", unknown);
    ASSERT_TRUE(status.ok()) << status.status;
    EXPECT_TRUE(unknown.tokenInvalid);
}

// The names made from UIDs are taken by the server and listed back as they
// were sent, so that an href remembered is the one the server uses.
TEST_F(CalDav, ResourcesNamedFromAnyUidComeBackUnderTheirNames)
{
    // UIDs that are awkward as file names: a slash would split the path, two dots would mean the
    // parent folder, the Japanese one is not ASCII, and the last is 200 characters long.
    std::vector<std::wstring> sent;
    for (const std::string& uid : {std::string("plain@example.org"), std::string("a/b"), std::string(".."),
                                   std::string("日本語"), std::string(200, 'u')}) {
        std::wstring name = href(fromUtf8(dav::resourceNameForUid(uid)).c_str());
        std::string etag;
        dav::DavStatus status = client.put(collection, name, event(uid, "x"), "", etag);
        ASSERT_TRUE(status.ok()) << uid << " " << status.status;
        sent.push_back(name);
    }
    std::vector<dav::DavResource> listed;
    ASSERT_TRUE(client.listResources(collection, listed).ok());
    std::vector<std::wstring> hrefs;
    for (const auto& resource : listed)
        hrefs.push_back(resource.href);
    // Both lists are sorted, as the server may list in another order than the resources were sent.
    // Equal lists also rule out two UIDs falling on one name.
    std::sort(hrefs.begin(), hrefs.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(hrefs, sent);
}

TEST_F(CalDav, AnswersTooLargeAreCutOff)
{
    // The description is twice the limit set below. It is stored through the fixture's client, and
    // the limit applies to the second client alone.
    std::string etag, description(200000, 'x');
    ASSERT_TRUE(
        client.put(collection, href(L"big.ics"), event("big", "big\r\nDESCRIPTION:" + description), "", etag).ok());
    dav::HttpOptions options;
    options.maxResponseBytes = 100000;
    dav::CalDavClient small(account(), options);
    dav::DavResource got;
    dav::DavStatus status = small.get(collection, href(L"big.ics"), got);
    // Errors have two levels: DavError::http says that the exchange itself failed, and the http
    // field then says why.
    EXPECT_EQ(status.error, DavError::http);
    EXPECT_EQ(status.http, HttpError::tooLarge);
    // The part received before the limit is not handed on, so a cut calendar cannot be mistaken
    // for a whole one.
    EXPECT_TRUE(got.data.empty());
}

// The failures a person can meet, each told apart.
TEST(CalDavFailures, EachFailureIsToldApart)
{
    // Where the server answered and refused, http stays none and error carries the reason; where
    // no usable answer came, error is http and the other field carries it.
    struct Case {
        const char* what;
        std::wstring address;
        dav::Credentials credentials;
        DavError error;
        HttpError http;
    };
    dav::Credentials wrong = account();
    wrong.password += L"x";
    // A port that was just free: nothing listens there.
    const Case cases[] = {
        {"wrong password", serverUrl(), wrong, DavError::unauthorized, HttpError::none},
        {"plain http elsewhere", L"http://calendar.example.org/", account(), DavError::http, HttpError::insecure},
        {"not a URL", L"calendar.example.org", account(), DavError::http, HttpError::badUrl},
        {"nothing listening", L"http://127.0.0.1:1/", account(), DavError::http, HttpError::unreachable},
        {"no such collection", serverUrl() + account().user + L"/nothing/", account(), DavError::notFound,
         HttpError::none},
        {"another user's", serverUrl() + L"nobody/cal/", account(), DavError::forbidden, HttpError::none},
        // https to a server whose certificate no authority signed.
        {"untrusted certificate", environment(L"MIROVEL_UNTRUSTED_URL"), account(), DavError::http, HttpError::tls},
    };
    // A new client for each case, because the credentials are given at construction.
    for (const Case& c : cases) {
        dav::CalDavClient client(c.credentials);
        dav::Url found;
        dav::DavStatus status = client.findCalendar(c.address, found);
        EXPECT_EQ(status.error, c.error) << c.what << " " << status.status;
        EXPECT_EQ(status.http, c.http) << c.what << " " << status.systemError;
    }
}

TEST(CalDavFailures, AServerThatNeverAnswersTimesOut)
{
    // The limit is for a single step of the request, not for the whole. The bound of 20 seconds
    // below is loose on purpose: it catches a hang without measuring the time-out exactly.
    dav::HttpOptions options;
    options.stepTimeoutMs = 1000;
    dav::CalDavClient client(account(), options);
    dav::Url found;
    auto start = std::chrono::steady_clock::now();
    dav::DavStatus status = client.findCalendar(environment(L"MIROVEL_SILENT_URL"), found);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(status.http, HttpError::timedOut) << status.systemError;
    EXPECT_LT(seconds, 20.0);
}

TEST(CalDavFailures, AServerThatTricklesTimesOutAndRedirectsStayBounded)
{
    // The two limits work together: a byte arriving in time satisfies the one-second step again
    // and again, and the total of three seconds ends the request regardless.
    dav::HttpOptions options;
    options.stepTimeoutMs = 1000;
    options.totalTimeoutMs = 3000;
    const std::wstring broken = environment(L"MIROVEL_BROKEN_URL");
    struct Case {
        const char* what;
        std::wstring address;
        HttpError http;
    };
    // Each byte comes within the step's time-out: only the whole request's ends it.
    const Case cases[] = {
        {"one byte at a time", broken + L"trickle/", HttpError::timedOut},
        {"to another server", broken + L"away/", HttpError::redirects},
        {"round and round", broken + L"loop/", HttpError::redirects},
    };
    for (const Case& c : cases) {
        dav::CalDavClient client(account(), options);
        dav::Url found;
        auto start = std::chrono::steady_clock::now();
        dav::DavStatus status = client.findCalendar(c.address, found);
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Redirects that are not followed to an end count as a failed exchange, like a time-out,
        // and not as an answer from a calendar.
        EXPECT_EQ(status.error, DavError::http) << c.what;
        EXPECT_EQ(status.http, c.http) << c.what << " " << status.systemError;
        EXPECT_LT(seconds, 20.0) << c.what;
    }
}

// A request the server holds, cancelled from another thread 200 ms in:
// it returns cancelled at once, whether the server never answers or
// answers a byte at a time, and the client sends nothing after.
TEST(CalDavFailures, ACancelFromAnotherThreadEndsARequestTheServerHolds)
{
    const std::wstring broken = environment(L"MIROVEL_BROKEN_URL");
    struct Case {
        const char* what;
        std::wstring address;
    };
    const Case cases[] = {
        {"never answers", environment(L"MIROVEL_SILENT_URL")},
        {"one byte at a time", broken + L"trickle/"},
    };
    for (const Case& c : cases) {
        // A token stays cancelled once used, as the last checks here show, so each case needs a
        // new one. It is declared before the client, which is given its address through the
        // options, and so outlives it.
        dav::CancelToken cancel;
        dav::HttpOptions options;
        options.cancel = &cancel;
        dav::CalDavClient client(account(), options);
        std::thread canceller([&cancel] {
            Sleep(200);
            cancel.cancel();
        });
        dav::Url found;
        auto start = std::chrono::steady_clock::now();
        dav::DavStatus status = client.findCalendar(c.address, found);
        // Taken before the join, so that waiting for the other thread does not count as time of
        // the request.
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A std::thread destroyed while still joinable ends the program, and the thread uses the
        // token of this round, so it must finish before the round does.
        canceller.join();
        std::printf("%s: cancelled after %.0f ms\n", c.what, seconds * 1000);
        EXPECT_EQ(status.error, DavError::http) << c.what;
        EXPECT_EQ(status.http, HttpError::cancelled) << c.what << " " << status.systemError;
        // The time includes the 200 ms before the cancel, which leaves 800 ms for the request to
        // come back.
        EXPECT_LT(seconds, 1.0) << c.what;
        const unsigned sent = client.requestsSent();
        // This address has a server that answers, so the failure can come from the token alone.
        // The unchanged count shows that the call gave up before sending.
        EXPECT_EQ(client.findCalendar(serverUrl(), found).http, HttpError::cancelled) << c.what;
        EXPECT_EQ(client.requestsSent(), sent) << c.what;
    }
}

}  // namespace
