/*
 * Gets the picture for a package key, going to the network only when the cache folder can't
 * answer. fetch_icon_from drives the flow: it decodes the cached file, downloads if that is
 * missing or stale, decodes the answer, stores it and returns it. Cached and downloaded bytes go
 * through the same decode_icon, so one set of size limits covers both. A failure travels up as a
 * short reason text, which fetch_icon drops. The cache files are what carries over from one call
 * to the next.
 */
#include "appicons/download.h"

#include <algorithm>
#include <array>
#include <utility>

#include "appicons/image.h"
#include "appicons/resize.h"
#include "base/applog.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "platform/files.h"
#include "platform/no_follow.h"

namespace kes::appicons {

namespace {

constexpr std::size_t kCacheNameChars = 80;
constexpr std::size_t kReadPiece = 16'384;
// Checked on the decoded picture, before any shrinking.
constexpr std::uint32_t kMinSide = 8;

struct KnownIcon {
    std::string_view key;
    std::string_view url;
};

// Keys are compared exactly, case included. The array size must follow the rows: a spare slot
// would hold an empty key and match an empty one. An address that isn't https would be refused by
// download.
constexpr std::array<KnownIcon, 15> kIconTable = {{
    {"Mozilla.Firefox", "https://www.mozilla.org/media/img/favicons/firefox/browser/favicon-196x196.png"},
    {"Google.Chrome", "https://www.google.com/chrome/static/images/chrome-logo-m100.svg.png"},
    {"Brave.Brave", "https://brave.com/static-assets/images/brave-logo-sans-text.png"},
    {"Discord.Discord", "https://discord.com/assets/favicon.ico"},
    {"Telegram.TelegramDesktop", "https://telegram.org/img/apple-touch-icon.png"},
    {"Zoom.Zoom", "https://zoom.us/favicon.ico"},
    {"Valve.Steam", "https://store.steampowered.com/favicon.ico"},
    {"EpicGames.EpicGamesLauncher", "https://www.epicgames.com/favicon.ico"},
    {"GOG.Galaxy", "https://www.gog.com/favicon.ico"},
    {"VideoLAN.VLC", "https://www.videolan.org/images/favicon.png"},
    {"Spotify.Spotify", "https://open.spotify.com/favicon.ico"},
    {"OBSProject.OBSStudio", "https://obsproject.com/favicon.ico"},
    {"7zip.7zip", "https://www.7-zip.org/favicon.ico"},
    {"TheDocumentFoundation.LibreOffice", "https://www.libreoffice.org/favicon.ico"},
    {"SumatraPDF.SumatraPDF", "https://www.sumatrapdfreader.org/favicon.ico"},
}};

bool is_https(std::string_view url) {
    return base::unicode::starts_with_ascii_lower(url, "https://");
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// An ASCII letter, then letters, digits, "+", "-" or ".", then ":".
bool has_scheme(std::string_view text) {
    if (text.empty() || !is_ascii_letter(text[0])) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') return true;
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// Windows opens a device, not a file, for these names whatever extension follows.
bool is_device_name(std::string_view stem) {
    const std::string lower = base::unicode::ascii_lower(stem);
    if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
           lower[3] <= '9';
}

// True when the length is present, all digits and above the limit, however many digits it has.
bool length_too_large(const std::optional<std::string>& length) {
    // An absent, empty or non-numeric length isn't refused here; read_body still counts the bytes
    // that arrive.
    if (!length || length->empty()) return false;
    if (!std::all_of(length->begin(), length->end(), is_ascii_digit)) return false;
    // Compared as text because a long number could overflow an integer. Leading zeros go first, so
    // "000524289" becomes "524289", as long as the limit "524288" and greater digit by digit. All
    // zeros leave an empty text, which is not too large.
    const std::string_view digits =
        std::string_view(*length).substr(std::min(length->find_first_not_of('0'), length->size()));
    const std::string limit = std::to_string(kMaxIconBytes);
    return digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
}

// Other 3xx answers, such as 304, are left out and end the download as a plain status failure.
bool is_redirect(std::uint32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Result<std::string, std::string> read_body(const IconFetchContext& context, HttpBody& body,
                                           std::chrono::nanoseconds deadline) {
    std::string bytes;
    while (true) {
        // Runs before the end of the body is looked for, so a body one byte over the limit is
        // refused and never returned cut short.
        if (bytes.size() > kMaxIconBytes) return fail(std::string("too large"));
        if (context.clock->monotonic_now() >= deadline) return fail(std::string("timed out"));
        // Asks for at most one byte beyond the limit, enough to prove the body too long. After 32
        // full pieces there are 524,288 bytes and the next read asks for 1. The check above keeps
        // this subtraction from going below 1.
        const std::size_t want = std::min(kReadPiece, kMaxIconBytes + 1 - bytes.size());
        auto piece = body.read(want);
        if (!piece) return fail(piece.error().text);
        if (piece->empty()) return bytes;
        // Cuts a piece longer than was asked for, so the total can't pass the limit by more than
        // one byte.
        bytes.append(piece->substr(0, want));
    }
}

std::string cache_path(const IconFetchContext& context, std::string_view key) {
    return context.folder + "\\" + cache_file_name(key);
}

// Sets age once the file has been read, even if decoding then fails, so age means something only
// beside a returned picture. A damaged file gives none and is treated like a missing one.
std::optional<RgbaIcon> read_cached(const std::string& path, double& age, const IconFetchContext& context) {
    // Read through the handle that was checked: a folder or a link put there is no cached icon.
    const auto cached = platform::read_plain_file(path, kMaxIconBytes + 1);
    if (!cached || cached->size > kMaxIconBytes) return std::nullopt; // too long to ever decode
    age = context.clock->wall_now() - cached->last_write;
    return decode_icon(cached->bytes);
}

Result<void> write_temp(const std::string& temp, std::string_view png) {
    auto file = platform::open_link_itself(temp, platform::OpenFor::Write);
    if (!file) return fail(file.error());
    // A temporary file left from an earlier run may be longer than this picture; without the cut
    // its tail would stay behind the new bytes.
    if (auto cut = file->truncate(); !cut) return cut;
    return file->write_all(png);
}

// Elevated, the data folder and the cache folder are each refused when they are a link and held from
// before the cache folder is made until the move, so nothing is written outside the data folder.
void write_cache(const IconFetchContext& context, const std::string& path, const RgbaIcon& icon) {
    const std::string data_folder = base::paths::split_parent_name(context.folder).parent;
    if (!data_folder.empty() && !platform::create_dir_all(data_folder)) return;
    // Both pins are named locals because they must last until the function returns, past the
    // rename; a temporary would let go at the end of its own statement.
    const auto data_pin = base::applog::hold_folder_not_link(data_folder);
    if (!data_pin || !platform::create_dir_all(context.folder)) return;
    const auto folder_pin = base::applog::hold_folder_not_link(context.folder);
    if (!folder_pin) return;
    const auto png = encode_png(icon);
    if (!png) return;
    // Written beside the target and then renamed over it, so a failed write leaves the earlier
    // cached picture in place.
    const std::string temp = path + ".tmp";
    if (write_temp(temp, *png) && platform::rename_file(temp, path)) return;
    if (platform::exists(temp)) (void)platform::remove_file(temp);
}

} // namespace

std::optional<std::string> icon_url_for(std::string_view key) {
    for (const KnownIcon& known : kIconTable) {
        if (known.key == key) return std::string(known.url);
    }
    return std::nullopt;
}

std::string cache_file_name(std::string_view key) {
    std::string name;
    std::size_t pos = 0;
    // Counts characters, not bytes: decode_utf8 moves pos past a whole character, so an accented
    // letter becomes a single "_".
    for (std::size_t count = 0; count < kCacheNameChars && pos < key.size(); ++count) {
        const char32_t c = base::utf::decode_utf8(key, pos, true);
        // The range check must come before the casts: U+0141 cut down to a char would be 0x41,
        // "A", and would be kept.
        const bool kept =
            c < 0x80 && (is_ascii_letter(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c)) ||
                         c == '-' || c == '.' || c == '_');
        name.push_back(kept ? static_cast<char>(c) : '_');
    }
    // Only the part before the first dot matters, so "con.app" becomes "_con.app.png". "com1" is
    // caught too, while "com10" is not a device name.
    if (is_device_name(name.substr(0, name.find('.')))) name.insert(0, "_");
    return name + ".png";
}

std::optional<RgbaIcon> decode_icon(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxIconBytes) return std::nullopt;
    // The sides are read from the bytes before decoding, so a small file that declares a huge
    // picture is turned away before its pixels are unpacked.
    const auto size = image_size(bytes);
    if (!size || size->width > kMaxDecodeSide || size->height > kMaxDecodeSide) return std::nullopt;
    const auto icon = decode_image(bytes);
    if (!icon || icon->width < kMinSide || icon->height < kMinSide) return std::nullopt;
    const auto fitted = fit_size({icon->width, icon->height});
    if (!fitted) return std::nullopt;
    if (fitted->width == icon->width && fitted->height == icon->height) return icon;
    return resample(*icon, *fitted);
}

// With a current path of "/img/a/icon.png", the location "b.png" leads to "/img/a/b.png" and
// "/b.png" to "/b.png" on the same host. One starting with "//" keeps only the scheme.
std::string next_address(std::string_view current, std::string_view location) {
    if (has_scheme(location)) return std::string(location);
    const std::size_t separator = current.find("://");
    const std::string scheme = separator == std::string_view::npos
                                   ? "https"
                                   : base::unicode::ascii_lower(current.substr(0, separator));
    const std::string_view rest =
        separator == std::string_view::npos ? current : current.substr(separator + 3);
    const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string_view authority = rest.substr(0, authority_end);
    const std::string_view after = rest.substr(authority_end);
    const std::string_view path = after.substr(0, std::min(after.find_first_of("?#"), after.size()));
    // Must be tested before the single slash, which would also match and put the new host's name
    // into the old host's path.
    if (location.starts_with("//")) return scheme + "://" + std::string(location.substr(2));
    if (location.starts_with("/")) return scheme + "://" + std::string(authority) + std::string(location);
    const std::size_t slash = path.rfind('/');
    const std::string directory =
        slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash + 1));
    return scheme + "://" + std::string(authority) + directory + std::string(location);
}

