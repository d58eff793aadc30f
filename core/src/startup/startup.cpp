#include "startup.h"

#include <algorithm>

#include "base/logging.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "platform/files.h"
#include "reg/codec.h"
#include "startup/own_entry.h"
#include "winget/runner.h"

namespace kes::startup {

namespace {

using reg::Hive;
using reg::RegView;

constexpr std::string_view kTarget = "kes_core::startup";
constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view kRun32Key = "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view kUserStartupId = "B97D20BB-F46A-4C97-BA10-5E3608430854";
constexpr std::string_view kCommonStartupId = "82A5EA35-D9CD-47C5-9629-E15D2F714E6E";

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string_view trim_quotes(std::string_view text) {
    while (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    return text;
}

std::string lookup_or(const EnvLookup& env, std::string_view name, std::string_view as_written) {
    const auto value = env_value(name, env);
    return value ? *value : std::string(as_written);
}

// Windows takes at most MAX_PATH - 1 characters (UTF-16 units) for the program of a command line,
// so a longer run of words names no program worth a status query.
constexpr std::size_t kMaxProgramPath = 259;

struct Prefix {
    std::size_t end;   // bytes: the words before the space at end, or the whole text
    std::size_t units; // its length in UTF-16 units
};

// The runs of words from the start of text that can be a program path, longest first.
std::vector<Prefix> program_prefixes(std::string_view text) {
    std::vector<Prefix> prefixes;
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = base::utf::decode_utf8(text, pos, true);
        if (c == U' ') prefixes.push_back({start, units});
        units += c >= 0x10000 ? 2 : 1;
        if (units > kMaxProgramPath) break;
    }
    if (units <= kMaxProgramPath) prefixes.push_back({text.size(), units});
    std::reverse(prefixes.begin(), prefixes.end());
    return prefixes;
}

// The last path component, a leading drive prefix ignored.
std::string_view file_name(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// What rundll32.exe is asked to load: the library before the first comma, when it exists.
std::optional<std::string> rundll32_library(std::string_view arguments, const EnvLookup& env) {
    std::string_view library = trim_quotes(base::unicode::trim(arguments));
    library = library.substr(0, library.find(','));
    library = trim_quotes(base::unicode::trim(library));
    std::string expanded = expand_vars(library, env);
    if (!is_regular_file(expanded)) return std::nullopt;
    return expanded;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    return base::unicode::to_lower(text).ends_with(suffix);
}

std::string_view stem_of(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

void list_key(reg::Registry& registry, const StartupSource& source, const EnvLookup& env,
              const std::optional<std::string>& own_exe, std::vector<StartupEntry>& out) {
    const auto values =
        registry.list_values(static_cast<Hive>(source.scope), source.location, RegView::Bits64);
    if (!values) {
        // A missing key just has nothing to start.
        if (values.error().kind != IoErrorKind::NotFound) {
            base::logging::warn(kTarget, "Couldn't list the programs of {}\\{}: {}",
                                source.scope == 0 ? "HKCU" : "HKLM", source.location, values.error().text);
        }
        return;
    }
    for (const reg::NamedValue& value : *values) {
        if (value.name.empty()) continue;
        if (value.value.type != reg::kRegSz && value.value.type != reg::kRegExpandSz) continue;
        const base::pyjson::JsonValue decoded = reg::codec::decode(value.value);
        const base::pyjson::JsonStr* text = decoded.as_str();
        if (!text || text->units()) continue;
        if (base::unicode::trim(text->text()).empty()) continue;
        if (own_entry::is_own_autostart_entry(value.name, source.scope, source.approved_name, text->text(),
                                              own_exe))
            continue;
        // The name stands as it came, a NUL or unpaired surrogate in it too, for its display name as well:
        // marks are made where it is shown.
        out.push_back(
            entry(registry, source, value.name, text->text(), find_program(text->text(), env), value.name));
    }
}

std::string folder_file(const StartupSource& source, std::string_view name) {
    std::string_view folder = source.location;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.remove_suffix(1);
    return std::string(folder) + "\\" + std::string(name);
}

void list_folder(reg::Registry& registry, const StartupSource& source, std::vector<StartupEntry>& out) {
    const auto names = folder_file_names(source.location);
    if (!names) return;
    for (const std::string& name : *names) {
        const std::string full = folder_file(source, name);
        if (base::unicode::to_lower(name) == "desktop.ini" || !is_regular_file(full)) continue;
        std::string command = full;
        if (ends_with_ignoring_case(name, ".lnk")) {
            std::string target = resolve_shortcut(full);
            if (!target.empty()) command = std::move(target);
        }
        const std::string_view stem = stem_of(name);
        std::string program = command;
        out.push_back(entry(registry, source, name, std::move(command), std::move(program), stem));
    }
}

} // namespace

std::vector<StartupSource> sources() {
    return sources_from(known_folder_path(kUserStartupId), known_folder_path(kCommonStartupId));
}

std::vector<StartupSource> sources_from(const std::optional<std::string>& user_startup,
                                        const std::optional<std::string>& common_startup,
                                        const EnvLookup& env) {
    std::string user = user_startup.value_or("");
    if (user.empty())
        user = env_value("APPDATA", env).value_or("") + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    std::string common = common_startup.value_or("");
    if (common.empty()) {
        common = env_value("PROGRAMDATA", env).value_or("C:\\ProgramData") +
                 "\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp";
    }
    return {
        {std::string(kRunKey), "Run", 0},
        {std::string(kRunKey), "Run", 1},
        {std::string(kRun32Key), "Run32", 1},
        {std::move(user), std::string(kFolderApproval), 0},
        {std::move(common), std::string(kFolderApproval), 1},
    };
}

std::vector<StartupEntry> list_entries(reg::Registry& registry, const std::vector<StartupSource>& sources,
                                       const EnvLookup& env, const std::optional<std::string>& own_exe) {
    std::vector<StartupEntry> entries;
    for (const StartupSource& source : sources) {
        if (source.is_folder()) {
            list_folder(registry, source, entries);
        } else {
            list_key(registry, source, env, own_exe, entries);
        }
    }
    if (entries.size() < 2) return entries;
    std::vector<std::pair<std::string, std::size_t>> keys;
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(fold_for_sort(entries[i].display_name), i);
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (entries[a].enabled != entries[b].enabled) return entries[a].enabled;
        return keys[a].first < keys[b].first;
    });
    std::vector<StartupEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(entries[i]));
    return sorted;
}

