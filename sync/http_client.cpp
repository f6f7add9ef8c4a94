#include "sync/http_client.h"

#include "base/system_library.h"
#include "base/utf8.h"

#include <windows.h>

#include <winhttp.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace dav {

namespace {

// WinHTTP, found with the first request: a companion command that makes
// none, like the benchmark, does not carry the library at all.
template <typename Function>
Function winHttpFunction(const char* name)
{
    // An entry that comes back null is not reported here; complete() finds it before send() makes
    // its first WinHTTP call.
    return systemFunction<Function>(L"winhttp.dll", name);
}

struct WinHttpFunctions {
    decltype(&::WinHttpCloseHandle) closeHandle =
        winHttpFunction<decltype(&::WinHttpCloseHandle)>("WinHttpCloseHandle");
    decltype(&::WinHttpConnect) connect = winHttpFunction<decltype(&::WinHttpConnect)>("WinHttpConnect");
    decltype(&::WinHttpOpen) open = winHttpFunction<decltype(&::WinHttpOpen)>("WinHttpOpen");
    decltype(&::WinHttpOpenRequest) openRequest =
        winHttpFunction<decltype(&::WinHttpOpenRequest)>("WinHttpOpenRequest");
    decltype(&::WinHttpQueryDataAvailable) queryDataAvailable =
        winHttpFunction<decltype(&::WinHttpQueryDataAvailable)>("WinHttpQueryDataAvailable");
    decltype(&::WinHttpQueryHeaders) queryHeaders =
        winHttpFunction<decltype(&::WinHttpQueryHeaders)>("WinHttpQueryHeaders");
    decltype(&::WinHttpReadData) readData = winHttpFunction<decltype(&::WinHttpReadData)>("WinHttpReadData");
    decltype(&::WinHttpReceiveResponse) receiveResponse =
        winHttpFunction<decltype(&::WinHttpReceiveResponse)>("WinHttpReceiveResponse");
    decltype(&::WinHttpSendRequest) sendRequest =
        winHttpFunction<decltype(&::WinHttpSendRequest)>("WinHttpSendRequest");
    decltype(&::WinHttpSetOption) setOption = winHttpFunction<decltype(&::WinHttpSetOption)>("WinHttpSetOption");
    decltype(&::WinHttpSetTimeouts) setTimeouts =
        winHttpFunction<decltype(&::WinHttpSetTimeouts)>("WinHttpSetTimeouts");

    // One missing entry is enough to turn the request away, so the code after this check calls
    // through the table without testing pointers.
    bool complete() const
    {
        return closeHandle && connect && open && openRequest && queryDataAvailable && queryHeaders && readData &&
               receiveResponse && sendRequest && setOption && setTimeouts;
    }
};

const WinHttpFunctions& winHttp()
{
    // A function-local static is filled on the first call and only once, even with several
    // threads, which is what delays the lookup until a request is made.
    static const WinHttpFunctions functions;
    return functions;
}

class InternetHandle {
public:
    explicit InternetHandle(HINTERNET handle = nullptr) : handle_(handle) {}
    ~InternetHandle()
    {
        if (handle_)
            winHttp().closeHandle(handle_);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset(HINTERNET handle)
    {
        if (handle_)
            winHttp().closeHandle(handle_);
        handle_ = handle;
    }

private:
    HINTERNET handle_;
};

// Three bytes become four digits of six bits each; a short last group is filled with zero bits and
// '='. For "Ma" the value is 0x4D6100, whose digits 19, 22 and 4 give "TWE=". Empty input gives
// empty text.
std::string base64(std::string_view bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            value |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(value >> 18) & 63];
        out += digits[(value >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(value >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[value & 63] : '=';
    }
    return out;
}

HttpError errorOf(DWORD code)
{
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT: return HttpError::timedOut;
    case WSAECONNREFUSED:
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR: return HttpError::unreachable;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED: return HttpError::tls;
    default: return HttpError::failed;
    }
}

// A connection the server closed before it answered.
bool isReset(DWORD code)
{
    return code == WSAECONNRESET || code == WSAECONNABORTED || code == ERROR_WINHTTP_CONNECTION_ERROR;
}

// Other 3xx codes, such as 304, are not followed and reach the caller as ordinary answers.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::wstring headerText(HINTERNET request, DWORD query)
{
    DWORD size = 0;
    winHttp().queryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0 || size > 64 * 1024)
        return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!winHttp().queryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                                WINHTTP_NO_HEADER_INDEX))
        return {};
    text.resize(size / sizeof(wchar_t));
    return text;
}

