#pragma once
// Where the program keeps its files, the text rules for Windows paths that the deletion checks rest
// on, and the look-ups of system folders and environment values. The text rules never touch a file;
// '\' and '/' are both separators in every rule, and '\' is the one written.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/folders.h"

namespace kes::base::paths {

// The data folder's own name.
inline constexpr std::string_view kDataFolderName = "Kestrune";

// A path cut in three, each part keeping the input's own separator characters.
struct PathParts {
    std::string prefix; // a drive ("C:") or a network or device head ("\\server\share", "\\?\C:")
    std::string root;   // empty, or the one separator that follows the prefix
    std::string rest;   // everything after the root

    friend bool operator==(const PathParts&, const PathParts&) = default;
};

struct ComponentList {
    std::string prefix;
    std::string root;
    std::vector<std::string> components;

    friend bool operator==(const ComponentList&, const ComponentList&) = default;
};

struct ParentName {
    std::string parent;
    std::string name;

    friend bool operator==(const ParentName&, const ParentName&) = default;
};

// An environment query that callers can replace, e.g. by env_with_overrides.
using EnvVar = std::function<std::optional<std::string>(std::string_view name)>;

// The data folder under the first of LOCALAPPDATA, USERPROFILE that is set and not empty, else
// under ".". The folder is not created.
std::string data_dir(std::optional<std::string_view> local_app_data,
                     std::optional<std::string_view> user_profile);

inline constexpr std::string_view kLocalAppDataFolderId = "{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}";
inline constexpr std::string_view kProfileFolderId = "{5E6C858F-0E22-4760-9AFE-EA3317B67173}";
inline constexpr std::string_view kProgramFilesFolderId = "{905E63B6-C1BF-494E-B29C-65B732D3D21A}";

// The data folder of this process. Elevated, under the LocalAppData known folder: the environment
// (LOCALAPPDATA, USERPROFILE) stays the unelevated user's to point anywhere. Otherwise, or when the
// known folder cannot be had, data_dir over the environment.
std::string process_data_dir(bool elevated);
// The same over the given environment and known-folder lookup (known_folder_text's contract).
using KnownFolderText = std::function<std::string(std::string_view id)>;
std::string process_data_dir(bool elevated, const EnvVar& env, const KnownFolderText& known_folder);

// name inside folder: one '\' between, unless folder is empty, ends in a separator or is a bare drive.
std::string join(std::string_view folder, std::string_view name);

// The GUID of a known-folder identifier written as text, with or without braces; none unless it has
// exactly the five hexadecimal groups of 8, 4, 4, 4 and 12 digits.
std::optional<platform::Guid> parse_known_folder_id(std::string_view id);
// The path of a known folder; none for a malformed identifier (Windows is then not asked) or when
// Windows has no such folder.
std::optional<std::string> known_folder(std::string_view id);
// The Windows folder; "C:\Windows" when the system does not say.
std::string windows_dir();

// True for "\\…" (two separators) and for "X:" followed by a separator.
bool is_absolute(std::string_view path);
// The lexical normal form of the path, made absolute against the current folder first when it is
// relative and not empty.
std::string resolve_for_check(std::string_view path);
// Two paths name the same place for the checks when their comparison keys are equal.
std::string compare_key(std::string_view path);
// True when path lies inside base (or is base), compared component by component on the resolved
// comparison forms.
bool is_inside(std::string_view path, std::string_view base);

PathParts components(std::string_view path);
// components, with the rest split at '\' and empty and "." pieces dropped. Meant for comparison
// forms, in which every separator is '\'.
ComponentList component_list(std::string_view path);
// '/' turned into '\', "." and ".." resolved without looking at the disk; never empty.
std::string normalize_lexically(std::string_view path);
// The parent and the last name; the name is empty when the path ends in a separator.
ParentName split_parent_name(std::string_view path);

// A variable of the process environment; none when it is not set.
std::optional<std::string> env_var(std::string_view name);
// known_folder as UTF-8; empty when there is no such folder.
std::string known_folder_text(std::string_view id);
// True when the path, with links followed, is an existing folder; false on any error.
bool is_dir(std::string_view path);
// The entry names of a folder in the system's order, without "." and ".."; the first error ends
// the listing and is returned instead.
Result<std::vector<std::string>> list_dir(std::string_view folder);
// An env_var that answers TEMP with temp, USERPROFILE with profile and TMP with none (names compared
// in ASCII upper case), and passes every other name unchanged to inner, which must hold an operation.
EnvVar env_with_overrides(std::string_view temp, std::string_view profile, EnvVar inner);

} // namespace kes::base::paths
