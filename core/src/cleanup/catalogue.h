#pragma once
// The built-in, ordered list of places where junk collects, built anew for every clean-up run from
// the folders the run resolved, with the restart and Steam folder checks that leave places out.

#include <optional>
#include <string>
#include <vector>

#include "i18n/msg.h"
#include "reg/registry.h"

namespace kes::cleanup {

struct CleanupLocation {
    i18n::Msg label;
    std::vector<std::string> roots;  // components may hold "*"
    std::vector<std::string> owners; // lower-cased file names, or program-path keys
    std::vector<std::string> busy_processes;
    std::vector<std::string> excluded;
    std::optional<std::string> name_pattern;
    bool admin_only = false;
    bool is_browser = false;
};

struct CleanupFolders {
    std::string windows;
    std::string program_data;
    std::vector<std::string> program_files;
    std::optional<std::string> local_app_data;
    std::optional<std::string> temp;
    std::optional<std::string> roaming_app_data;
    std::optional<std::string> profile;
    bool clean_dev_caches = false;
    bool is_admin = false;
};

// A location with its owners lower-cased and nothing else set.
CleanupLocation location(i18n::Msg label, std::vector<std::string> roots,
                         const std::vector<std::string>& owners);
std::vector<CleanupLocation> catalogue(reg::Registry& registry, const CleanupFolders& folders);
// Steam's folder from the registry when every check accepts it.
std::optional<std::string> steam_folder(reg::Registry& registry, const CleanupFolders& folders);
// Why a SteamPath text (already trimmed, '/' turned into '\') is refused; none when it is accepted.
// The accepted folder is the normalised text.
std::optional<std::string> steam_folder_refusal(const std::string& text, const CleanupFolders& folders,
                                                std::string& folder);

} // namespace kes::cleanup
