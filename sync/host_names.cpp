/*
 * Compares two host names by their lowered text first, and looks up addresses only when the texts
 * differ. Each name not yet cached goes through the system resolver, and its addresses become byte
 * strings in a set, so the comparison is a search for a common element. The object starts the
 * socket library with the first name it has to resolve, and its destructor undoes that start.
 */
#include "sync/host_names.h"

#include "base/system_library.h"

#include <winsock2.h>

#include <ws2tcpip.h>

#include <algorithm>
#include <cwctype>

namespace dav {

namespace {

// The socket library, found when a server first names another host: a sync
// whose server writes plain paths never loads it.
struct SocketFunctions {
    decltype(&::WSAStartup) startup = systemFunction<decltype(&::WSAStartup)>(L"ws2_32.dll", "WSAStartup");
    decltype(&::WSACleanup) cleanup = systemFunction<decltype(&::WSACleanup)>(L"ws2_32.dll", "WSACleanup");
    decltype(&::GetAddrInfoW) getAddrInfo = systemFunction<decltype(&::GetAddrInfoW)>(L"ws2_32.dll", "GetAddrInfoW");
    decltype(&::FreeAddrInfoW) freeAddrInfo =
        systemFunction<decltype(&::FreeAddrInfoW)>(L"ws2_32.dll", "FreeAddrInfoW");

    // One missing function counts as none at all: startup is then not tried, and every name gets
    // an empty set.
    bool complete() const { return startup && cleanup && getAddrInfo && freeAddrInfo; }
};

const SocketFunctions& sockets()
{
    static const SocketFunctions functions;
    return functions;
}

std::wstring lowered(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// An address as bytes, family first, so that the two families never meet.
// Appended piece by piece, because GCC 12 takes `"..." + std::string` for an
// overlapping copy (-Wrestrict).
std::string addressKey(const sockaddr* address)
{
    std::string key;
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        key = '4';
        key.append(reinterpret_cast<const char*>(&in->sin_addr), sizeof in->sin_addr);
    } else if (address->sa_family == AF_INET6) {
        const auto* in = reinterpret_cast<const sockaddr_in6*>(address);
        key = '6';
        key.append(reinterpret_cast<const char*>(&in->sin6_addr), sizeof in->sin6_addr);
    }
    return key;
}

}  // namespace

HostNames::HostNames() = default;

HostNames::~HostNames()
{
    // Each successful WSAStartup needs one WSACleanup; a failed one needs none.
    if (started_)
        sockets().cleanup();
}

const std::set<std::string>& HostNames::addressesOf(const std::wstring& host)
{
    const std::wstring key = lowered(host);
    if (auto found = addresses_.find(key); found != addresses_.end())
        return found->second;
    // Entered before the look-up, so a failure is cached too, as an empty set. A map's references
    // survive later insertions, so sameMachine can hold the first set while the second is added.
    std::set<std::string>& out = addresses_[key];
    if (!started_ && sockets().complete()) {
        WSADATA data;
        started_ = sockets().startup(MAKEWORD(2, 2), &data) == 0;
    }
    if (!started_)
        return out;
    ADDRINFOW hints = {};
    // With one socket type asked for, an address is not listed again for each type; the family
    // stays open to both.
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* found = nullptr;
    if (sockets().getAddrInfo(host.c_str(), nullptr, &hints, &found) != 0)
        return out;
    for (const ADDRINFOW* one = found; one; one = one->ai_next)
        if (one->ai_addr)
            if (std::string address = addressKey(one->ai_addr); !address.empty())
                out.insert(std::move(address));
    sockets().freeAddrInfo(found);
    return out;
}

bool HostNames::sameMachine(const std::wstring& one, const std::wstring& other)
{
    if (lowered(one) == lowered(other))
        return true;
    const std::set<std::string>& first = addressesOf(one);
    const std::set<std::string>& second = addressesOf(other);
    return std::any_of(first.begin(), first.end(), [&](const std::string& a) { return second.count(a) != 0; });
}

}  // namespace dav