Result<bool> is_present(reg::Registry& registry, const StartupEntry& entry) {
    for (const StartupSource& source : sources()) {
        if (source.approved_name != entry.approved_name || source.scope != entry.scope) continue;
        if (source.is_folder()) return is_regular_file(folder_file(source, entry.name));
        const auto value = registry.read_value(static_cast<Hive>(source.scope), source.location, entry.name,
                                               RegView::Bits64);
        if (!value) return fail(value.error());
        return value->has_value();
    }
    return false;
}

std::optional<base::pyjson::JsonValue> read_approved(reg::Registry& registry, Hive hive,
                                                     std::string_view path, std::string_view name) {
    const auto value = registry.read_value(hive, path, name, RegView::Bits64);
    if (!value || !*value) return std::nullopt;
    return reg::codec::decode(**value);
}

bool approved_enabled(const std::optional<base::pyjson::JsonValue>& value) {
    const base::pyjson::JsonObject* object = value ? value->as_object() : nullptr;
    const base::pyjson::JsonValue* hex = object ? object->find("hex") : nullptr;
    const base::pyjson::JsonStr* text = hex ? hex->as_str() : nullptr;
    if (!text || text->units()) return true;
    const auto bytes = reg::codec::bytes_fromhex(text->text());
    return !bytes || bytes->empty() || ((*bytes)[0] & 1) == 0;
}

