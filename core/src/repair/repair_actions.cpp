/*
 * Does the file, process and memory work of the Fix-it tools that needs no platform-specific
 * class. The class methods fetch what they need, such as the LocalAppData folder or the process
 * list, and leave the rules to the free functions below, which take plain arguments. Deletion and
 * the plain-file test both look at a path itself and not at what a link points to.
 */
#include "repair_actions.h"

#include "base/paths.h"
#include "base/unicode.h"
#include "platform/files.h"
#include "platform/process.h"

namespace kes::repair {

namespace {

constexpr std::string_view kExplorerFolder = "Microsoft\\Windows\\Explorer";

// Bytes outside A to Z come back unchanged, so the parts of a multi-byte UTF-8 character are left
// alone.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "iconcache_*.db": the star any run of characters, possibly none, letters in any case.
bool is_icon_cache_name(std::string_view name) {
    constexpr std::string_view kHead = "iconcache_";
    constexpr std::string_view kTail = ".db";
    const std::string lower = base::unicode::to_lower(name);
    // The shortest match has 10 + 3 = 13 characters, "iconcache_.db". "IconCache_32.db" passes
    // once lowered, while "IconCache.db" has no underscore and is handled apart.
    return lower.size() >= kHead.size() + kTail.size() && lower.starts_with(kHead) && lower.ends_with(kTail);
}

} // namespace

Result<std::vector<std::string>> PlatformRepairActions::icon_cache_files() {
    const auto local = base::paths::known_folder(base::paths::kLocalAppDataFolderId);
    // No LocalAppData folder means nothing to clear, so the caller gets an empty list and not an
    // error.
    if (!local) return std::vector<std::string>{};
    return icon_cache_files_in(*local);
}

bool PlatformRepairActions::remove_file(std::string_view path) {
    return removed_or_missing(platform::delete_no_follow(path));
}

optimize::automem::FreeMemoryResult PlatformRepairActions::free_memory() {
    const auto processes = system::process_memory::make_platform_process_memory();
    return optimize::automem::free_memory_now(*processes, platform::process_id(), *clock_);
}

bool PlatformRepairActions::is_plain_file(std::string_view path) {
    return is_plain_file_at(path);
}

system::proc::Cmd kill_explorer_cmd(std::optional<std::uint32_t> session) {
    system::proc::Cmd cmd(base::paths::join(system::proc::system32_dir(), "taskkill.exe"));
    cmd.args3("/f", "/im", "explorer.exe");
    // The filter goes in as one argument with its spaces, for session 2 "SESSION eq 2".
    if (session) cmd.arg("/fi").arg("SESSION eq " + std::to_string(*session));
    cmd.timeout = system::proc::TimeLimit{30, 0};
    return cmd;
}

std::string explorer_path() {
    return base::paths::join(base::paths::windows_dir(), "explorer.exe");
}

bool removed_or_missing(const Result<void>& removal) {
    constexpr std::uint32_t kFileNotFound = 2;
    constexpr std::uint32_t kPathNotFound = 3;
    if (removal) return true;
    const auto code = removal.error().code;
    // A file that vanished between listing and deletion counts as removed. Any other code, such as
    // 5 for access denied, or an error without a code gives false.
    return code && (*code == kFileNotFound || *code == kPathNotFound);
}

bool is_plain_file_at(std::string_view path) {
    constexpr std::uint32_t kDirectory = 0x10;
    const auto attributes = platform::attributes_no_follow(path);
    return attributes && !(*attributes & (kDirectory | platform::kAttributeReparsePoint));
}

bool is_explorer_name(std::string_view name) {
    constexpr std::string_view kName = "explorer.exe";
    // Equal lengths keep kName[i] in range below and turn away longer names such as
    // "explorer.exe.bak".
    if (name.size() != kName.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (ascii_lower(name[i]) != kName[i]) return false;
    }
    return true;
}

std::vector<std::string> icon_cache_files_in(std::string_view local_app_data) {
    std::vector<std::string> files;
    if (local_app_data.empty()) return files;
    const std::string explorer = base::paths::join(local_app_data, kExplorerFolder);
    if (platform::is_same_place_dir(explorer)) {
        // A listing that fails part-way keeps what it had; the real one never reports an error.
        if (auto names = base::paths::list_dir(explorer)) {
            for (const std::string& name : *names) {
                if (is_icon_cache_name(name)) files.push_back(base::paths::join(explorer, name));
            }
        }
    }
    const std::string legacy = base::paths::join(local_app_data, "IconCache.db");
    // This does not depend on the Explorer folder: the old file is still added when that folder
    // was refused or could not be listed.
    if (platform::is_same_place_dir(local_app_data) && is_plain_file_at(legacy)) files.push_back(legacy);
    return files;
}

} // namespace kes::repair
