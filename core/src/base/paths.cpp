/*
 * Works on Windows paths held as UTF-8 text and finds the program's data folder. Splitting a path
 * into prefix, root and rest is the base for normalising it, finding its parent and comparing it
 * with another. The containment test first makes both paths full and normal, then folds case and
 * separators, and last compares them name by name. Environment and known-folder lookups can be
 * passed in as functions, so a caller can replace the system's answers.
 */
#include "base/paths.h"

#include <algorithm>
#include <array>

#include "base/unicode.h"
#include "base/utf.h"

namespace kes::base::paths {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Changes ASCII letters only; the bytes of a multi-byte UTF-8 character pass through unchanged.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return ascii_upper(c); });
    return out;
}

std::string with_backslashes(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// The first separator at or after from, or npos.
std::size_t find_separator(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (is_separator(text[i])) return i;
    }
    return std::string_view::npos;
}

// Whether the text opens with \\?\UNC\, letters in any case and '/' counting as '\'. Only ASCII
// bytes can match, so a multi-byte character is never split.
bool starts_verbatim_unc(std::string_view text) {
    constexpr std::string_view head = "\\\\?\\unc\\";
    if (text.size() < head.size()) return false;
    for (std::size_t i = 0; i < head.size(); ++i) {
        const char c = is_separator(text[i]) ? '\\' : ascii_lower(text[i]);
        if (c != head[i]) return false;
    }
    return true;
}

// The pieces of text between separator characters, in order, empty pieces included.
std::vector<std::string_view> split(std::string_view text, char separator) {
    // The pieces are views, so text must outlive them. "a--b" cut at '-' gives "a", "" and "b"; an
    // empty text gives one empty piece.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t cut; (cut = text.find(separator, start)) != std::string_view::npos; start = cut + 1) {
        pieces.push_back(text.substr(start, cut - start));
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::optional<unsigned> hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// Hexadecimal digits only: no sign, no "0x", no white space.
std::optional<std::uint32_t> parse_hex(std::string_view digits) {
    // Holds eight digits at most; a ninth would push the first one out. Callers check the length
    // beforehand, as an empty text would give 0.
    std::uint32_t value = 0;
    for (char c : digits) {
        const auto digit = hex_value(c);
        if (!digit) return std::nullopt;
        value = (value << 4) | *digit;
    }
    return value;
}

bool is_bare_drive(std::string_view text) {
    return text.size() == 2 && static_cast<unsigned char>(text[0]) < 0x80 && text[1] == ':';
}

} // namespace

std::string data_dir(std::optional<std::string_view> local_app_data,
                     std::optional<std::string_view> user_profile) {
    // A variable that is set but empty counts as missing. With neither usable, the data folder
    // lies under the current folder.
    std::string base = ".";
    if (local_app_data && !local_app_data->empty()) {
        base = *local_app_data;
    } else if (user_profile && !user_profile->empty()) {
        base = *user_profile;
    }
    return join(base, kDataFolderName);
}

std::string process_data_dir(bool elevated) {
    return process_data_dir(elevated, env_var, known_folder_text);
}

std::string process_data_dir(bool elevated, const EnvVar& env, const KnownFolderText& known_folder) {
    // Whoever starts a process can choose its environment, so an elevated one asks the system
    // first and turns to the variables only when that gives an empty text.
    if (elevated) {
        if (const std::string local = known_folder(kLocalAppDataFolderId); !local.empty())
            return join(local, kDataFolderName);
    }
    const auto local = env("LOCALAPPDATA");
    const auto profile = env("USERPROFILE");
    // The views point into local and profile, which live until the call has returned its own
    // string.
    return data_dir(local ? std::optional<std::string_view>(*local) : std::nullopt,
                    profile ? std::optional<std::string_view>(*profile) : std::nullopt);
}

std::string join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // No separator goes after a bare drive: "C:" and "x" give "C:x", which is relative to that
    // drive's current folder, while "C:\" and "x" give "C:\x". An empty folder gives the name
    // alone.
    if (!path.empty() && !is_separator(path.back()) && !is_bare_drive(path)) path += '\\';
    return path + std::string(name);
}

