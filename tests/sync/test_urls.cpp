// The addresses: what counts as a URL, which hosts plain http may reach, and
// where a server's href leads (never to another server or above the root).
#include "sync/urls.h"

#include <gtest/gtest.h>

namespace {

TEST(Urls, ParsesAbsoluteAddressesOnly)
{
    // Only the verdict is compared for a refused row, while an accepted row must also match in
    // scheme, host, port and path.
    struct Case {
        const wchar_t* text;
        bool ok;
        bool secure;
        const wchar_t* host;
        unsigned port;
        const wchar_t* path;
    };
    // The accepted rows fix the defaults and the folding: no port gives 80 or 443 by scheme, no
    // path gives "/", and "/a/./b/../c" becomes "/a/c" because ".." takes b away. The host keeps
    // its case and the query stays in the path. Ports 0 and 65536 lie just outside the range 1 to
    // 65535.
    const Case cases[] = {
        {L"http://127.0.0.1:5232/", true, false, L"127.0.0.1", 5232, L"/"},
        {L"HTTPS://Cal.Example.org", true, true, L"Cal.Example.org", 443, L"/"},
        {L"https://h/dav/user/cal/", true, true, L"h", 443, L"/dav/user/cal/"},
        {L"http://[::1]:8080/a/./b/../c", true, false, L"::1", 8080, L"/a/c"},
        {L"http://h/a?x=1", true, false, L"h", 80, L"/a?x=1"},
        {L"ftp://h/", false, false, L"", 0, L""},
        {L"h/cal", false, false, L"", 0, L""},
        {L"http://", false, false, L"", 0, L""},
        {L"http://user:pw@h/", false, false, L"", 0, L""},
        {L"http://h:0/", false, false, L"", 0, L""},
        {L"http://h:65536/", false, false, L"", 0, L""},
        {L"http://h:80x/", false, false, L"", 0, L""},
        {L"http://h:/", false, false, L"", 0, L""},
        {L"http://h/a b", false, false, L"", 0, L""},
        {L"http://h/../etc", false, false, L"", 0, L""},
        {L"http://h/a#frag", false, false, L"", 0, L""},
        {L"http://[::1/", false, false, L"", 0, L""},
    };
    for (const Case& c : cases) {
        dav::Url url;
        // ASSERT ends the test on a wrong verdict, so the parts are never compared in a url that
        // failed to parse.
        ASSERT_EQ(dav::parseUrl(c.text, url), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(url.secure, c.secure) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.path, c.path) << c.text;
    }
    // The parsed host is ::1 without brackets, so text() has to put them back, or the port could
    // not be told from the address.
    dav::Url url;
    ASSERT_TRUE(dav::parseUrl(L"http://[::1]:8080/x", url));
    EXPECT_EQ(url.text(), L"http://[::1]:8080/x");
}

TEST(Urls, PlainHttpOnlyToThisMachine)
{
    for (const wchar_t* host : {L"localhost", L"LOCALHOST", L"127.0.0.1", L"127.255.0.9", L"::1"})
        EXPECT_TRUE(dav::isLoopbackHost(host)) << host;
    // Near misses: a comparison by prefix would accept 127.0.0.1.example.org, a name that DNS can
    // point at any machine.
    for (const wchar_t* host : {L"127.0.0.1.example.org", L"localhost.example.org", L"128.0.0.1", L"127.0.0",
                                L"127.0.0.256", L"127.0.0.1.", L"10.0.0.1", L"::2", L"example.org", L""})
        EXPECT_FALSE(dav::isLoopbackHost(host)) << host;
}

TEST(Urls, HrefsStayOnTheServer)
{
    // The base path ends in "/", so "a.ics" lands inside /user/cal/ and "../other/" removes only
    // cal.
    dav::Url base;
    ASSERT_TRUE(dav::parseUrl(L"http://127.0.0.1:5232/user/cal/", base));
    struct Case {
        const char* href;
        const wchar_t* path;  // nullptr: refused
    };
    // Escapes are brought to one spelling so that equal paths compare equal: %e6 becomes %E6, and
    // %40 and %7e become plain characters. %2F stays escaped, since decoding it would add a path
    // separator. An escaped ".." climbs like a plain one, so "/%2e%2e/x" is refused.
    const Case cases[] = {
        {"/user/cal/a.ics", L"/user/cal/a.ics"},
        {"a.ics", L"/user/cal/a.ics"},
        {"../other/", L"/user/other/"},
        {"http://127.0.0.1:5232/user/cal/b.ics", L"/user/cal/b.ics"},
        {"/user/cal/%E6%97%A5.ics", L"/user/cal/%E6%97%A5.ics"},
        {"/user/cal/%e6%97%a5.ics", L"/user/cal/%E6%97%A5.ics"},
        {"/user/cal/plain%40x.ics", L"/user/cal/plain@x.ics"},
        {"/user/cal/%7e61.ics", L"/user/cal/~61.ics"},
        {"/user/cal/a%2Fb.ics", L"/user/cal/a%2Fb.ics"},
        {"/%2e%2e/x", nullptr},
        {"/user/%2E%2E/%2e%2E/../x", nullptr},
        {"/user/cal/%zz.ics", nullptr},
        {"/user/cal/%4", nullptr},
        {"http://127.0.0.1:5233/user/cal/b.ics", nullptr},
        {"https://127.0.0.1:5232/user/cal/b.ics", nullptr},
        {"//evil.example/x", nullptr},
        {"/../../etc/passwd", nullptr},
        {"../../../x", nullptr},
        {"", nullptr},
        {"/a\\b", nullptr},
    };
    for (const Case& c : cases) {
        std::wstring path;
        bool ok = dav::resolveHref(base, c.href, path);
        EXPECT_EQ(ok, c.path != nullptr) << c.href;
        // Both tests are needed: an href accepted by mistake has a null c.path, which must not be
        // compared with a string.
        if (ok && c.path) {
            EXPECT_EQ(path, c.path) << c.href;
        }
    }

    // The same server by another of its names, as behind a reverse proxy:
    // taken only where the caller says the name is this machine's, and only
    // with the same scheme and port.
    const auto localhostIsThisMachine = [](const dav::Url& other) { return other.host == L"localhost"; };
    // The callback compares exactly and sees the host as written, so LOCALHOST is refused. The
    // last row has an accepted host, scheme and port and still fails, because its path climbs
    // above the root.
    const Case named[] = {
        {"http://localhost:5232/user/cal/c.ics", L"/user/cal/c.ics"},
        {"http://LOCALHOST:5232/user/cal/%7ec.ics", nullptr},
        {"http://localhost:5233/user/cal/c.ics", nullptr},
        {"https://localhost:5232/user/cal/c.ics", nullptr},
        {"http://evil.example:5232/user/cal/c.ics", nullptr},
        {"http://localhost:5232/../../etc/passwd", nullptr},
    };
    for (const Case& c : named) {
        std::wstring path;
        bool ok = dav::resolveHref(base, c.href, path, localhostIsThisMachine);
        EXPECT_EQ(ok, c.path != nullptr) << c.href;
        if (ok && c.path) {
            EXPECT_EQ(path, c.path) << c.href;
        }
    }
}

}  // namespace
