#include "cleanup/temp_folder.h"

#include <vector>

#include "base/paths.h"
#include "base/unicode.h"
#include "platform/folders.h"
#include "platform/no_follow.h"

namespace kes::cleanup {

namespace paths = base::paths;

namespace {

constexpr std::string_view kPersonalNames[] = {"Desktop",  "Documents", "Downloads",
                                               "Pictures", "Videos",    "Music"};
constexpr std::string_view kPersonalFolders[] = {
    "{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}", "{FDD39AD0-238F-46AF-ADB4-6C85480369C7}",
    "{374DE290-123F-4565-9164-39C4925E467B}", "{33E28130-4E1E-4676-835A-98395C3BC3BB}",
    "{18989B1D-99B5-455B-841C-AB7C74E4DDFC}", "{4BD8D571-6D19-48D3-BE97-422220080E43}",
    "{A52BBA46-E9E1-435F-B3D9-28DAA648C0F6}"};

std::string env_text(const TempFolderLookups& lookups, std::string_view name) {
    return lookups.env_var(name).value_or("");
}

// The profile joined with a name, directly after a separator or a bare drive.
std::string profile_child(std::string_view profile, std::string_view name) {
    const bool direct = (!profile.empty() && (profile.back() == '\\' || profile.back() == '/')) ||
                        (profile.size() == 2 && profile[1] == ':') || profile.empty();
    return std::string(profile) + (direct ? "" : "\\") + std::string(name);
}

std::vector<std::string> protected_folders(const TempFolderLookups& lookups, const std::string& profile) {
    std::vector<std::string> folders{profile};
    for (std::string_view name : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"})
        folders.push_back(env_text(lookups, name));
    for (std::string_view name : kPersonalNames)
        folders.push_back(profile_child(profile, name));
    for (std::string_view id : kPersonalFolders)
        folders.push_back(lookups.known_folder(id));
    return folders;
}

bool real_folder(std::string_view path) {
    if (const auto meta = platform::item_metadata(path, true)) {
        return meta->directory && !(meta->reparse_point && meta->name_surrogate);
    }
    // An item that can't be reached through: its own metadata decides, unless it is a link.
    const auto own = platform::item_metadata(path, false);
    return own && own->directory && !(own->reparse_point && own->name_surrogate);
}

} // namespace

TempFolderLookups real_temp_lookups() {
    return {[](std::string_view name) { return paths::env_var(name); }, real_folder,
            [](std::string_view id) { return paths::known_folder_text(id); },
            [] {
                std::string temp = platform::temp_path().value_or("");
                while (!temp.empty() && temp.back() == '\\')
                    temp.pop_back();
                return temp;
            }};
}

TempFolderLookups elevated_temp_lookups(std::string temp, std::string profile) {
    TempFolderLookups lookups = real_temp_lookups();
    lookups.env_var =
        paths::env_with_overrides(temp, profile, [](std::string_view name) { return paths::env_var(name); });
    lookups.fallback_temp = [] { return std::string(); };
    return lookups;
}

std::optional<std::string> user_temp_folder(const TempFolderLookups& lookups) {
    std::string candidate = env_text(lookups, "TEMP");
    if (candidate.empty()) candidate = env_text(lookups, "TMP");
    if (candidate.empty()) candidate = lookups.fallback_temp();
    if (candidate.empty() || !paths::is_absolute(candidate) || !lookups.is_real_folder(candidate))
        return std::nullopt;
    std::string normal = paths::normalize_lexically(candidate);
    while (normal.size() > 1 && (normal.back() == '\\' || normal.back() == '/'))
        normal.pop_back();
    const std::string last = base::unicode::to_lower(paths::split_parent_name(normal).name);
    if (last != "temp" && last != "tmp") return std::nullopt;
    const std::string profile = env_text(lookups, "USERPROFILE");
    const std::string key = paths::compare_key(paths::resolve_for_check(candidate));
    for (const std::string& folder : protected_folders(lookups, profile)) {
        if (folder.empty()) continue;
        if (paths::compare_key(paths::resolve_for_check(folder)) == key) return std::nullopt;
        if (paths::is_inside(folder, candidate)) return std::nullopt;
        if (folder == profile) continue;
        if (paths::is_inside(candidate, folder)) return std::nullopt;
    }
    return candidate;
}

} // namespace kes::cleanup