using Clock = std::chrono::steady_clock;

void wipe(std::wstring& text)
{
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

// Each step of a request that waits on the network (resolving, connecting,
// sending, the answer's headers, each wait for data) may take this long.
void applyStepTimeouts(HINTERNET handle, unsigned stepMs)
{
    const int step = static_cast<int>(stepMs);
    winHttp().setTimeouts(handle, step, step, step, step);
    DWORD responseTimeout = stepMs;
    winHttp().setOption(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof responseTimeout);
}

// A connection to `url`'s server and a request on it. Redirects are ours to
// follow, so that each hop is checked like the first; no cookies are kept.
DWORD openRequest(HINTERNET session, const std::wstring& method, const Url& url, unsigned stepMs,
                  InternetHandle& connection, InternetHandle& request)
{
    connection.reset(winHttp().connect(session, url.host.c_str(), static_cast<INTERNET_PORT>(url.port), 0));
    if (!connection)
        return GetLastError();
    request.reset(winHttp().openRequest(connection.get(), method.c_str(), url.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES, url.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request)
        return GetLastError();
    applyStepTimeouts(request.get(), stepMs);
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    winHttp().setOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD noCookies = WINHTTP_DISABLE_COOKIES;
    winHttp().setOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noCookies, sizeof noCookies);
    return 0;
}

// The request line, `headers` and `body` sent: 0, or the platform's error.
DWORD sendWithBody(HINTERNET request, const std::wstring& headers, std::string_view body)
{
    const wchar_t* lines = headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str();
    void* data = body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data());
    const DWORD size = static_cast<DWORD>(body.size());
    const BOOL sent =
        winHttp().sendRequest(request, lines, headers.empty() ? 0 : static_cast<DWORD>(-1L), data, size, size, 0);
    return sent ? 0 : GetLastError();
}

// The answer's status line and headers: 0, or the platform's error.
DWORD receiveHeaders(HINTERNET request)
{
    return winHttp().receiveResponse(request, nullptr) ? 0 : GetLastError();
}

bool statusCode(HINTERNET request, DWORD& status)
{
    DWORD size = sizeof status;
    return winHttp().queryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                  WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
}

bool declaredLargerThan(HINTERNET request, std::size_t cap)
{
    DWORD declared = 0, size = sizeof declared;
    return winHttp().queryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                                  WINHTTP_HEADER_NAME_BY_INDEX, &declared, &size, WINHTTP_NO_HEADER_INDEX) &&
           declared > cap;
}

// Where a redirect from `from` leads, when it may be followed: to the same
// server, and no more than `maxRedirects` times in one request.
bool redirectTarget(HINTERNET request, const Url& from, unsigned hop, unsigned maxRedirects, Url& to)
{
    const std::wstring location = headerText(request, WINHTTP_QUERY_LOCATION);
    std::wstring path;
    if (hop >= maxRedirects || location.empty() || !resolveHref(from, toUtf8(location), path))
        return false;
    to = from;
    to.path = path;
    return true;
}

// The session's handle, shared by the session and the requests still
// running on their threads: the last of them closes it.
using SessionHandle = std::shared_ptr<InternetHandle>;

// One request with its redirects, run on the session's RequestThread. It
// owns everything it works with, so that when the caller has stopped
// waiting (`abandoned`) it can still run to its next step, or to a step's
// time-out, after the caller, the session and the cancel token are gone;
// before each step that may wait on the network it looks whether it is
// still waited for, and stops there when not. Its handles are its thread's
// alone: none is closed from another thread, so none is used after its
// close. (Closing a request's handle from another thread does not end a
// blocked WinHTTP call under Wine: the call still waits for its time-out.)
class Exchange {
public:
    Exchange(SessionHandle session, const HttpRequest& request, std::wstring headers, const HttpOptions& options)
        : deadline(Clock::now() + std::chrono::milliseconds(options.totalTimeoutMs)), session_(std::move(session)),
          request_(request), headers_(std::move(headers)), options_(options)
    {
        options_.cancel = nullptr;  // the caller's, which may be gone before this is
        response.url = request.url;
    }
    ~Exchange() { wipe(headers_); }  // the authorization's password
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void run();
    void fail(HttpError error, DWORD code = 0);

