#pragma once
// The user's temporary folder, accepted only when it is named like one and neither is, holds nor lies
// inside one of the user's personal folders.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kes::cleanup {

struct TempFolderLookups {
    std::function<std::optional<std::string>(std::string_view name)> env_var;
    std::function<bool(std::string_view path)> is_real_folder;
    std::function<std::string(std::string_view id)> known_folder; // empty when unavailable
    std::function<std::string()> fallback_temp;                   // empty when unavailable
};

// The lookups of the process: environment, real folder test, known folders, the system's temp path.
TempFolderLookups real_temp_lookups();
// The process's lookups with TEMP and USERPROFILE answered by temp and profile, TMP by nothing, and no
// fallback.
TempFolderLookups elevated_temp_lookups(std::string temp, std::string profile);

// The accepted folder exactly as the lookup gave it, or nothing.
std::optional<std::string> user_temp_folder(const TempFolderLookups& lookups);

} // namespace kes::cleanup
