// One HTTP request to a calendar server at a time, through the platform's
// WinHTTP: a time-out on every step of every request and on the whole of it,
// a cap on the answer's size, Basic authentication, and redirects followed
// only a few times and only within the same server. Plain http goes only to
// the machine itself (isLoopbackHost); any other host needs https, whose
// certificate and host name are checked as the platform checks them.
// Another thread can end the wait for a request at any moment (CancelToken).
#pragma once

#include "sync/urls.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dav {

struct Credentials {
    std::wstring user;  // empty: no authentication is sent
    std::wstring password;
};

// Lets one thread end the requests another is waiting for (the sync's
// 中止, the program closing): once cancelled, the request a session waits
// for returns HttpError::cancelled at once, whatever the server is doing,
// and the session sends no other. It must outlive the sessions given it.
class CancelToken {
public:
    CancelToken();
    ~CancelToken();
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void cancel();  // from any thread, any number of times
    bool cancelled() const { return cancelled_; }
    // The event cancel() sets, for a session to wait on; null when the
    // platform had none to give, and a request then ends at its next step.
    void* event() const { return event_; }

private:
    std::atomic<bool> cancelled_{false};
    void* event_;
};

struct HttpOptions {
    unsigned stepTimeoutMs = 30000;    // resolving, connecting, sending, each wait for data
    unsigned totalTimeoutMs = 120000;  // the whole request, redirects included
    std::size_t maxResponseBytes = 64 * 1024 * 1024;
    unsigned maxRedirects = 4;
    const CancelToken* cancel = nullptr;  // none: a request ends only by its time-outs
};

// Why a request got no answer to hand on (status 0).
enum class HttpError {
    none,
    badUrl,       // not an absolute http(s) URL
    insecure,     // plain http to a host other than this machine
    unreachable,  // the name did not resolve or the connection was refused
    timedOut,
    tls,        // the secure channel or the certificate was refused
    tooLarge,   // the answer is larger than maxResponseBytes
    redirects,  // too many redirects, or one to another server
    cancelled,  // the session's CancelToken was cancelled
    failed,     // anything else the platform reported
};

struct HttpRequest {
    std::wstring method = L"GET";
    Url url;
    std::vector<std::pair<std::wstring, std::wstring>> headers;
    std::string body;
};

struct HttpResponse {
    HttpError error = HttpError::none;
    unsigned long systemError = 0;  // the platform's error number behind `error`
    int status = 0;
    Url url;           // where the answer came from, after redirects
    std::string etag;  // the ETag header as sent, quotes included
    std::string body;
};

// The requests run on a thread of the session's while the caller waits for
// the answer, for the cancel or for the whole request's time-out. A request
// the caller stopped waiting for is left to end by itself on that thread
// (at its next step, or its step's time-out), with nothing of the caller's
// in its hands; a later request goes on a new thread.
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

    bool openSession();
    std::wstring authorization() const;
};

}  // namespace dav
