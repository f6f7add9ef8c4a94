/*
 * Splits absolute http and https URLs into scheme, host, port and path, and turns hrefs into paths
 * of one spelling, so that two of them can be compared as plain strings. parseUrl and resolveHref
 * both end in normalisedPath, which has canonicalEscapes rewrite the escapes and then takes out
 * the dot segments. resolveHref passes a full URL through parseUrl and compares origins before it
 * keeps the path. Nothing is remembered between calls, and malformed input gives false.
 */
#include "sync/urls.h"

#include "base/utf8.h"

#include <vector>

namespace dav {

namespace {

std::wstring lowered(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
}

// `prefix` has to be in lower case already, since only the text is lowered.
bool startsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && lowered(text.substr(0, prefix.size())) == prefix;
}

// One spelling for every path that names the same thing: escapes of the
// characters that need none ("%40" and "@", "%7E" and "~") are decoded, the
// others written in upper case, so that servers that escape differently
// from us still give back the hrefs we sent. Decoding comes before the dot
// segments are removed, so that "%2E%2E" climbs no more than ".." does.
// False for a broken escape.
bool canonicalEscapes(const std::wstring& path, std::wstring& out)
{
    out.clear();
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != L'%') {
            out += path[i];
            continue;
        }
        if (i + 2 >= path.size() || hexDigitValue(path[i + 1]) < 0 || hexDigitValue(path[i + 2]) < 0)
            return false;
        wchar_t c = static_cast<wchar_t>(hexDigitValue(path[i + 1]) * 16 + hexDigitValue(path[i + 2]));
        bool needsNone = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                         c == L'-' || c == L'.' || c == L'_' || c == L'~' || c == L'@';
        // An escaped '/' or '?' is not in the list and stays escaped: "%2f" becomes "%2F" and
        // cannot turn into a separator later. The output is not decoded again, so "%2540" stays
        // "%2540".
        if (needsNone) {
            out += c;
        } else {
            const wchar_t digits[] = L"0123456789ABCDEF";
            out += L'%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        i += 2;
    }
    return true;
}

// Removes "." and ".." segments; false when ".." would go above the root.
bool normalisedPath(const std::wstring& path, std::wstring& out)
{
    std::wstring query;
    std::wstring plain;
    if (!canonicalEscapes(path, plain))
        return false;
    // The query is set aside before the path is split, so a '/' or ".." inside it is left alone.
    size_t mark = plain.find(L'?');
    if (mark != std::wstring::npos) {
        query = plain.substr(mark);
        plain.resize(mark);
    }
    // Empty segments are not kept, so "/a//b" becomes "/a/b".
    std::vector<std::wstring> segments;
    size_t start = 1;
    bool folder = false;
    while (start <= plain.size()) {
        size_t end = plain.find(L'/', start);
        if (end == std::wstring::npos)
            end = plain.size();
        std::wstring segment = plain.substr(start, end - start);
        // The value left by the last segment decides the final '/': "/a/b/.." gives "/a/", while
        // "/a/b/../c" gives "/a/c".
        folder = end < plain.size() || segment.empty() || segment == L"." || segment == L"..";
        if (segment == L"..") {
            if (segments.empty())
                return false;
            segments.pop_back();
        } else if (segment != L"." && !(segment.empty() && end < plain.size())) {
            if (!segment.empty())
                segments.push_back(segment);
        }
        start = end + 1;
    }
    out = L"/";
    for (size_t i = 0; i < segments.size(); ++i) {
        out += segments[i];
        if (i + 1 < segments.size() || folder)
            out += L'/';
    }
    out += query;
    return true;
}

}  // namespace

std::wstring Url::origin() const
{
    std::wstring text = secure ? L"https://" : L"http://";
    // A host with a colon is an IPv6 address, because parseUrl cuts an unbracketed host at its
    // first colon; the brackets it took off go back on here.
    text += host.find(L':') != std::wstring::npos ? L"[" + host + L"]" : host;
    if (port != (secure ? 443u : 80u))
        text += L":" + std::to_wstring(port);
    return text;
}

bool Url::sameOrigin(const Url& other) const
{
    return secure == other.secure && lowered(host) == lowered(other.host) && port == other.port;
}

