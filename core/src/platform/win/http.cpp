#include "appicons/http_fetch.h"

#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <type_traits>

#include "base/utf.h"
#include "platform/win/win_text.h"

namespace kes::appicons {

namespace {

using appicons::FetchError;
using Clock = std::chrono::steady_clock;

struct InternetCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using OwnedInternet = std::unique_ptr<std::remove_pointer_t<HINTERNET>, InternetCloser>;

FetchError last_fetch_error(std::string_view step) {
    const DWORD code = GetLastError();
    return FetchError{std::string(step) + " failed (" + std::to_string(code) + ")",
                      code == ERROR_WINHTTP_TIMEOUT};
}

bool is_https(std::string_view url) {
    if (url.size() < 8) return false;
    std::string scheme(url.substr(0, 8));
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return scheme == "https://";
}

std::optional<std::wstring> env_wide(const wchar_t* name) {
    const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring value(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(name, value.data(), length);
    if (written == 0 || written >= length) return std::nullopt;
    value.resize(written);
    return value;
}

// The proxy that https_proxy names ("http://host:port" or "host:port"), bypassed for no_proxy's
// names; none leaves WinHTTP's own configuration in charge.
struct NamedProxy {
    std::wstring server;
    std::wstring bypass;
};

std::optional<NamedProxy> proxy_from_environment() {
    auto server = env_wide(L"https_proxy");
    if (!server || server->empty()) return std::nullopt;
    if (const std::size_t scheme = server->find(L"://"); scheme != std::wstring::npos)
        server->erase(0, scheme + 3);
    while (!server->empty() && server->back() == L'/')
        server->pop_back();
    std::wstring bypass = env_wide(L"no_proxy").value_or(L"");
    std::replace(bypass.begin(), bypass.end(), L',', L';');
    return NamedProxy{*server, bypass};
}

DWORD millis(std::chrono::nanoseconds duration) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    return static_cast<DWORD>(std::clamp<std::int64_t>(ms, 1, 0x7FFFFFFF));
}

// One request's handles (closed request first) and its time limits.
struct Request {
    OwnedInternet session;
    OwnedInternet connection;
    OwnedInternet request;
    std::chrono::nanoseconds phase{};
    Clock::time_point deadline{};

    // Limits the next network step to the phase limit and what is left of the whole request.
    Result<void, FetchError> limit_step() {
        const auto left = deadline - Clock::now();
        if (left <= std::chrono::nanoseconds::zero()) return fail(FetchError{"timed out", true});
        const DWORD step = millis(std::min<std::chrono::nanoseconds>(phase, left));
        if (!WinHttpSetTimeouts(request.get(), static_cast<int>(step), static_cast<int>(step),
                                static_cast<int>(step), static_cast<int>(step)))
            return fail(last_fetch_error("WinHttpSetTimeouts"));
        return {};
    }
};

class RequestBody : public appicons::HttpBody {
public:
    explicit RequestBody(std::unique_ptr<Request> request) : request_(std::move(request)) {}

    Result<std::string, FetchError> read(std::size_t max) override {
        if (auto limited = request_->limit_step(); !limited) return fail(limited.error());
        std::string piece(std::min<std::size_t>(max, 0x7FFFFFFF), '\0');
        DWORD got = 0;
        if (!WinHttpReadData(request_->request.get(), piece.data(), static_cast<DWORD>(piece.size()), &got))
            return fail(last_fetch_error("WinHttpReadData"));
        piece.resize(got);
        return piece;
    }

private:
    std::unique_ptr<Request> request_;
};

std::optional<std::string> query_text(HINTERNET request, DWORD which) {
    DWORD bytes = 0;
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return std::nullopt;
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &bytes,
                             WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    value.resize(bytes / sizeof(wchar_t));
    return base::utf::from_utf16_lossy(
        std::u16string_view(reinterpret_cast<const char16_t*>(value.data()), value.size()));
}

class WinHttpFetch : public appicons::HttpFetch {
public:
    explicit WinHttpFetch(bool refuse_all) : refuse_all_(refuse_all) {}

    Result<appicons::HttpResponse, FetchError> get(std::string_view url, std::chrono::nanoseconds phase,
                                                   std::chrono::nanoseconds overall) override {
        if (refuse_all_) return fail(FetchError{"no authority file can be given to WinHTTP", false});
        if (!is_https(url)) return fail(FetchError{"not an https address", false});
        std::wstring wide_url = platform::win::wide(url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(wide_url.c_str(), static_cast<DWORD>(wide_url.size()), 0, &parts) ||
            parts.nScheme != INTERNET_SCHEME_HTTPS)
            return fail(FetchError{"not an https address", false});
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty()) path = L"/";

        auto request = std::make_unique<Request>();
        request->phase = phase;
        request->deadline = Clock::now() + overall;
        const auto proxy = proxy_from_environment();
        request->session.reset(WinHttpOpen(
            L"Kestrune", proxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
            proxy ? proxy->server.c_str() : WINHTTP_NO_PROXY_NAME,
            proxy && !proxy->bypass.empty() ? proxy->bypass.c_str() : WINHTTP_NO_PROXY_BYPASS, 0));
        if (!request->session) return fail(last_fetch_error("WinHttpOpen"));
        request->connection.reset(WinHttpConnect(request->session.get(), host.c_str(), parts.nPort, 0));
        if (!request->connection) return fail(last_fetch_error("WinHttpConnect"));
        request->request.reset(WinHttpOpenRequest(request->connection.get(), L"GET", path.c_str(), nullptr,
                                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                  WINHTTP_FLAG_SECURE));
        if (!request->request) return fail(last_fetch_error("WinHttpOpenRequest"));
        DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        if (!WinHttpSetOption(request->request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never))
            return fail(last_fetch_error("WinHttpSetOption"));

        if (auto limited = request->limit_step(); !limited) return fail(limited.error());
        if (!WinHttpSendRequest(request->request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
            return fail(last_fetch_error("WinHttpSendRequest"));
        if (auto limited = request->limit_step(); !limited) return fail(limited.error());
        if (!WinHttpReceiveResponse(request->request.get(), nullptr))
            return fail(last_fetch_error("WinHttpReceiveResponse"));

        DWORD status = 0;
        DWORD size = sizeof status;
        if (!WinHttpQueryHeaders(request->request.get(),
                                 WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
            return fail(last_fetch_error("WinHttpQueryHeaders"));
        appicons::HttpResponse response;
        response.status = status;
        response.location = query_text(request->request.get(), WINHTTP_QUERY_LOCATION);
        response.content_length = query_text(request->request.get(), WINHTTP_QUERY_CONTENT_LENGTH);
        response.body = std::make_unique<RequestBody>(std::move(request));
        return response;
    }

private:
    bool refuse_all_;
};

} // namespace

std::shared_ptr<appicons::HttpFetch> make_http_fetch(std::optional<std::string> ca_file) {
    return std::make_shared<WinHttpFetch>(ca_file.has_value());
}

} // namespace kes::appicons
