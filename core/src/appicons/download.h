#pragma once
// The icons of the popular-apps list: fetched from their makers' own sites over HTTPS, brought to at
// most 96 x 96 pixels and kept as PNG files in the cache folder, one per package id. A fresh cache
// file (under 30 days) is used without network; a stale one stands in when the download fails.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "appicons/http_fetch.h"
#include "appicons/rgba_icon.h"
#include "base/services.h"

namespace kes::appicons {

inline constexpr std::size_t kMaxIconBytes = 524'288;
inline constexpr double kCacheFreshSeconds = 2'592'000; // 30 days
inline constexpr int kMaxRedirects = 10;
inline constexpr std::chrono::seconds kIconBudget{8};
inline constexpr std::chrono::seconds kPhaseLimit{6};

struct IconFetchContext {
    std::string folder; // the data folder's "icons"
    std::shared_ptr<Clock> clock;
    std::shared_ptr<HttpFetch> fetcher;
};

std::optional<RgbaIcon> fetch_icon(const IconFetchContext& context, std::string_view key);
// The same with the address given (none: only the cache), or the reason there is no icon.
Result<RgbaIcon, std::string> fetch_icon_from(const IconFetchContext& context, std::string_view key,
                                              const std::optional<std::string>& url);
// The built-in address of the key's icon on its maker's site; none for a key not in the table.
std::optional<std::string> icon_url_for(std::string_view key);
// The key's first 80 characters, each one outside ASCII letters, digits, "-", "." and "_" written as
// "_", then ".png". The name can't hold a path separator or be "." or "..".
std::string cache_file_name(std::string_view key);
// The picture normalised for the cache (RGBA, at most 96 a side); none for anything but 1 to
// 524,288 bytes of PNG, ICO, BMP, WebP, GIF or JPEG whose sides are 8 to 1,024 pixels.
std::optional<RgbaIcon> decode_icon(std::string_view bytes);
// The address a redirect's (trimmed) location leads to from the current address.
std::string next_address(std::string_view current, std::string_view location);
// The body of the icon at the address, redirects followed; the reason when there is none.
Result<std::string, std::string> download(const IconFetchContext& context, std::string_view url);

} // namespace kes::appicons