Result<std::string, std::string> download(const IconFetchContext& context, std::string_view url) {
    if (!is_https(url)) return fail(std::string("not https"));
    // One deadline covers all redirects and the body, so a chain of slow hops can't stretch the
    // total.
    const std::chrono::nanoseconds deadline = context.clock->monotonic_now() + kIconBudget;
    std::string address(url);
    for (int redirects = 0;; ++redirects) {
        const std::chrono::nanoseconds now = context.clock->monotonic_now();
        if (now >= deadline) return fail(std::string("timed out"));
        const std::chrono::nanoseconds left = deadline - now;
        auto response =
            context.fetcher->get(address, std::min<std::chrono::nanoseconds>(left, kPhaseLimit), left);
        if (!response) return fail(response.error().text);
        if (is_redirect(response->status)) {
            // Ten redirects are followed; an eleventh fails, so at most eleven requests are made.
            if (redirects == kMaxRedirects) return fail(std::string("too many redirects"));
            const std::string_view location =
                response->location ? base::unicode::trim(*response->location) : std::string_view();
            if (location.empty()) return fail(std::string("redirect without a location"));
            address = next_address(address, location);
            // Checked again at each hop, since a location may name any scheme.
            if (!is_https(address)) return fail(std::string("redirect away from https"));
            continue;
        }
        if (response->status < 200 || response->status > 299)
            return fail("status " + std::to_string(response->status));
        if (length_too_large(response->content_length)) return fail(std::string("too large"));
        // An empty result counts as a successful download here; decode_icon then refuses it.
        if (!response->body) return std::string();
        return read_body(context, *response->body, deadline);
    }
}

