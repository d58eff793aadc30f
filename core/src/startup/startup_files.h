#pragma once
// What the startup list needs of program files: a shortcut's target, a program's description and
// maker, the program a bare name starts, a folder's names, the environment and this program's own
// path. Plain functions without state; a failure gives empty text, an empty pair or nothing.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes::startup {

// A variable as the process holds it (WTF-8); none when not set. Tests put their own in its place.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
// The platform's process environment.
std::optional<std::string> process_env(std::string_view name);

struct VersionStrings {
    std::string description;
    std::string company;
    friend bool operator==(const VersionStrings&, const VersionStrings&) = default;
};

// The target of a shortcut file; empty when it can't be resolved.
std::string resolve_shortcut(std::string_view path);
// FileDescription and CompanyName of a program that is a regular file.
VersionStrings version_strings(std::string_view path);
// The first non-blank value of the name among the translation codes ("040904b0"), trimmed; empty text
// when none has one.
std::string query_version_string(std::string_view data, const std::vector<std::string>& codes,
                                 std::string_view name);
// The translation codes of a resource: its own list, then the three usual English ones.
std::vector<std::string> translation_codes(std::string_view data);
// The full path of a program named without its folder or extension: with PATHEXT's extensions, in
// the current folder when it names one, else along the PATH's absolute folders; none when not found.
std::optional<std::string> resolve_command(std::string_view program, const EnvLookup& env = process_env);
// The entry names of a folder, unpaired surrogates replaced; none when it can't be listed.
std::optional<std::vector<std::string>> folder_file_names(std::string_view folder);
// A variable's value when it is set and valid Unicode; an empty name or one holding "=" or NUL has none.
std::optional<std::string> env_value(std::string_view name, const EnvLookup& env = process_env);
std::optional<std::string> own_exe_path();
// Links followed: an existing file that is not a folder.
bool is_regular_file(std::string_view path);

} // namespace kes::startup