std::optional<platform::Guid> parse_known_folder_id(std::string_view id) {
    // Braces around the id are optional.
    while (!id.empty() && id.front() == '{')
        id.remove_prefix(1);
    while (!id.empty() && id.back() == '}')
        id.remove_suffix(1);
    const std::vector<std::string_view> groups = split(id, '-');
    constexpr std::array<std::size_t, 5> lengths{8, 4, 4, 4, 12};
    // Checking the group lengths before parsing keeps parse_hex within 32 bits and means the casts
    // to 16 bits below lose nothing, as four digits fill exactly 16.
    if (groups.size() != lengths.size()) return std::nullopt;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (groups[i].size() != lengths[i]) return std::nullopt;
    }
    const auto data1 = parse_hex(groups[0]);
    const auto data2 = parse_hex(groups[1]);
    const auto data3 = parse_hex(groups[2]);
    if (!data1 || !data2 || !data3) return std::nullopt;
    platform::Guid guid;
    guid.data1 = *data1;
    guid.data2 = static_cast<std::uint16_t>(*data2);
    guid.data3 = static_cast<std::uint16_t>(*data3);
    // The last two groups together are 16 digits, read as eight bytes in written order:
    // "C000-000000000046" gives C0, six zero bytes and 46.
    const std::string last = std::string(groups[3]) + std::string(groups[4]);
    for (std::size_t i = 0; i < 8; ++i) {
        const auto byte = parse_hex(std::string_view(last).substr(2 * i, 2));
        if (!byte) return std::nullopt;
        guid.data4[i] = static_cast<std::uint8_t>(*byte);
    }
    return guid;
}

std::optional<std::string> known_folder(std::string_view id) {
    const auto guid = parse_known_folder_id(id);
    if (!guid) return std::nullopt;
    return platform::known_folder(*guid);
}

std::string windows_dir() {
    return platform::windows_dir().value_or("C:\\Windows");
}

bool is_absolute(std::string_view path) {
    // A single leading separator is not enough, because "\x" still depends on the current drive.
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) return true;
    // The second and third characters, after a first one of any length ("é:\x").
    std::size_t after_first = 0;
    if (!path.empty()) base::utf::decode_utf8(path, after_first, true);
    // For "é:\x" the decoding moves after_first to 2, since é takes two bytes, so the colon is
    // looked for at byte 2 and the separator at byte 3.
    return path.size() >= after_first + 2 && path[after_first] == ':' && is_separator(path[after_first + 1]);
}

std::string resolve_for_check(std::string_view path) {
    // An empty path is not resolved against the current folder; it normalises to ".".
    if (is_absolute(path) || path.empty()) return normalize_lexically(path);
    if (const auto full = platform::full_path(path)) return normalize_lexically(base::utf::to_lossy(*full));
    // Without a full path from the system, the relative form is the best there is to compare.
    return normalize_lexically(path);
}

// The letter case is lost here, so the result serves for comparing paths, not for showing them.
std::string compare_key(std::string_view path) {
    return base::unicode::to_lower(with_backslashes(path));
}

bool is_inside(std::string_view path, std::string_view base) {
    // Comparing whole names rather than text keeps "C:\Data2" from counting as inside "C:\Data". A
    // folder counts as inside itself, and ".." is already worked out by resolve_for_check.
    const ComponentList inner = component_list(compare_key(resolve_for_check(path)));
    const ComponentList outer = component_list(compare_key(resolve_for_check(base)));
    // The size test must come before std::equal, which reads as many names from inner as outer
    // has.
    return inner.prefix == outer.prefix && inner.root == outer.root &&
           outer.components.size() <= inner.components.size() &&
           std::equal(outer.components.begin(), outer.components.end(), inner.components.begin());
}

// The three parts joined give the path back unchanged. "\\server\share\x" splits into
// "\\server\share", "\" and "x".
PathParts components(std::string_view path) {
    const auto cut = [&](std::size_t prefix_end, std::size_t root_end) {
        return PathParts{std::string(path.substr(0, prefix_end)),
                         std::string(path.substr(prefix_end, root_end - prefix_end)),
                         std::string(path.substr(root_end))};
    };
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        // Skips the eight characters of "\\?\UNC\" so that server and share both land in the
        // prefix. Any other verbatim path starts at 2, which makes "\\?\C:\x" split after
        // "\\?\C:".
        const std::size_t server = starts_verbatim_unc(path) ? 8 : 2;
        const std::size_t first = find_separator(path, server);
        const std::size_t second = first == std::string_view::npos ? first : find_separator(path, first + 1);
        // With nothing after the share, the whole text is the prefix and the root is empty.
        if (second == std::string_view::npos) return cut(path.size(), path.size());
        return cut(second, second + 1);
    }
    if (!path.empty() && is_separator(path[0])) return cut(0, 1);
    if (path.size() >= 2 && static_cast<unsigned char>(path[0]) < 0x80 && path[1] == ':') {
        // The root tells "C:\x" from "C:x": the second has an empty root and is relative to the
        // drive's current folder.
        return cut(2, path.size() >= 3 && is_separator(path[2]) ? 3 : 2);
    }
    return cut(0, 0);
}

