#pragma once
// Startup programs: the three Run keys and the two Startup folders, which program each entry starts,
// who made it and what it is called, and whether its StartupApproved value lets it start. The
// program's own Start-with-Windows value is left out; the list comes sorted, switched-on entries first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/pyjson.h"
#include "reg/registry.h"
#include "startup_entry.h"
#include "startup_files.h"

namespace kes::startup {

inline constexpr std::string_view kApprovedKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved";
inline constexpr std::string_view kFolderApproval = "StartupFolder";

// One place that holds startup entries: a Run key, or a Startup folder when the approved name is
// "StartupFolder".
struct StartupSource {
    std::string location; // the key path under the hive, or the folder's path
    std::string approved_name;
    std::uint8_t scope = 0; // the hive: 0 the current user, 1 all users
    bool is_folder() const { return approved_name == kFolderApproval; }
    friend bool operator==(const StartupSource&, const StartupSource&) = default;
};

// HKCU Run, HKLM Run, HKLM's 32-bit Run, the user's and the common Startup folder.
std::vector<StartupSource> sources();
// The same from the known folders' answers, falling back to APPDATA and PROGRAMDATA.
std::vector<StartupSource> sources_from(const std::optional<std::string>& user_startup,
                                        const std::optional<std::string>& common_startup,
                                        const EnvLookup& env = process_env);

// Every entry of the sources, sorted; a source that can't be read gives none. own_exe is this
// program's path: its own Start-with-Windows value is left out.
std::vector<StartupEntry> list_entries(reg::Registry& registry, const std::vector<StartupSource>& sources,
                                       const EnvLookup& env = process_env,
                                       const std::optional<std::string>& own_exe = own_exe_path());

// Whether the entry's Run value or Startup folder file is still there.
Result<bool> is_present(reg::Registry& registry, const StartupEntry& entry);
// The decoded StartupApproved value; none when it is missing or can't be read.
std::optional<base::pyjson::JsonValue> read_approved(reg::Registry& registry, reg::Hive hive,
                                                     std::string_view path, std::string_view name);
// The entry is switched on unless its decoded StartupApproved value is raw bytes ({"hex": …}) whose
// first byte is odd (03 off, 02 on). No value, another type, no bytes or bad hex all count as on.
bool approved_enabled(const std::optional<base::pyjson::JsonValue>& value);

// One entry of a source, with its maker, names and state read.
StartupEntry entry(reg::Registry& registry, const StartupSource& source, std::string name,
                   std::string command, std::string program, std::string_view fallback_name);
// The program that a Run value's text starts; empty when none can be told.
std::string find_program(std::string_view text, const EnvLookup& env = process_env);
// Environment variables in %NAME%, $NAME and ${NAME} form; "%%" and "$$" stand for themselves, and
// nothing between single quotes is expanded. A variable that is not set stays as written.
std::string expand_vars(std::string_view text, const EnvLookup& env = process_env);
// A known folder's path from its GUID text (36 characters, no braces); none on failure or empty path.
std::optional<std::string> known_folder_path(std::string_view guid);
// Unicode lower case with every "/" turned into "\".
std::string normalize_for_match(std::string_view text);
// The sort key's folding of a display name.
std::string fold_for_sort(std::string_view text);

} // namespace kes::startup
