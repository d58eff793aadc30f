#pragma once
// The one entry of the junk clean-up: resolves the folders, reads the programming-caches setting,
// builds the catalogue, finds the running programs and hands everything to the junk walk.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cleanup/junk_walk.h"
#include "ctx.h"
#include "system/process_memory.h"

namespace kes::cleanup {

CleanupResult run(Ctx& ctx, const CleanupMode& mode);
// The run over folders resolved already.
CleanupResult run_with_folders(Ctx& ctx, const CleanupFolders& folders, const CleanupMode& mode);
// The rules of a real run: the listing through each folder's handle, the clock's time, one day.
CleanupRules real_rules(Ctx& ctx);
// The profile joined with sub when that is a plain folder in the profile; nothing (and a warning)
// otherwise.
std::optional<std::string> check_profile_folder(std::string_view profile, std::string_view sub);
// The folders the catalogue needs, as this process sees them.
CleanupFolders resolve_folders(Ctx& ctx, bool elevated);
// Lower-cased names of the running programs, and the program-path keys of those whose name is the
// last component of a path owner.
std::unordered_set<std::string> running_set(system::process_memory::ProcessMemory& processes,
                                            const std::vector<CleanupLocation>& locations);
// The Delivery Optimization cache under the Windows folder.
std::string delivery_cache_folder(std::string_view windows);

} // namespace kes::cleanup
