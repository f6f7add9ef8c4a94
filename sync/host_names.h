// Whether a host name a server wrote into its answers names the machine the
// account's address names: a server behind a proxy, or one that knows itself
// by another name, writes full URLs with a host name of its own
// ("http://localhost:5232/..." for an account at 127.0.0.1:5232). The two
// are one machine when their addresses meet. Answers are cached for the
// life of the object, so a long answer costs one look-up per name.
#pragma once

#include <map>
#include <set>
#include <string>

namespace dav {

class HostNames {
public:
    HostNames();
    ~HostNames();
    HostNames(const HostNames&) = delete;
    HostNames& operator=(const HostNames&) = delete;

    // True when the names are the same (letter case aside) or resolve to at
    // least one common address; false when either does not resolve.
    bool sameMachine(const std::wstring& one, const std::wstring& other);

private:
    const std::set<std::string>& addressesOf(const std::wstring& host);

    bool started_ = false;
    std::map<std::wstring, std::set<std::string>> addresses_;
};

}  // namespace dav