StartupEntry entry(reg::Registry& registry, const StartupSource& source, std::string name,
                   std::string command, std::string program, std::string_view fallback_name) {
    const VersionStrings strings = version_strings(program);
    StartupEntry out;
    out.program_found = !program.empty() && platform::exists(program);
    out.display_name = strings.description.empty() ? std::string(fallback_name) : strings.description;
    out.publisher = strings.company;
    out.approved_key = std::string(kApprovedKey);
    out.scope = source.scope;
    out.approved_name = source.approved_name;
    const std::string approval_path = out.approved_key + "\\" + out.approved_name;
    out.enabled =
        approved_enabled(read_approved(registry, static_cast<Hive>(source.scope), approval_path, name));
    out.name = std::move(name);
    out.command = std::move(command);
    out.program = std::move(program);
    return out;
}

std::string find_program(std::string_view stored, const EnvLookup& env) {
    const std::string text = expand_vars(base::unicode::trim(stored), env);
    if (text.empty()) return {};
    std::string program;
    std::string arguments;
    if (text.front() == '"') {
        const std::size_t close = text.find('"', 1);
        program = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos) arguments = text.substr(close + 1);
    } else {
        const std::size_t first_space = text.find(' ');
        program = text.substr(0, first_space);
        if (first_space != std::string::npos) arguments = text.substr(first_space + 1);
        for (const Prefix& prefix : program_prefixes(text)) {
            const std::string candidate = text.substr(0, prefix.end);
            const bool plain = is_regular_file(candidate);
            if (plain || (prefix.units + 4 <= kMaxProgramPath && is_regular_file(candidate + ".exe"))) {
                program = plain ? candidate : candidate + ".exe";
                arguments = prefix.end < text.size() ? text.substr(prefix.end + 1) : std::string();
                break;
            }
        }
    }
    if (!program.empty() && !winget::is_absolute_path(program)) {
        if (auto found = resolve_command(program, env)) program = std::move(*found);
    }
    if (base::unicode::to_lower(file_name(program)) == "rundll32.exe") {
        if (auto library = rundll32_library(arguments, env)) program = std::move(*library);
    }
    return program;
}

std::string expand_vars(std::string_view text, const EnvLookup& env) {
    if (text.find_first_of("$%") == std::string_view::npos) return std::string(text);
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\'') {
            const std::size_t close = text.find('\'', i + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
            out += text.substr(i, end - i);
            i = end;
        } else if ((c == '$' && next == '$') || (c == '%' && next == '%')) {
            out += c;
            i += 2;
        } else if (c == '$' && next == '{') {
            const std::size_t close = text.find('}', i + 2);
            if (close == std::string_view::npos) {
                out += text.substr(i);
                break;
            }
            const std::string_view name = text.substr(i + 2, close - i - 2);
            out += lookup_or(env, name, text.substr(i, close + 1 - i));
            i = close + 1;
        } else if (c == '$') {
            std::size_t end = i + 1;
            while (end < text.size() && is_name_char(text[end]))
                ++end;
            out += lookup_or(env, text.substr(i + 1, end - i - 1), text.substr(i, end - i));
            i = end;
        } else if (c == '%') {
            const std::size_t close = text.find('%', i + 1);
            if (close == std::string_view::npos) {
                out += text.substr(i);
                break;
            }
            out += lookup_or(env, text.substr(i + 1, close - i - 1), text.substr(i, close + 1 - i));
            i = close + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::optional<std::string> known_folder_path(std::string_view guid) {
    if (guid.size() != 36) return std::nullopt;
    const auto id = base::paths::parse_known_folder_id(guid);
    if (!id) return std::nullopt;
    auto path = platform::known_folder(*id);
    if (!path || path->empty()) return std::nullopt;
    return path;
}

std::string normalize_for_match(std::string_view text) {
    std::string lower = base::unicode::to_lower(text);
    std::replace(lower.begin(), lower.end(), '/', '\\');
    return lower;
}

std::string fold_for_sort(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = base::utf::decode_utf8(text, pos, true);
        if (c == U'\u00DF') {
            out += "ss";
        } else if (c == U'\u017F') {
            out += 's';
        } else if (c == U'\u03C2') {
            base::utf::append_utf8(out, U'\u03C3');
        } else {
            base::unicode::append_lower(out, c);
        }
    }
    return out;
}

} // namespace kes::startup
