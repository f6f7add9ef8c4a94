/*
 * Sends one HTTP request over WinHTTP and hands back the whole answer or a single error.
 * HttpSession::send builds the Basic authorization once, then loops over hops: each opens its own
 * connection and request handle, sends, and either returns an answer, follows a redirect, or
 * repeats the request without its body after a reset. The function table and the session handle
 * are made by the first send and reused by later ones. One deadline spans all hops, while step
 * timeouts bound the single WinHTTP calls. HTTP statuses such as 404 are answers here, not errors.
 */
#include "sync/http_client.h"

#include "base/system_library.h"
#include "base/utf8.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>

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
    decltype(&::WinHttpCloseHandle) closeHandle = winHttpFunction<decltype(&::WinHttpCloseHandle)>("WinHttpCloseHandle");
    decltype(&::WinHttpConnect) connect = winHttpFunction<decltype(&::WinHttpConnect)>("WinHttpConnect");
    decltype(&::WinHttpOpen) open = winHttpFunction<decltype(&::WinHttpOpen)>("WinHttpOpen");
    decltype(&::WinHttpOpenRequest) openRequest = winHttpFunction<decltype(&::WinHttpOpenRequest)>("WinHttpOpenRequest");
    decltype(&::WinHttpQueryDataAvailable) queryDataAvailable = winHttpFunction<decltype(&::WinHttpQueryDataAvailable)>("WinHttpQueryDataAvailable");
    decltype(&::WinHttpQueryHeaders) queryHeaders = winHttpFunction<decltype(&::WinHttpQueryHeaders)>("WinHttpQueryHeaders");
    decltype(&::WinHttpReadData) readData = winHttpFunction<decltype(&::WinHttpReadData)>("WinHttpReadData");
    decltype(&::WinHttpReceiveResponse) receiveResponse = winHttpFunction<decltype(&::WinHttpReceiveResponse)>("WinHttpReceiveResponse");
    decltype(&::WinHttpSendRequest) sendRequest = winHttpFunction<decltype(&::WinHttpSendRequest)>("WinHttpSendRequest");
    decltype(&::WinHttpSetOption) setOption = winHttpFunction<decltype(&::WinHttpSetOption)>("WinHttpSetOption");
    decltype(&::WinHttpSetTimeouts) setTimeouts = winHttpFunction<decltype(&::WinHttpSetTimeouts)>("WinHttpSetTimeouts");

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

// Owns one connection or request handle for the length of a hop, so each return and continue in
// send() closes it. Copying is deleted because two owners would close the same handle twice.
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

// Folds Winsock and WinHTTP codes into the few errors a caller can act on. Certificate and
// handshake failures stay apart from an unreachable server, and a code not listed becomes failed;
// send() passes the raw code along in systemError.
HttpError errorOf(DWORD code)
{
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:
        return HttpError::timedOut;
    case WSAECONNREFUSED:
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return HttpError::unreachable;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
        return HttpError::tls;
    default:
        return HttpError::failed;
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

// Asks twice: first without a buffer to learn the size, then for the text. An absent header gives
// empty text, as does one that needs more than 64 KiB.
std::wstring headerText(HINTERNET request, DWORD query)
{
    DWORD size = 0;
    winHttp().queryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0 || size > 64 * 1024)
        return {};
    // Sizes are in bytes, and the first one counts the terminator while the second does not. For
    // "/cal/" the first call reports 12, so 7 characters are reserved; the second reports 10, and
    // the resize below leaves 5.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!winHttp().queryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    text.resize(size / sizeof(wchar_t));
    return text;
}

} // namespace

// The session is opened with the first request and kept for the next ones.
struct HttpSession::Handles {
    HINTERNET session = nullptr;
    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    ~Handles()
    {
        // A session that sent nothing has a null handle, so destroying it does not load the
        // library through winHttp().
        if (session)
            winHttp().closeHandle(session);
    }
};

HttpSession::HttpSession(Credentials credentials, HttpOptions options)
    : credentials_(std::move(credentials)), options_(options), handles_(std::make_unique<Handles>())
{
}

// Defined here, where Handles is complete, because destroying the unique_ptr to it needs the full
// type.
HttpSession::~HttpSession() = default;