    std::atomic<bool> abandoned{false};
    std::atomic<unsigned> sent{0};
    HttpResponse response;  // the caller's once RequestThread::finished is set for it
    const Clock::time_point deadline;

private:
    enum class Hop { answered, redirected, resentWithoutBody, failed };
    Hop hop(unsigned number, Url& url);
    std::optional<Hop> sendAndHear(HINTERNET request, unsigned number, DWORD& status);
    Hop takeAnswer(HINTERNET request, DWORD status, const Url& url);
    HttpError readBody(HINTERNET request, DWORD& code);
    Hop failed(HttpError error, DWORD code = 0);
    bool expired() const { return Clock::now() >= deadline; }

    SessionHandle session_;
    const HttpRequest request_;
    std::wstring headers_;
    HttpOptions options_;
    // A server that turns a request away before reading its body (a
    // redirect, a wrong password) may close the connection while the body
    // is still on its way, and the answer is lost with it. The same request
    // without its body then hears what the server had to say.
    bool withoutBody_ = false;
    DWORD resetCode_ = 0;
};

void Exchange::fail(HttpError error, DWORD code)
{
    response.error = error;
    response.systemError = code;
    response.status = 0;
    response.body.clear();
    response.etag.clear();
}

Exchange::Hop Exchange::failed(HttpError error, DWORD code)
{
    fail(error, code);
    return Hop::failed;
}

void Exchange::run()
{
    Url url = request_.url;
    for (unsigned number = 0;; ++number) {
        const Hop ended = hop(number, url);
        if (ended == Hop::answered || ended == Hop::failed)
            return;
    }
}

// One hop: its request sent and its answer read, or the redirect it got.
Exchange::Hop Exchange::hop(unsigned number, Url& url)
{
    if (url.host.empty())
        return failed(HttpError::badUrl);
    if (!url.secure && !isLoopbackHost(url.host))
        return failed(HttpError::insecure);
    if (expired())
        return failed(HttpError::timedOut, ERROR_WINHTTP_TIMEOUT);
    if (abandoned)
        return failed(HttpError::cancelled);
    InternetHandle connection, request;
    if (DWORD code = openRequest(session_->get(), request_.method, url, options_.stepTimeoutMs, connection, request))
        return failed(errorOf(code), code);
    ++sent;
    DWORD status = 0;
    if (std::optional<Hop> ended = sendAndHear(request.get(), number, status))
        return *ended;
    if (isRedirect(static_cast<int>(status)))
        return redirectTarget(request.get(), url, number, options_.maxRedirects, url) ? Hop::redirected
                                                                                      : failed(HttpError::redirects);
    return takeAnswer(request.get(), status, url);
}

// The request sent and the status of its answer heard; how the hop ended
// when it ends here.
std::optional<Exchange::Hop> Exchange::sendAndHear(HINTERNET request, unsigned number, DWORD& status)
{
    const std::string_view body = withoutBody_ ? std::string_view() : std::string_view(request_.body);
    DWORD code = sendWithBody(request, headers_, body);
    if (!code && !abandoned)
        code = receiveHeaders(request);
    if (abandoned)
        return failed(HttpError::cancelled);
    if (code) {
        if (isReset(code) && !body.empty() && number < options_.maxRedirects) {
            withoutBody_ = true;
            resetCode_ = code;
            return Hop::resentWithoutBody;
        }
        const DWORD reported = resetCode_ ? resetCode_ : code;
        return failed(errorOf(reported), reported);
    }
    if (!statusCode(request, status))
        return failed(HttpError::failed, GetLastError());
    // Without its body the request was only a question: only a refusal or
    // a redirect answers for the whole request.
    if (withoutBody_ && status != 401 && status != 403 && !isRedirect(static_cast<int>(status)))
        return failed(errorOf(resetCode_), resetCode_);
    withoutBody_ = false;
    resetCode_ = 0;
    return std::nullopt;
}

