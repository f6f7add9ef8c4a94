// One HTTP request to a calendar server at a time, through the platform's
// WinHTTP: a time-out on every step of every request and on the whole of it,
// a cap on the answer's size, Basic authentication, and redirects followed
// only a few times and only within the same server. Plain http goes only to
// the machine itself (isLoopbackHost); any other host needs https, whose
// certificate and host name are checked as the platform checks them.
#pragma once

#include "sync/urls.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dav {

struct Credentials {
    std::wstring user;      // empty: no authentication is sent
    std::wstring password;
};

struct HttpOptions {
    unsigned stepTimeoutMs = 30000;     // resolving, connecting, sending, each wait for data
    unsigned totalTimeoutMs = 120000;   // the whole request, redirects included
    std::size_t maxResponseBytes = 64 * 1024 * 1024;
    unsigned maxRedirects = 4;
};

// Why a request got no answer to hand on (status 0).
enum class HttpError {
    none,
    badUrl,            // not an absolute http(s) URL
    insecure,          // plain http to a host other than this machine
    unreachable,       // the name did not resolve or the connection was refused
    timedOut,
    tls,               // the secure channel or the certificate was refused
    tooLarge,          // the answer is larger than maxResponseBytes
    redirects,         // too many redirects, or one to another server
    failed,            // anything else the platform reported
};

struct HttpRequest {
    std::wstring method = L"GET";
    Url url;
    std::vector<std::pair<std::wstring, std::wstring>> headers;
    std::string body;
};

struct HttpResponse {
    HttpError error = HttpError::none;
    unsigned long systemError = 0;   // the platform's error number behind `error`
    int status = 0;
    Url url;                         // where the answer came from, after redirects
    std::string etag;                // the ETag header as sent, quotes included
    std::string body;
};

class HttpSession {
public:
    HttpSession(Credentials credentials, HttpOptions options = {});
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    HttpResponse send(const HttpRequest& request);
    // How many requests have gone to the server (redirects count each).
    unsigned requestsSent() const { return requestsSent_; }

private:
    struct Handles;
    Credentials credentials_;
    HttpOptions options_;
    std::unique_ptr<Handles> handles_;
    unsigned requestsSent_ = 0;
};

} // namespace dav