// `url` is filled while the text is still being checked, so after a false return it may hold some
// of the parts and must not be used.
bool parseUrl(std::wstring_view text, Url& url)
{
    url = Url();
    if (startsWithNoCase(text, L"https://")) {
        url.secure = true;
        text.remove_prefix(8);
    } else if (startsWithNoCase(text, L"http://")) {
        text.remove_prefix(7);
    } else {
        return false;
    }
    // Checked before anything is split, so that no white space or line break gets into the host or
    // the path.
    for (wchar_t c : text)
        if (c <= L' ' || c == 0x7F || c == L'\\' || c == L'#')
            return false;
    size_t slash = text.find(L'/');
    std::wstring_view authority = text.substr(0, slash);
    url.path = slash == std::wstring_view::npos ? L"/" : std::wstring(text.substr(slash));
    if (authority.empty() || authority.find(L'@') != std::wstring_view::npos)
        return false;
    std::wstring_view portText;
    if (authority[0] == L'[') {
        size_t close = authority.find(L']');
        if (close == std::wstring_view::npos || close == 1)
            return false;
        url.host = authority.substr(1, close - 1);
        std::wstring_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != L':')
                return false;
            portText = rest.substr(1);
            if (portText.empty())
                return false;
        }
    } else {
        // An IPv6 address without brackets fails here: "::1" leaves an empty host, and "fe80::1"
        // leaves ":1" as a port.
        size_t colon = authority.find(L':');
        url.host = authority.substr(0, colon);
        if (colon != std::wstring_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty())
                return false;
        }
    }
    if (url.host.empty())
        return false;
    url.port = url.secure ? 443 : 80;
    if (!portText.empty()) {
        // Five digits keep the number within 99999, so it cannot overflow before the range check.
        // Leading zeros count: "00443" is 443.
        if (portText.size() > 5)
            return false;
        unsigned port = 0;
        for (wchar_t c : portText) {
            if (c < L'0' || c > L'9')
                return false;
            port = port * 10 + static_cast<unsigned>(c - L'0');
        }
        if (port == 0 || port > 65535)
            return false;
        url.port = port;
    }
    std::wstring normal;
    if (!normalisedPath(url.path, normal))
        return false;
    url.path = normal;
    return true;
}

bool isLoopbackHost(std::wstring_view host)
{
    std::wstring name = lowered(host);
    if (name == L"localhost" || name == L"::1")
        return true;
    // 127.a.b.c in the dotted form, every part a number up to 255.
    if (!name.starts_with(L"127."))
        return false;
    int parts = 0, digits = 0, value = 0;
    for (wchar_t c : name) {
        if (c == L'.') {
            if (digits == 0)
                return false;
            ++parts;
            digits = value = 0;
        } else if (c >= L'0' && c <= L'9') {
            value = value * 10 + (c - L'0');
            if (++digits > 3 || value > 255)
                return false;
        } else {
            return false;
        }
    }
    return parts == 3 && digits > 0;
}

bool resolveHref(const Url& base, std::string_view href, std::wstring& path,
                 const std::function<bool(const Url& other)>& sameServer)
{
    if (href.empty() || href.size() > 4096)
        return false;
    std::wstring text = fromUtf8(href);
    for (wchar_t c : text)
        if (c <= L' ' || c == 0x7F || c == L'\\' || c == L'#')
            return false;
    std::wstring joined;
    if (startsWithNoCase(text, L"http://") || startsWithNoCase(text, L"https://")) {
        Url other;
        if (!parseUrl(text, other))
            return false;
        // Without a callback a different origin is refused outright. With one, scheme and port
        // must still match, and the other host name is dropped: only the path is returned.
        if (!other.sameOrigin(base) &&
            (!sameServer || other.secure != base.secure || other.port != base.port || !sameServer(other)))
            return false;
        path = other.path;
        return true;
    }
    // "//host/path" names a host without a scheme, so it must not be read as an absolute path.
    if (text.starts_with(L"//"))
        return false;
    if (text[0] == L'/') {
        joined = text;
    } else {
        // The query goes first, as a '/' in it would be taken for the end of the folder. With base
        // "/cal/home/a.ics?x", "b.ics" becomes "/cal/home/b.ics".
        std::wstring folder = base.path.substr(0, base.path.find(L'?'));
        folder.resize(folder.rfind(L'/') + 1);
        joined = folder + text;
    }
    return normalisedPath(joined, path);
}

std::wstring withTrailingSlash(std::wstring path)
{
    if (path.empty() || path.back() != L'/')
        path += L'/';
    return path;
}

}  // namespace dav