ComponentList component_list(std::string_view path) {
    PathParts parts = components(path);
    ComponentList list{std::move(parts.prefix), std::move(parts.root), {}};
    // Only backslashes separate here, so a path with '/' has to be converted first, as compare_key
    // does. Any ".." is kept as a name.
    for (std::string_view piece : split(parts.rest, '\\')) {
        if (!piece.empty() && piece != ".") list.components.emplace_back(piece);
    }
    return list;
}

// Works on the text alone and looks up no file, so ".." after a link removes the link's name
// instead of going to the parent of its target. The stack holds views into parts, which must stay
// unchanged until the result is built.
std::string normalize_lexically(std::string_view path) {
    const PathParts parts = components(with_backslashes(path));
    std::vector<std::string_view> stack;
    for (std::string_view piece : split(parts.rest, '\\')) {
        if (piece.empty() || piece == ".") continue;
        // A ".." removes the name before it. With no name left it is kept in a relative path, so
        // "..\..\a" stays as it is, but dropped under a root, so "C:\..\a" becomes "C:\a".
        if (piece != "..") {
            stack.push_back(piece);
        } else if (!stack.empty() && stack.back() != "..") {
            stack.pop_back();
        } else if (!stack.empty() || parts.root.empty()) {
            stack.push_back(piece);
        }
    }
    std::string out = parts.prefix + parts.root;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (i > 0) out += '\\';
        out += stack[i];
    }
    // A relative path that cancels out, such as "a\..", becomes "." and not an empty text.
    return out.empty() ? "." : out;
}

ParentName split_parent_name(std::string_view path) {
    const PathParts parts = components(path);
    const std::string_view rest = parts.rest;
    const auto last = std::find_if(rest.rbegin(), rest.rend(), is_separator);
    // With no separator in the rest, the parent is the prefix and root: "C:\a" gives "C:\" and
    // "a", and a lone "a" gives an empty parent.
    if (last == rest.rend()) return {parts.prefix + parts.root, parts.rest};
    // Steps back over a run of separators so that none is left at the parent's end. For a rest of
    // "a\\b", parent_end is 1 and name_start is 3, giving "a" and "b". A path that ends in a
    // separator has an empty name.
    const auto kept = std::find_if_not(last, rest.rend(), is_separator);
    const auto parent_end = static_cast<std::size_t>(rest.rend() - kept);
    const auto name_start = static_cast<std::size_t>(rest.rend() - last);
    return {parts.prefix + parts.root + std::string(rest.substr(0, parent_end)),
            std::string(rest.substr(name_start))};
}

std::optional<std::string> env_var(std::string_view name) {
    return platform::env_var(name);
}

std::string known_folder_text(std::string_view id) {
    // A malformed id and a failed lookup both end as an empty text, which process_data_dir takes
    // as no answer.
    return base::utf::to_lossy(known_folder(id).value_or(""));
}

bool is_dir(std::string_view path) {
    return platform::is_dir(path);
}

Result<std::vector<std::string>> list_dir(std::string_view folder) {
    return platform::list_dir(folder);
}

EnvVar env_with_overrides(std::string_view temp, std::string_view profile, EnvVar inner) {
    // The lambda owns copies of both texts, so it can outlive the arguments.
    return [temp = std::string(temp), profile = std::string(profile),
            inner = std::move(inner)](std::string_view name) -> std::optional<std::string> {
        // Windows ignores case in variable names, so "Temp" must find the override too.
        const std::string key = ascii_upper(name);
        if (key == "TEMP") return temp;
        if (key == "USERPROFILE") return profile;
        // Reported as unset, because a lookup that prefers TMP, as the Windows one does, would
        // otherwise take the inherited value over the given TEMP.
        if (key == "TMP") return std::nullopt;
        return inner(name);
    };
}

} // namespace kes::base::paths