std::optional<RgbaIcon> fetch_icon(const IconFetchContext& context, std::string_view key) {
    auto icon = fetch_icon_from(context, key, icon_url_for(key));
    if (!icon) return std::nullopt;
    return std::move(*icon);
}

Result<RgbaIcon, std::string> fetch_icon_from(const IconFetchContext& context, std::string_view key,
                                              const std::optional<std::string>& url) {
    const std::string path = cache_path(context, key);
    double age = 0;
    std::optional<RgbaIcon> cached = read_cached(path, age, context);
    if (cached && age < kCacheFreshSeconds) return std::move(*cached);
    // Moves the cached picture out, so it may run only once; each use is a return.
    const auto or_cached = [&](std::string why) -> Result<RgbaIcon, std::string> {
        if (cached) return std::move(*cached);
        return fail(std::move(why));
    };
    if (!url) return or_cached("no address for the key and no cached icon");
    const auto bytes = download(context, *url);
    if (!bytes) return or_cached("the download failed: " + bytes.error());
    std::optional<RgbaIcon> icon = decode_icon(*bytes);
    if (!icon) return or_cached("the download is no picture of a known format and size");
    // Storing is best effort: write_cache reports nothing, and the picture is returned even if it
    // couldn't be kept.
    write_cache(context, path, *icon);
    return std::move(*icon);
}

} // namespace kes::appicons
