#pragma once
// The platform's HTTPS client. Certificates and host names are always checked; the proxy comes from
// the environment (https_proxy, no_proxy) as the platform's client reads it.

#include <memory>
#include <optional>
#include <string>

#include "appicons/http_fetch.h"

namespace kes::platform {

// ca_file: a PEM file of the only authorities to trust in place of the system's (tests); where the
// platform can't take one (WinHTTP trusts the system store alone), every request fails instead.
std::shared_ptr<appicons::HttpFetch> make_http_fetch(std::optional<std::string> ca_file = std::nullopt);

} // namespace kes::platform
