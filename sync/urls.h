// The addresses the sync client talks to: an absolute http or https URL split
// into its parts, the references a server hands back (hrefs) resolved
// against the address they came from, and the rule for plain http.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dav {

struct Url {
    bool secure = false;  // https
    std::wstring host;    // without brackets for an IPv6 address
    unsigned port = 0;
    std::wstring path = L"/";  // with the query, starting with '/'

    std::wstring origin() const;  // scheme://host[:port]
    std::wstring text() const { return origin() + path; }
    bool sameOrigin(const Url& other) const;
};

// False for anything but an absolute http(s) URL with a host, no user part
// and a valid port.
bool parseUrl(std::wstring_view text, Url& url);

// localhost, 127.0.0.0/8 and ::1: the only hosts plain http may go to, since
// nothing on the way can read or change what is sent there.
bool isLoopbackHost(std::wstring_view host);

// The path a server's href names, relative to the address `base` it answered
// for: an absolute path, a full URL of the same origin, or a path relative to
// base's folder. False for another origin, a malformed reference, or one
// whose dot segments would climb above the root. Paths come back in one
// spelling: escapes of characters that need none decoded, the others in
// upper case (parseUrl writes its path so too). A full URL of another origin
// is taken only when `sameServer` says it names base's server by another
// name (same scheme and port, a host name of the same machine).
bool resolveHref(const Url& base, std::string_view href, std::wstring& path,
                 const std::function<bool(const Url& other)>& sameServer = {});

// The path with a '/' at the end (a collection's form).
std::wstring withTrailingSlash(std::wstring path);

}  // namespace dav
