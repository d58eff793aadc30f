#include "cleanup/patterns.h"

#include "base/paths.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "platform/folders.h"

namespace kes::cleanup {

namespace paths = base::paths;

namespace {

bool has_prefix(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Greedy matching with one step of back-tracking per "*", over code points.
bool match_points(const std::u32string& pattern, const std::u32string& name) {
    std::size_t p = 0, n = 0, star = std::u32string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != std::u32string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

std::string base_of(const paths::ComponentList& list) {
    return list.prefix + list.root;
}

} // namespace

bool single_component(std::string_view name) {
    return name.find_first_of("\\/") == std::string_view::npos;
}

bool name_matches(std::string_view pattern, std::string_view name) {
    return match_points(base::utf::to_utf32(base::unicode::to_lower(pattern), true),
                        base::utf::to_utf32(base::unicode::to_lower(name), true));
}

std::vector<std::string> expand_pattern(std::string_view pattern) {
    std::string text(pattern);
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    const paths::ComponentList list = paths::component_list(text);
    std::vector<std::string> candidates{base_of(list)};
    for (std::size_t i = 0; i < list.components.size(); ++i) {
        const std::string& component = list.components[i];
        if (component.find('*') == std::string::npos) {
            for (std::string& candidate : candidates)
                candidate = paths::join(candidate, component);
            continue;
        }
        const bool last = i + 1 == list.components.size();
        std::vector<std::string> next;
        for (const std::string& candidate : candidates) {
            const auto names = platform::list_dir(candidate);
            if (!names) continue;
            for (const std::string& name : *names) {
                if (name.empty() || name.front() == '.' || !single_component(name) ||
                    !name_matches(component, name))
                    continue;
                std::string joined = paths::join(candidate, name);
                if (last || is_folder_following(joined)) next.push_back(std::move(joined));
            }
        }
        candidates = std::move(next);
    }
    std::vector<std::string> existing;
    for (std::string& candidate : candidates) {
        if (!candidate.empty() && platform::item_metadata(candidate, false))
            existing.push_back(std::move(candidate));
    }
    return existing;
}

std::string absolute_path(std::string_view path) {
    if (path.empty()) return std::string(path);
    return platform::full_path(path).value_or(std::string(path));
}

std::string extended_path(std::string_view path) {
    const std::string full = absolute_path(path);
    if (has_prefix(full, "\\\\?\\")) return full;
    if (has_prefix(full, "\\\\")) return "\\\\?\\UNC\\" + full.substr(2);
    return "\\\\?\\" + full;
}

Result<OpenItem> open_no_follow(std::string_view path, bool delete_access) {
    return platform::open_no_follow(path, delete_access);
}

std::string long_path(std::string_view path) {
    const std::string extended = extended_path(path);
    return platform::long_path_name(extended).value_or(extended);
}

bool same_path_text(std::string_view a, std::string_view b) {
    return platform::same_path_text(a, b);
}

std::string program_path_key(std::string_view path) {
    std::string text = long_path(path);
    if (has_prefix(text, "\\\\?\\UNC\\")) {
        text = "\\\\" + text.substr(8);
    } else if (has_prefix(text, "\\\\?\\")) {
        text = text.substr(4);
    }
    return paths::compare_key(paths::resolve_for_check(text));
}

bool is_folder_following(std::string_view path) {
    const auto meta = platform::item_metadata(path, true);
    return meta && meta->directory && !(meta->reparse_point && meta->name_surrogate);
}

std::optional<OpenItem> open_same_place_folder(std::string_view path) {
    auto item = open_no_follow(extended_path(path), false);
    if (!item) return std::nullopt;
    const std::uint32_t attributes = item->facts.attributes;
    if ((attributes & platform::kAttributeDirectory) == 0 ||
        (attributes & platform::kAttributeReparsePoint) != 0)
        return std::nullopt;
    if (!same_path_text(item->facts.final_path, long_path(path))) return std::nullopt;
    return std::move(*item);
}

} // namespace kes::cleanup
