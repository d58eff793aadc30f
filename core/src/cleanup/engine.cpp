/*
 * Deletes or measures old files in the given locations and adds up bytes, files and skipped
 * places. For each location clean_locations tests rights and running programs, expands the root
 * patterns with walk and passes each path to clean_root, which checks the root and starts the
 * recursive delete_entry. In both of these, true means cancelled, and it travels straight up to
 * end the run with none. When mode.deleting is off, the same walk only counts. The delivery cache
 * and the DNS flush come last, after the locations.
 */
#include "cleanup/engine.h"

#include <algorithm>

#include "cleanup/patterns.h"
#include "platform/folders.h"
#include "system/paths.h"
#include "system/proc.h"
#include "base/unicode.h"

namespace kes::cleanup {

namespace paths = system::paths;

namespace {

// Bounds the recursion of delete_entry. The root is depth 0; content below a folder at depth 255
// is left alone.
constexpr unsigned kMaxDepth = 255;
constexpr std::string_view kDeliveryScript = "Delete-DeliveryOptimizationCache -Force -ErrorAction Stop";

// The names are lower-cased here, so the running set has to hold lower-cased text.
bool any_running(const std::vector<std::string>& names, const std::unordered_set<std::string>& running) {
    for (const std::string& name : names) {
        if (running.count(unicode::to_lower(name)) != 0) return true;
    }
    return false;
}

// Keeps a running program out of the report when it has no cache folder on this PC.
bool any_root_exists(const CleanupLocation& location) {
    for (const std::string& root : location.roots) {
        if (!walk(root).empty()) return true;
    }
    return false;
}

bool inside_any(const std::string& key, const std::vector<std::string>& bases) {
    for (const std::string& base : bases) {
        if (paths::is_inside(key, base)) return true;
    }
    return false;
}

// Cancelled, or done with one root path.
bool clean_root(const std::string& path, const CleanupLocation& location, const CleanupRules& rules,
                const std::vector<std::string>& exclusions, std::unordered_set<std::string>& seen,
                const CleanupMode& mode, CleanupTotals& totals) {
    const std::string root_key = path_key(path);
    if (inside_any(root_key, exclusions)) return false;
    // The pattern is part of the key because one folder can be listed with different patterns: the
    // Windows folder limited to "MEMORY.DMP" mustn't block a later row on the same folder with
    // another pattern.
    const std::string seen_text = root_key + "|" + unicode::to_lower(location.name_pattern.value_or(""));
    if (seen.count(seen_text) != 0) return false;
    if (!is_folder_following(path)) return false;
    // The test above follows links, this one doesn't, so a root that is itself a link or junction
    // is skipped here.
    const auto own = platform::item_metadata(path, false);
    if (!own || own->reparse_point) return false;
    seen.insert(seen_text);
    if (mode.cancelled()) return true;
    auto root = open_same_place_folder(path);
    if (!root) return false;
    // Both forms of the path go down: the final path to open items by, and the path as reached to
    // compare with the protected keys.
    return delete_entry(root->facts.final_path, path, location.name_pattern, rules, mode, totals, 0);
}

// The folder's size when it is one; none when a measurement failed.
std::optional<std::uint64_t> cache_size(const std::string& folder) {
    // A missing folder measures 0, not none, so a cache that is gone after the script still counts
    // with its full former size.
    if (!is_folder_following(folder)) return 0;
    std::uint64_t total = 0;
    if (!folder_size(folder, total)) return std::nullopt;
    return total;
}

// The script's effect is measured as a difference: 500 MB before and 120 MB after add 380 MB. The
// comparison also keeps the unsigned subtraction from wrapping when the cache grew meanwhile. A
// failed run or measurement adds nothing.
void clean_delivery_cache(Ctx& ctx, const std::string& folder, CleanupTotals& totals) {
    const auto before = cache_size(folder);
    system::proc::Cmd cmd = system::proc::powershell_cmd(std::string(kDeliveryScript));
    cmd.timeout = system::proc::TimeLimit{120, 0};
    const auto run = ctx.runner->run_capture(cmd);
    if (!run || run->exit_code != 0) return;
    const auto after = cache_size(folder);
    if (before && after && *before > *after) totals.bytes += *before - *after;
}

void flush_dns(Ctx& ctx) {
    // Started by its full path, so the search path doesn't decide which ipconfig runs. The outcome
    // is ignored, as the flush isn't part of the totals.
    system::proc::Cmd cmd(paths::join(system::proc::system32_dir(), "ipconfig.exe"));
    cmd.arg("/flushdns");
    cmd.timeout = system::proc::TimeLimit{30, 0};
    (void)ctx.runner->run_capture(cmd);
}

bool is_set(std::uint32_t attributes, std::uint32_t bit) {
    return (attributes & bit) != 0;
}

// Removes a folder whose content was just walked, when the same folder is still at its path.
void remove_emptied_folder(const std::string& open_path) {
    // The handle was closed during the walk, so the checks are made again on the new one. The age
    // isn't, because deleting the content has just changed the folder's write time. Windows
    // refuses to delete a folder that still holds something, so one with kept files stays, and the
    // result is dropped.
    auto item = open_no_follow(open_path, true);
    if (!item || is_set(item->facts.attributes, platform::kAttributeReparsePoint) ||
        !is_set(item->facts.attributes, platform::kAttributeDirectory) ||
        !same_path_text(item->facts.final_path, open_path))
        return;
    (void)item->mark_for_deletion();
}

} // namespace

std::string path_key(std::string_view path) {
    return paths::compare_key(paths::resolve_for_check(path));
}

// A pattern that matches nothing at the moment adds no key.
std::vector<std::string> exclusion_keys(const CleanupLocation& location) {
    std::vector<std::string> keys;
    for (const std::string& excluded : location.excluded) {
        for (const std::string& path : walk(excluded))
            keys.push_back(path_key(path));
    }
    return keys;
}

// Adds to total without resetting it. After a failure total holds a partial sum, so callers have
// to discard it.
Result<void> folder_size(const std::string& folder, std::uint64_t& total) {
    auto names = platform::list_dir(folder);
    if (!names) return fail(names.error());
    for (const std::string& name : *names) {
        if (!single_component(name)) continue;
        const std::string child = paths::join(folder, name);
        const auto meta = platform::item_metadata(child, false);
        if (!meta) return fail(IoError::make(IoErrorKind::NotFound, "can't read " + child));
        if (meta->reparse_point) {
            // Links aren't followed. The item's own size is added, except for a directory whose
            // reparse point doesn't stand for another path.
            if (!(meta->directory && !meta->name_surrogate)) total += meta->size;
            continue;
        }
        if (meta->directory) {
            if (auto inner = folder_size(child, total); !inner) return inner;
            continue;
        }
        total += meta->size;
    }
    return {};
}

// Returns true only when cancelled; a folder that can't be listed or lies too deep is passed over
// with false.
bool delete_entry(const std::string& final_path, const std::string& reached,
                  const std::optional<std::string>& pattern, const CleanupRules& rules,
                  const CleanupMode& mode, CleanupTotals& totals, unsigned depth) {
    if (depth > kMaxDepth) return false;
    const auto names = rules.list_dir(final_path);
    if (!names) return false;
    // Trailing backslashes are cut so that exactly one separates folder and name; open_path is
    // compared as text with the handle's final path below.
    std::string prefix = final_path;
    while (!prefix.empty() && prefix.back() == '\\')
        prefix.pop_back();
    prefix += '\\';
    for (const std::string& name : *names) {
        if (mode.cancelled()) return true;
        if (!single_component(name)) continue;
        const std::string open_path = prefix + name;
        const std::string child_reached = paths::join(reached, name);
        if (!rules.protected_keys.empty() && rules.protected_keys.count(path_key(child_reached)) != 0)
            continue;
        if (pattern && !name_matches(*pattern, name)) continue;
        // The checks and the deletion use this one handle, so they concern the same item even if
        // its name is given to another meanwhile.
        auto item = open_no_follow(open_path, true);
        if (!item) continue;
        const ItemFacts& facts = item->facts;
        if (is_set(facts.attributes, platform::kAttributeReparsePoint)) continue;
        if (!same_path_text(facts.final_path, open_path)) continue;
        // The newer of the two times counts. With now 1000 and min_age 100, a file written at 200
        // but created at 950 is only 50 old and is kept.
        if (rules.now - std::max(facts.creation, facts.last_write) < rules.min_age) continue;
        if (is_set(facts.attributes, platform::kAttributeDirectory)) {
            // A row with a name pattern takes only files directly in its root.
            if (pattern) continue;
            // Some systems refuse to list a folder held open with delete access, so it is let go while
            // its content is walked and opened again, as the same place, to be removed.
            const std::string folder = facts.final_path;
            item->close();
            if (delete_entry(folder, child_reached, std::nullopt, rules, mode, totals, depth + 1)) return true;
            if (mode.deleting) remove_emptied_folder(open_path);
            continue;
        }
        if (is_set(facts.attributes, platform::kAttributeReadOnly)) continue;
        // When only measuring, each file that passed the checks counts; when deleting, only those
        // whose deletion worked.
        if (!mode.deleting || item->mark_for_deletion()) {
            totals.bytes += facts.size;
            ++totals.files;
        }
    }
    return false;
}

// None means cancelled: the counts are lost, but files already deleted stay deleted.
CleanupResult clean_locations(Ctx& ctx, const std::vector<CleanupLocation>& locations,
                              const std::unordered_set<std::string>& running, const CleanupRules& rules,
                              const CleanupMode& mode, const std::string& delivery_cache) {
    const bool elevated = ctx.machine->is_admin();
    CleanupTotals totals;
    std::unordered_set<std::string> seen;
    for (const CleanupLocation& location : locations) {
        if (location.admin_only && !elevated) {
            ++totals.skipped_for_admin;
            continue;
        }
        // An empty running set switches both program checks off.
        if (!running.empty() && any_running(location.owners, running)) {
            if (any_root_exists(location)) {
                (location.is_browser ? totals.browsers_open : totals.apps_open).push_back(location.label);
            }
            continue;
        }
        if (!running.empty() && any_running(location.busy_processes, running)) continue;
        const std::vector<std::string> exclusions = exclusion_keys(location);
        // The rules are copied only for a location with exclusions, so its extra protected keys
        // don't reach the next location.
        CleanupRules own_rules;
        if (!exclusions.empty()) {
            own_rules = rules;
            own_rules.protected_keys.insert(exclusions.begin(), exclusions.end());
        }
        const CleanupRules& used = exclusions.empty() ? rules : own_rules;
        for (const std::string& root : location.roots) {
            for (const std::string& path : walk(root)) {
                if (clean_root(path, location, used, exclusions, seen, mode, totals)) return std::nullopt;
            }
        }
    }
    if (elevated && mode.deleting) {
        clean_delivery_cache(ctx, delivery_cache, totals);
    } else if (!elevated) {
        // The delivery cache needs administrator rights, so without them it counts as one more
        // skipped place, also when only measuring.
        ++totals.skipped_for_admin;
    }
    if (mode.deleting) flush_dns(ctx);
    return totals;
}

} // namespace kes::cleanup
