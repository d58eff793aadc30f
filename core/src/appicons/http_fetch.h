#pragma once
// The HTTPS client the icon downloader speaks through: one GET per call, redirects handed back as
// they are, the body read in pieces. The platform gives the real one (libcurl natively, WinHTTP on
// Windows); tests put a scripted one in its place.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kes::appicons {

// A transport failure; timed_out when a time limit ended the request.
struct FetchError {
    std::string text;
    bool timed_out = false;
};

// The body of a response, read in pieces.
class HttpBody {
public:
    virtual ~HttpBody() = default;
    // Up to max bytes; no bytes at the end of the body.
    virtual Result<std::string, FetchError> read(std::size_t max) = 0;
};

struct HttpResponse {
    std::uint32_t status = 0;
    std::optional<std::string> location;
    std::optional<std::string> content_length;
    std::unique_ptr<HttpBody> body;
};

class HttpFetch {
public:
    virtual ~HttpFetch() = default;
    // One GET of exactly this https address; any other scheme fails. The whole request ends within
    // overall, each network step (connecting, sending, waiting, each body read) within phase.
    virtual Result<HttpResponse, FetchError> get(std::string_view url, std::chrono::nanoseconds phase,
                                                 std::chrono::nanoseconds overall) = 0;
};

// The platform's HTTPS client. Certificates and host names are always checked; the proxy comes from
// the environment (https_proxy, no_proxy) as the platform's client reads it. ca_file: a PEM file of the
// only authorities to trust in place of the system's (tests); where the platform can't take one (WinHTTP
// trusts the system store alone), every request fails instead.
std::shared_ptr<HttpFetch> make_http_fetch(std::optional<std::string> ca_file = std::nullopt);

} // namespace kes::appicons