// The answer handed on: its status, where it came from, its ETag, its body.
Exchange::Hop Exchange::takeAnswer(HINTERNET request, DWORD status, const Url& url)
{
    if (declaredLargerThan(request, options_.maxResponseBytes))
        return failed(HttpError::tooLarge);
    response.status = static_cast<int>(status);
    response.url = url;
    response.etag = toUtf8(headerText(request, WINHTTP_QUERY_ETAG));
    DWORD code = 0;
    if (HttpError error = readBody(request, code); error != HttpError::none)
        return failed(error, code);
    return Hop::answered;
}

// The answer's body, until the server has sent it all: no more than the
// cap, and no longer than the whole request's time-out, however slowly it
// comes.
HttpError Exchange::readBody(HINTERNET request, DWORD& code)
{
    for (;;) {
        if (abandoned)
            return HttpError::cancelled;
        DWORD available = 0;
        if (!winHttp().queryDataAvailable(request, &available)) {
            code = GetLastError();
            return errorOf(code);
        }
        if (available == 0)
            return HttpError::none;
        if (response.body.size() + available > options_.maxResponseBytes)
            return HttpError::tooLarge;
        if (expired()) {
            code = ERROR_WINHTTP_TIMEOUT;
            return HttpError::timedOut;
        }
        const size_t start = response.body.size();
        response.body.resize(start + available);
        DWORD read = 0;
        if (!winHttp().readData(request, response.body.data() + start, available, &read)) {
            code = GetLastError();
            return errorOf(code);
        }
        response.body.resize(start + read);
    }
}

// The thread a session's requests run on, one after another. A request the
// caller stopped waiting for keeps its thread until it ends by itself: the
// session then retires that thread, which ends after it, and takes a new
// one. The thread holds the object, so either side may let go first.
class RequestThread {
public:
    // Null when the platform gave no thread or event.
    static std::shared_ptr<RequestThread> start();
    ~RequestThread();
    RequestThread(const RequestThread&) = delete;
    RequestThread& operator=(const RequestThread&) = delete;

    // Runs `exchange`; `finished` is set when it has ended.
    void run(std::shared_ptr<Exchange> exchange);
    HANDLE finished() const { return finished_; }
    // No more requests: the thread ends once the one it runs has.
    void retire();

private:
    RequestThread() = default;
    static DWORD WINAPI main(void* parameter);
    void serve();

    std::mutex mutex_;
    std::shared_ptr<Exchange> next_;
    bool retired_ = false;
    HANDLE work_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE finished_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

std::shared_ptr<RequestThread> RequestThread::start()
{
    std::shared_ptr<RequestThread> started(new RequestThread);
    if (!started->work_ || !started->finished_)
        return nullptr;
    auto* handed = new std::shared_ptr<RequestThread>(started);
    HANDLE thread = CreateThread(nullptr, 0, main, handed, 0, nullptr);
    if (!thread) {
        delete handed;
        return nullptr;
    }
    CloseHandle(thread);
    return started;
}

RequestThread::~RequestThread()
{
    if (work_)
        CloseHandle(work_);
    if (finished_)
        CloseHandle(finished_);
}

void RequestThread::run(std::shared_ptr<Exchange> exchange)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        next_ = std::move(exchange);
    }
    SetEvent(work_);
}

void RequestThread::retire()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        retired_ = true;
    }
    SetEvent(work_);
}

DWORD WINAPI RequestThread::main(void* parameter)
{
    using Held = std::shared_ptr<RequestThread>;
    const std::unique_ptr<Held> handed(static_cast<Held*>(parameter));
    (*handed)->serve();
    return 0;
}

void RequestThread::serve()
{
    for (;;) {
        WaitForSingleObject(work_, INFINITE);
        std::shared_ptr<Exchange> exchange;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!next_ && retired_)
                return;
            exchange = std::move(next_);
        }
        if (!exchange)
            continue;
        try {
            exchange->run();
        } catch (...) {
            // Nothing may leave the thread: an answer that did not fit in
            // memory is a failed request.
            exchange->fail(HttpError::failed, ERROR_OUTOFMEMORY);
        }
        exchange.reset();  // its handles and its copy of the password go now
        SetEvent(finished_);
    }
}

enum class Waited { finished, cancelled, timedOut, failed };

