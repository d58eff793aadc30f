#include "cleanup/run.h"

#include "base/logging.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/unicode.h"
#include "cleanup/patterns.h"
#include "cleanup/temp_folder.h"
#include "platform/folders.h"
#include "platform/no_follow.h"

namespace kes::cleanup {

namespace paths = base::paths;

namespace {

constexpr std::string_view kTarget = "kes_core::cleanup";
constexpr std::string_view kProgramDataId = "{62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}";
constexpr std::string_view kProgramFilesIds[] = {base::paths::kProgramFilesFolderId,
                                                 "{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}",
                                                 "{6D809377-6AF0-444B-8957-A3773F02200E}"};

std::string trimmed_temp(std::string text) {
    while (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    return text;
}

std::optional<std::string> elevated_temp() {
    const auto system_temp = platform::temp_path();
    const auto profile = paths::known_folder(paths::kProfileFolderId);
    if (!system_temp || !profile || !paths::is_absolute(*profile)) return std::nullopt;
    const std::string temp = trimmed_temp(*system_temp);
    if (temp.empty() || !paths::is_absolute(temp)) return std::nullopt;
    if (path_key(temp) == path_key(*profile) || !paths::is_inside(temp, *profile)) return std::nullopt;
    return user_temp_folder(elevated_temp_lookups(temp, *profile));
}

bool usable(const std::optional<std::string>& folder) {
    return folder && paths::is_absolute(*folder);
}

} // namespace

std::optional<std::string> check_profile_folder(std::string_view profile, std::string_view sub) {
    const std::string joined = paths::join(profile, sub);
    if (open_same_place_folder(joined)) return joined;
    base::logging::warn(
        kTarget,
        "Running as administrator and {} isn't a plain folder in the profile: its caches are left alone",
        sub);
    return std::nullopt;
}

CleanupFolders resolve_folders(Ctx& ctx, bool elevated) {
    CleanupFolders folders;
    folders.is_admin = elevated;
    folders.profile = paths::known_folder(paths::kProfileFolderId);
    if (!elevated) {
        folders.local_app_data = paths::env_var("LOCALAPPDATA");
        folders.roaming_app_data = paths::env_var("APPDATA");
    } else if (usable(folders.profile)) {
        folders.local_app_data = check_profile_folder(*folders.profile, "AppData\\Local");
        folders.roaming_app_data = check_profile_folder(*folders.profile, "AppData\\Roaming");
    } else {
        base::logging::warn(
            kTarget,
            "Running as administrator without a known profile folder: per-user caches are left alone");
    }
    folders.windows = paths::windows_dir();
    if (const auto program_data = paths::known_folder(kProgramDataId)) {
        folders.program_data = *program_data;
    } else {
        folders.program_data = paths::components(folders.windows).prefix + "\\ProgramData";
    }
    folders.temp = elevated ? elevated_temp() : user_temp_folder(real_temp_lookups());
    for (std::string_view id : kProgramFilesIds) {
        if (const auto folder = paths::known_folder(id)) folders.program_files.push_back(*folder);
    }
    folders.clean_dev_caches = base::settings::flag(current_settings(ctx), "clean_dev_caches");
    return folders;
}

std::unordered_set<std::string> running_set(system::process_memory::ProcessMemory& processes,
                                            const std::vector<CleanupLocation>& locations) {
    std::unordered_set<std::string> running;
    for (const system::process_memory::ProcessEntry& entry :
         system::process_memory::list_processes(processes))
        running.insert(base::unicode::to_lower(entry.name));
    std::unordered_set<std::string> wanted;
    for (const CleanupLocation& location : locations) {
        for (const std::string& owner : location.owners) {
            if (owner.find('\\') == std::string::npos) continue;
            std::string text = owner;
            while (!text.empty() && text.back() == '\\')
                text.pop_back();
            wanted.insert(base::unicode::to_lower(paths::split_parent_name(text).name));
        }
    }
    if (wanted.empty()) return running;
    for (const system::process_memory::ProcessEntry& entry :
         system::process_memory::list_processes(processes)) {
        if (wanted.count(base::unicode::to_lower(entry.name)) == 0) continue;
        const auto image = platform::image_path(entry.pid);
        if (image && paths::is_absolute(*image)) running.insert(program_path_key(*image));
    }
    return running;
}

std::string delivery_cache_folder(std::string_view windows) {
    return paths::join(
        windows,
        "ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\Windows\\DeliveryOptimization\\Cache");
}

CleanupRules real_rules(Ctx& ctx) {
    CleanupRules rules;
    rules.now = ctx.clock->wall_now();
    rules.min_age = 86'400;
    return rules;
}

CleanupResult run_with_folders(Ctx& ctx, const CleanupFolders& folders, const CleanupMode& mode) {
    const std::vector<CleanupLocation> locations = catalogue(*ctx.registry, folders);
    const auto processes = system::process_memory::make_platform_process_memory();
    const std::unordered_set<std::string> running = running_set(*processes, locations);
    return clean_locations(ctx, locations, running, real_rules(ctx), mode,
                           delivery_cache_folder(folders.windows));
}

CleanupResult run(Ctx& ctx, const CleanupMode& mode) {
    // The same question the engine asks, so both halves of the run agree.
    return run_with_folders(ctx, resolve_folders(ctx, ctx.machine->is_admin()), mode);
}

} // namespace kes::cleanup
