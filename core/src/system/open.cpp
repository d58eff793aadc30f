#include "system/open.h"

#include <array>

#include "base/logging.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "base/utf.h"

namespace kes::system::open {

namespace {

constexpr std::string_view kTarget = "kes_core::system::open";
constexpr std::size_t kLogLimit = 200;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A double quote would end Explorer's argument early; control characters have no place in a link.
bool has_unsafe_character(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = base::utf::decode_utf8(text, pos, true);
        if (c == '"' || is_control(c)) return true;
    }
    return false;
}

bool is_allowed_link(std::string_view target) {
    const std::string lower = base::unicode::to_lower(target);
    for (std::string_view scheme : {"https://", "http://"}) {
        if (lower.starts_with(scheme) && lower.size() > scheme.size()) return true;
    }
    constexpr std::array<std::string_view, 3> kBare = {"ms-settings:", "ms-windows-store:", "mailto:"};
    for (std::string_view scheme : kBare) {
        if (lower.starts_with(scheme)) return true;
    }
    return false;
}

bool is_drive_folder(std::string_view target) {
    // Network and device paths begin with a separator and never count, even when reachable. Explorer
    // splits its argument at commas into switches ("/select,…"), and a path can't be encoded.
    if (target.empty() || is_separator(target[0]) || target.find(',') != std::string_view::npos) return false;
    const base::paths::PathParts parts = base::paths::components(target);
    return parts.prefix.size() == 2 && !parts.root.empty() && base::paths::is_dir(target);
}

bool is_allowed(std::string_view target) {
    if (has_unsafe_character(target)) return false;
    return is_allowed_link(target) || is_drive_folder(target);
}

// Explorer splits its argument at commas into switches; in a link a comma means the same written
// "%2C".
std::string explorer_argument(std::string_view target) {
    if (!is_allowed_link(target)) return std::string(target);
    std::string argument;
    for (char c : target)
        argument += c == ',' ? std::string("%2C") : std::string(1, c);
    return argument;
}

} // namespace

std::string log_excerpt(std::string_view text, std::size_t limit) {
    std::size_t pos = 0;
    for (std::size_t count = 0; count < limit && pos < text.size(); ++count)
        base::utf::decode_utf8(text, pos, true);
    return std::string(text.substr(0, pos));
}

void open_target(const proc::StartFn& start, std::string_view target) {
    const std::string_view trimmed = base::unicode::trim(target);
    const std::string excerpt = log_excerpt(trimmed, kLogLimit);
    if (!is_allowed(trimmed)) {
        base::logging::warn(kTarget, "Refused to open {}", excerpt);
        return;
    }
    proc::Cmd cmd(base::paths::join(base::paths::windows_dir(), "explorer.exe"));
    cmd.arg(explorer_argument(trimmed));
    const auto started = proc::launch_detached(start, cmd);
    if (!started) {
        base::logging::warn(kTarget, "Couldn't open {}: {}", excerpt, started.error().text);
        return;
    }
    base::logging::info(kTarget, "Opened {}", excerpt);
}

} // namespace kes::system::open