// Until the exchange has ended, the token is cancelled, or the whole
// request's time-out has passed, whichever comes first.
Waited waitForExchange(HANDLE finished, const Exchange& exchange, const CancelToken* cancel)
{
    HANDLE handles[2] = {finished, cancel ? static_cast<HANDLE>(cancel->event()) : nullptr};
    const DWORD count = handles[1] ? 2 : 1;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(exchange.deadline - Clock::now());
        const DWORD waited =
            WaitForMultipleObjects(count, handles, FALSE, left.count() > 0 ? static_cast<DWORD>(left.count()) : 0);
        if (waited == WAIT_OBJECT_0)
            return Waited::finished;
        if (cancel && cancel->cancelled())
            return Waited::cancelled;
        if (waited == WAIT_TIMEOUT)
            return Waited::timedOut;
        if (waited != WAIT_OBJECT_0 + 1)
            return Waited::failed;
    }
}

HttpResponse failure(const Url& url, HttpError error, DWORD code = 0)
{
    HttpResponse response;
    response.url = url;
    response.error = error;
    response.systemError = code;
    return response;
}

// The caller's answer to `url` once the wait is over. The response of an
// exchange not waited for to its end is its thread's still, and untouched.
HttpResponse answerOf(Waited waited, Exchange& exchange, const Url& url, DWORD waitError)
{
    switch (waited) {
    case Waited::finished: return std::move(exchange.response);
    case Waited::cancelled: return failure(url, HttpError::cancelled);
    case Waited::timedOut: return failure(url, HttpError::timedOut, ERROR_WINHTTP_TIMEOUT);
    case Waited::failed: break;
    }
    return failure(url, HttpError::failed, waitError);
}

}  // namespace

CancelToken::CancelToken() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CancelToken::~CancelToken()
{
    if (event_)
        CloseHandle(event_);
}

void CancelToken::cancel()
{
    cancelled_ = true;
    if (event_)
        SetEvent(event_);
}

// The session and its thread are made with the first request and kept for
// the next ones.
struct HttpSession::Handles {
    SessionHandle session;
    std::shared_ptr<RequestThread> thread;
};

HttpSession::HttpSession(Credentials credentials, HttpOptions options)
    : credentials_(std::move(credentials)), options_(options), handles_(std::make_unique<Handles>())
{}

HttpSession::~HttpSession()
{
    if (handles_->thread)
        handles_->thread->retire();
}

bool HttpSession::openSession()
{
    if (handles_->session)
        return true;
    HINTERNET session =
        winHttp().open(L"Mirovel", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session)
        return false;
    handles_->session = std::make_shared<InternetHandle>(session);
    applyStepTimeouts(session, options_.stepTimeoutMs);
    return true;
}

// The request's headers begin with this one, when there is a user.
std::wstring HttpSession::authorization() const
{
    if (credentials_.user.empty())
        return {};
    std::string pair = toUtf8(credentials_.user) + ":" + toUtf8(credentials_.password);
    std::string encoded = base64(pair);
    std::wstring line = L"Authorization: Basic " + fromUtf8(encoded) + L"\r\n";
    SecureZeroMemory(pair.data(), pair.size());
    SecureZeroMemory(encoded.data(), encoded.size());
    return line;
}

HttpResponse HttpSession::send(const HttpRequest& request)
{
    const CancelToken* cancel = options_.cancel;
    if (cancel && cancel->cancelled())
        return failure(request.url, HttpError::cancelled);
    if (!winHttp().complete())
        return failure(request.url, HttpError::failed, ERROR_PROC_NOT_FOUND);
    if (!openSession())
        return failure(request.url, HttpError::failed, GetLastError());

    std::wstring headers = authorization();
    for (const auto& [name, value] : request.headers)
        headers += name + L": " + value + L"\r\n";
    auto exchange = std::make_shared<Exchange>(handles_->session, request, std::move(headers), options_);
    if (!handles_->thread && !(handles_->thread = RequestThread::start()))
        return failure(request.url, HttpError::failed, GetLastError());
    handles_->thread->run(exchange);
    const Waited waited = waitForExchange(handles_->thread->finished(), *exchange, cancel);
    const DWORD waitError = waited == Waited::failed ? GetLastError() : 0;
    if (waited != Waited::finished) {
        exchange->abandoned = true;
        handles_->thread->retire();
        handles_->thread.reset();
    }
    requestsSent_ += exchange->sent;
    return answerOf(waited, *exchange, request.url, waitError);
}

}  // namespace dav
