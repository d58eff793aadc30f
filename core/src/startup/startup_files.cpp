#include "startup_files.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "base/utf.h"
#include "platform/app_alias.h"
#include "platform/folders.h"
#include "platform/program_files.h"
#include "version_resource.h"
#include "winget/runner.h"

namespace kes::startup {

namespace {

constexpr std::string_view kDefaultPathExt = ".COM;.EXE;.BAT;.CMD;.VBS;.JS;.WS;.MSC";
constexpr std::string_view kFixedCodes[] = {"040904b0", "040904e4", "04090000"};

std::vector<std::string> split_nonempty(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t cut = text.find(separator, start);
        if (cut == std::string_view::npos) cut = text.size();
        if (cut > start) pieces.emplace_back(text.substr(start, cut - start));
        start = cut + 1;
    }
    return pieces;
}

// Windows splits a path list at ";" outside double quotes; the quotes themselves are dropped.
std::vector<std::string> split_path_list(std::string_view text) {
    std::vector<std::string> pieces(1);
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

std::string join_path(std::string_view folder, std::string_view name) {
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return std::string(folder) + (separated ? "" : "\\") + std::string(name);
}

std::vector<std::string> candidates(std::string_view program, const EnvLookup& env) {
    const auto pathext = env_value("PATHEXT", env);
    const std::vector<std::string> extensions = split_nonempty(pathext ? *pathext : kDefaultPathExt, ';');
    const std::string lower = base::unicode::to_lower(program);
    for (const std::string& extension : extensions) {
        if (lower.ends_with(base::unicode::to_lower(extension))) return {std::string(program)};
    }
    std::vector<std::string> out;
    for (const std::string& extension : extensions)
        out.push_back(std::string(program) + extension);
    return out;
}

} // namespace

std::optional<std::string> process_env(std::string_view name) {
    return platform::env_var_exact(name);
}

std::string resolve_shortcut(std::string_view path) {
    return platform::shortcut_target(path);
}

bool is_regular_file(std::string_view path) {
    return !path.empty() && platform::is_regular_file(path);
}

std::vector<std::string> translation_codes(std::string_view data) {
    std::vector<std::string> codes;
    if (const auto list = startup::version_resource::query(data, "\\VarFileInfo\\Translation")) {
        const std::size_t entries = std::min<std::size_t>(list->length, list->data.size()) / 4;
        for (std::size_t i = 0; i < entries; ++i) {
            const auto byte = [&](std::size_t at) {
                return static_cast<unsigned>(static_cast<unsigned char>(list->data[4 * i + at]));
            };
            codes.push_back(fmt::format("{:04x}{:04x}", byte(0) | byte(1) << 8, byte(2) | byte(3) << 8));
        }
    }
    for (std::string_view code : kFixedCodes)
        codes.emplace_back(code);
    return codes;
}

std::string query_version_string(std::string_view data, const std::vector<std::string>& codes,
                                 std::string_view name) {
    for (const std::string& code : codes) {
        const auto value =
            startup::version_resource::query(data, fmt::format("\\StringFileInfo\\{}\\{}", code, name));
        if (!value || value->length == 0) continue;
        std::string text = startup::version_resource::value_text(*value);
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        const std::string_view trimmed = base::unicode::trim(text);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return {};
}

VersionStrings version_strings(std::string_view path) {
    if (!is_regular_file(path)) return {};
    const auto data = platform::version_info(path);
    if (!data || data->empty()) return {};
    const std::vector<std::string> codes = translation_codes(*data);
    return {query_version_string(*data, codes, "FileDescription"),
            query_version_string(*data, codes, "CompanyName")};
}

std::optional<std::string> resolve_command(std::string_view program, const EnvLookup& env) {
    const std::vector<std::string> names = candidates(program, env);
    if (program.find_first_of("\\/") != std::string_view::npos) {
        for (const std::string& name : names) {
            if (is_regular_file(name)) return name;
        }
        return std::nullopt;
    }
    const auto path = env("PATH");
    if (!path) return std::nullopt;
    for (const std::string& folder : split_path_list(base::utf::to_lossy(*path))) {
        if (!winget::is_absolute_path(folder)) continue;
        for (const std::string& name : names) {
            std::string joined = join_path(folder, name);
            if (is_regular_file(joined)) return joined;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> folder_file_names(std::string_view folder) {
    auto names = platform::list_dir(folder);
    if (!names) return std::nullopt;
    for (std::string& name : *names)
        name = base::utf::to_lossy(name);
    return std::move(*names);
}

std::optional<std::string> env_value(std::string_view name, const EnvLookup& env) {
    if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos)
        return std::nullopt;
    auto value = env(name);
    if (!value || !base::utf::is_valid_utf8(*value)) return std::nullopt;
    return value;
}

std::optional<std::string> own_exe_path() {
    return platform::own_exe_path();
}

} // namespace kes::startup