HttpResponse HttpSession::send(const HttpRequest& request)
{
    using Clock = std::chrono::steady_clock;
    // The steady clock keeps the deadline unaffected by changes to the system time. It is compared
    // before each hop and before each read of the body.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options_.totalTimeoutMs);
    HttpResponse response;
    response.url = request.url;
    // Clears what an answer may already have filled in, so a failure halfway through the body does
    // not come back with a status, an ETag or partial data.
    auto failWith = [&](HttpError error, DWORD code = 0) {
        response.error = error;
        response.systemError = code;
        response.status = 0;
        response.body.clear();
        response.etag.clear();
        return response;
    };

    if (!winHttp().complete())
        return failWith(HttpError::failed, ERROR_PROC_NOT_FOUND);
    if (!handles_->session) {
        // The last argument, 0, makes the session synchronous: the calls below return when they
        // are done, and GetLastError tells why one failed.
        handles_->session = winHttp().open(L"Mirovel", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                        WINHTTP_NO_PROXY_BYPASS, 0);
        if (!handles_->session)
            return failWith(HttpError::failed, GetLastError());
    }
    int step = static_cast<int>(options_.stepTimeoutMs);
    winHttp().setTimeouts(handles_->session, step, step, step, step);

    // Stays empty without a user name, and then no Authorization header is sent. User and password
    // are joined as UTF-8 before encoding.
    std::wstring authorization;
    if (!credentials_.user.empty())
        authorization = L"Authorization: Basic " +
                        fromUtf8(base64(toUtf8(credentials_.user) + ":" + toUtf8(credentials_.password)));

    Url url = request.url;
    // A server that turns a request away before reading its body (a
    // redirect, a wrong password) may close the connection while the body is
    // still on its way, and the answer is lost with it. The same request
    // without its body then hears what the server had to say.
    bool withoutBody = false;
    // Keeps the code of the reset that led to the bodiless attempt, so that if this attempt brings
    // nothing useful the caller hears of the original failure.
    DWORD resetCode = 0;
    for (unsigned hop = 0;; ++hop) {
        if (url.host.empty())
            return failWith(HttpError::badUrl);
        // Basic credentials are merely encoded, not encrypted, so plain HTTP is allowed only to
        // this machine.
        if (!url.secure && !isLoopbackHost(url.host))
            return failWith(HttpError::insecure);
        if (Clock::now() >= deadline)
            return failWith(HttpError::timedOut, ERROR_WINHTTP_TIMEOUT);

        InternetHandle connection(winHttp().connect(handles_->session, url.host.c_str(),
                                                 static_cast<INTERNET_PORT>(url.port), 0));
        if (!connection)
            return failWith(errorOf(GetLastError()), GetLastError());
        // Declared after the connection, so the request handle is closed before the connection it
        // belongs to.
        InternetHandle handle(winHttp().openRequest(connection.get(), request.method.c_str(), url.path.c_str(), nullptr,
                                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                 url.secure ? WINHTTP_FLAG_SECURE : 0));
        if (!handle)
            return failWith(errorOf(GetLastError()), GetLastError());
        winHttp().setTimeouts(handle.get(), step, step, step, step);
        DWORD responseTimeout = options_.stepTimeoutMs;
        winHttp().setOption(handle.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof responseTimeout);
        // Redirects are ours to follow, so that each hop is checked like the first.
        DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        winHttp().setOption(handle.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
        // With cookies off, no server state carries over from one request to the next through
        // WinHTTP.
        DWORD noCookies = WINHTTP_DISABLE_COOKIES;
        winHttp().setOption(handle.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noCookies, sizeof noCookies);

        std::wstring headers;
        if (!authorization.empty())
            headers += authorization + L"\r\n";
        for (const auto& [name, value] : request.headers)
            headers += name + L": " + value + L"\r\n";
        // Counted before sending, so failed attempts, redirect hops and bodiless repeats count
        // too.
        ++requestsSent_;
        const std::string_view body = withoutBody ? std::string_view() : std::string_view(request.body);
        if (!winHttp().sendRequest(handle.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                headers.empty() ? 0 : static_cast<DWORD>(-1L),
                                body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()),
                                static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) ||
            !winHttp().receiveResponse(handle.get(), nullptr)) {
            DWORD code = GetLastError();
            // The repeat uses up a hop like a redirect does. As its body is empty, a second reset
            // fails this test and ends the request.
            if (isReset(code) && !body.empty() && hop < options_.maxRedirects) {
                withoutBody = true;
                resetCode = code;
                continue;
            }
            return failWith(errorOf(resetCode ? resetCode : code), resetCode ? resetCode : code);
        }

        DWORD status = 0, size = sizeof status;
        if (!winHttp().queryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
            return failWith(HttpError::failed, GetLastError());
        // Without its body the request was only a question: only a refusal
        // or a redirect answers for the whole request.
        if (withoutBody && status != 401 && status != 403 && !isRedirect(static_cast<int>(status)))
            return failWith(errorOf(resetCode), resetCode);
        // The server has answered, so the next hop carries the body again. A PUT reset at hop 0
        // and redirected at hop 1 is sent in full to the new path at hop 2.
        withoutBody = false;
        resetCode = 0;

        if (isRedirect(static_cast<int>(status))) {
            std::wstring location = headerText(handle.get(), WINHTTP_QUERY_LOCATION);
            std::wstring path;
            if (hop >= options_.maxRedirects || location.empty() || !resolveHref(url, toUtf8(location), path))
                return failWith(HttpError::redirects);
            // Only the path changes: scheme, host and port stay those of the request, so the
            // credentials go to no other server. Method, headers and body are kept as well, for
            // 303 too.
            url.path = path;
            continue;
        }

        // An early way out when the length is announced. Without that header the query fails and
        // the limit is enforced while reading.
        DWORD declared = 0;
        size = sizeof declared;
        if (winHttp().queryHeaders(handle.get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                                WINHTTP_HEADER_NAME_BY_INDEX, &declared, &size, WINHTTP_NO_HEADER_INDEX) &&
            declared > options_.maxResponseBytes)
            return failWith(HttpError::tooLarge);

        // From here on the answer is final; its url is the one that answered, which after a
        // redirect differs from the one asked for.
        response.status = static_cast<int>(status);
        response.url = url;
        response.etag = toUtf8(headerText(handle.get(), WINHTTP_QUERY_ETAG));
        for (;;) {
            DWORD available = 0;
            if (!winHttp().queryDataAvailable(handle.get(), &available)) {
                DWORD code = GetLastError();
                return failWith(errorOf(code), code);
            }
            if (available == 0)
                break;
            if (response.body.size() + available > options_.maxResponseBytes)
                return failWith(HttpError::tooLarge);
            if (Clock::now() >= deadline)
                return failWith(HttpError::timedOut, ERROR_WINHTTP_TIMEOUT);
            size_t start = response.body.size();
            response.body.resize(start + available);
            DWORD read = 0;
            if (!winHttp().readData(handle.get(), response.body.data() + start, available, &read)) {
                DWORD code = GetLastError();
                return failWith(errorOf(code), code);
            }
            // A read may deliver less than was available, so the unused tail is cut off before the
            // next piece is appended.
            response.body.resize(start + read);
        }
        return response;
    }
}

} // namespace dav
