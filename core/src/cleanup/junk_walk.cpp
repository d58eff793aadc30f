/*
 * Deletes or measures old files in clean-up locations, working through held folder handles. A
 * CleanupPass carries the rights, the totals and the roots already seen from one clean_location
 * call to the next, and finish_pass closes it. Below a root, clean_entries and clean_folder call
 * each other, and each sub-folder is opened and deleted through its parent's handle. In these walk
 * functions true means cancelled, whereas clean_location answers the other way round: false means
 * cancelled.
 */
#include "cleanup/junk_walk.h"

#include <algorithm>
#include <iterator>

#include "base/paths.h"
#include "base/unicode.h"
#include "cleanup/patterns.h"
#include "system/proc.h"

namespace kes::cleanup {

namespace paths = base::paths;
using platform::HeldFolder;
using platform::ListedEntry;

namespace {

// The contents of a folder deeper than this aren't listed, which bounds the recursion.
constexpr unsigned kMaxDepth = 255;
constexpr std::string_view kDeliveryScript = "Delete-DeliveryOptimizationCache -Force -ErrorAction Stop";

bool any_running(const std::vector<std::string>& names, const std::unordered_set<std::string>& running) {
    for (const std::string& name : names) {
        if (running.count(base::unicode::to_lower(name)) != 0) return true;
    }
    return false;
}

// Lets a running program be reported only if it has something here that could have been cleaned.
bool any_root_exists(const CleanupLocation& location) {
    for (const std::string& root : location.roots) {
        if (!expand_pattern(root).empty()) return true;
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
    // The exclusions are tested before the disk is touched: a root inside an excluded folder is
    // done at once.
    const std::string root_key = path_key(path);
    if (inside_any(root_key, exclusions)) return false;
    // Path and name pattern together make the key, so the same folder may be walked again for
    // another pattern, but not twice for the same one, which would count its files twice when
    // measuring.
    const std::string seen_text =
        root_key + "|" + base::unicode::to_lower(location.name_pattern.value_or(""));
    if (seen.count(seen_text) != 0) return false;
    if (!is_folder_following(path)) return false;
    // Looks at the item itself, where the test before it follows links, so a root that is a link
    // is left alone.
    const auto own = platform::item_metadata(path, false);
    if (!own || own->reparse_point) return false;
    // Noted only once the path is known to be a real folder, and before the walk, so a root that
    // then fails to open isn't tried again in this pass.
    seen.insert(seen_text);
    if (mode.cancelled()) return true;
    auto root = open_same_place_folder(path);
    if (!root) return false;
    const auto held = HeldFolder::reopen(*root);
    if (!held) return false;
    return delete_entry(*held, path, location.name_pattern, rules, mode, totals, 0);
}

// The folder's size when it is one; none when a measurement failed.
std::optional<std::uint64_t> cache_size(const std::string& folder) {
    // No folder means an empty cache, which is a valid measurement; none is kept for a failed one.
    if (!is_folder_following(folder)) return 0;
    std::uint64_t total = 0;
    if (!folder_size(folder, total)) return std::nullopt;
    return total;
}

// The gain is the size before minus the size after, so the two measurements have to enclose the
// script. It is added only when the script succeeded, both sizes are known and the cache shrank.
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
    // The full path makes sure Windows' own ipconfig is started. A failed flush changes nothing in
    // the result.
    system::proc::Cmd cmd(paths::join(system::proc::system32_dir(), "ipconfig.exe"));
    cmd.arg("/flushdns");
    cmd.timeout = system::proc::TimeLimit{30, 0};
    (void)ctx.runner->run_capture(cmd);
}

bool is_set(std::uint32_t attributes, std::uint32_t bit) {
    return (attributes & bit) != 0;
}

// The folder's entries through its handle; when the rules list folders themselves, only the names
// their listing gives.
std::optional<std::vector<ListedEntry>> entries_of(const HeldFolder& folder, const std::string& reached,
                                                   const CleanupRules& rules) {
    // The rules' listing works as a filter, not as a source. If it names a.tmp and b.tmp while the
    // handle lists a.tmp and c.tmp, only a.tmp remains. If either listing fails, the folder's
    // content is left alone.
    std::optional<std::unordered_set<std::string>> names;
    if (rules.list_dir) {
        auto listed = rules.list_dir(reached);
        if (!listed) return std::nullopt;
        names.emplace(std::make_move_iterator(listed->begin()), std::make_move_iterator(listed->end()));
    }
    auto entries = folder.list();
    if (!entries) return std::nullopt;
    if (names) {
        std::erase_if(*entries, [&](const ListedEntry& entry) { return names->count(entry.name) == 0; });
    }
    return std::move(*entries);
}

// The latest time an item may carry and still be cleaned: with now 1000 and min_age 100 that is
// 900. The deletion calls receive the same limit.
double changed_before(const CleanupRules& rules) {
    return rules.now - rules.min_age;
}

// The newer time decides and the limit itself is included: with a limit of 900, an item last
// changed at 900 is taken, and one created at 950 is kept however old its write time is.
bool old_enough(const ListedEntry& entry, const CleanupRules& rules) {
    return std::max(entry.creation, entry.last_write) <= changed_before(rules);
}

// What one walk over a root shares.
struct Walk {
    // Holds references only, so a Walk mustn't outlive the delete_entry call that builds it.
    const CleanupRules& rules;
    const CleanupMode& mode;
    CleanupTotals& totals;
};

// Declared ahead because clean_folder and clean_entries call each other.
bool clean_entries(const Walk& walk, const HeldFolder& folder, std::vector<ListedEntry>& entries,
                   const std::string& reached, const std::optional<std::string>& pattern, unsigned depth);

// A sub-folder old enough to enter: its content, then itself once emptied. Cancelled or not.
bool clean_folder(const Walk& walk, const HeldFolder& parent, const ListedEntry& entry,
                  const std::string& reached, unsigned depth) {
    // Opened from the parent's handle and the listed entry, not by a path looked up anew.
    auto folder = parent.open_child(entry);
    if (!folder) return false;
    if (depth <= kMaxDepth) {
        const std::string own_reached = paths::join(reached, entry.name);
        auto inner = entries_of(*folder, own_reached, walk.rules);
        // A folder moved away while it was listed is no longer the one its path names.
        if (inner && !parent.leads_to(entry)) return false;
        // No pattern is passed on, since folders are entered only when the root has none.
        if (inner && clean_entries(walk, *folder, *inner, own_reached, std::nullopt, depth)) return true;
    }
    // Closed first, so that this walk's own handle doesn't stand in the way of the deletion.
    folder->close();
    // The result is ignored because failure is normal here: a folder with kept files isn't empty
    // and stays. Folders don't count in the totals.
    if (walk.mode.deleting) (void)parent.delete_child(entry, changed_before(walk.rules));
    return false;
}

// The name tests come first, since they need no access to the item. One entry that fails a test or
// can't be read is passed over and doesn't stop the others.
bool clean_entries(const Walk& walk, const HeldFolder& folder, std::vector<ListedEntry>& entries,
                   const std::string& reached, const std::optional<std::string>& pattern, unsigned depth) {
    const CleanupRules& rules = walk.rules;
    for (ListedEntry& entry : entries) {
        if (walk.mode.cancelled()) return true;
        // Resolving a path for each entry is avoided when nothing is protected.
        if (!rules.protected_keys.empty() &&
            rules.protected_keys.count(path_key(paths::join(reached, entry.name))) != 0)
            continue;
        if (pattern && !name_matches(*pattern, entry.name)) continue;
        // Has to come before the tests of attributes and age and before the size is added, which
        // rely on the entry's facts.
        if (!folder.read_facts(entry)) continue;
        // Also applies to folders: one changed too recently isn't entered, even if it holds old
        // files.
        if (is_set(entry.attributes, platform::kAttributeReparsePoint) || !old_enough(entry, rules)) continue;
        if (is_set(entry.attributes, platform::kAttributeDirectory)) {
            if (pattern) continue;
            if (clean_folder(walk, folder, entry, reached, depth + 1)) return true;
            continue;
        }
        if (is_set(entry.attributes, platform::kAttributeReadOnly)) continue;
        // When only measuring, the deletion isn't tried and the file counts at once; when
        // deleting, it counts only if the deletion worked.
        if (!walk.mode.deleting || folder.delete_child(entry, changed_before(rules))) {
            walk.totals.bytes += entry.size;
            ++walk.totals.files;
        }
    }
    return false;
}

} // namespace

std::string path_key(std::string_view path) {
    return paths::compare_key(paths::resolve_for_check(path));
}

// Expanded anew for each location, so the keys name the excluded places that exist at that moment.
std::vector<std::string> exclusion_keys(const CleanupLocation& location) {
    std::vector<std::string> keys;
    for (const std::string& excluded : location.excluded) {
        for (const std::string& path : expand_pattern(excluded))
            keys.push_back(path_key(path));
    }
    return keys;
}

// Adds to total, which the caller has to set first. An entry whose facts can't be read is left out
// of the sum, but a sub-folder that can't be opened or listed fails the whole measurement and
// leaves a partial sum.
Result<void> folder_size(const HeldFolder& folder, std::uint64_t& total) {
    auto entries = folder.list();
    if (!entries) return fail(entries.error());
    for (ListedEntry& entry : *entries) {
        if (!folder.read_facts(entry)) continue;
        const bool directory = is_set(entry.attributes, platform::kAttributeDirectory);
        if (is_set(entry.attributes, platform::kAttributeReparsePoint)) {
            if (!(directory && !entry.name_surrogate)) total += entry.size;
            continue;
        }
        if (!directory) {
            total += entry.size;
            continue;
        }
        auto inner = folder.open_child(entry);
        if (!inner) return fail(inner.error());
        if (auto summed = folder_size(*inner, total); !summed) return summed;
    }
    return {};
}

Result<void> folder_size(const std::string& folder, std::uint64_t& total) {
    auto held = HeldFolder::open(folder);
    if (!held) return fail(held.error());
    return folder_size(*held, total);
}

// Starts the walk in an open folder; reached is the path it was found under and serves only for
// the rules' listing and the protected keys, not for deleting.
bool delete_entry(const HeldFolder& folder, const std::string& reached,
                  const std::optional<std::string>& pattern, const CleanupRules& rules,
                  const CleanupMode& mode, CleanupTotals& totals, unsigned depth) {
    if (depth > kMaxDepth) return false;
    auto entries = entries_of(folder, reached, rules);
    if (!entries) return false;
    return clean_entries(Walk{rules, mode, totals}, folder, *entries, reached, pattern, depth);
}

// A skipped location also gives true, as the run goes on. The pass has to be the same one for the
// whole run, or roots seen by earlier locations would be walked again.
bool clean_location(const CleanupLocation& location, const std::unordered_set<std::string>& running,
                    const CleanupRules& rules, const CleanupMode& mode, CleanupPass& pass) {
    CleanupTotals& totals = pass.totals;
    if (location.admin_only && !pass.elevated) {
        ++totals.skipped_for_admin;
        return true;
    }
    // With an empty running set neither owners nor busy processes hold a location back. Owners are
    // reported if the location exists; busy processes skip it silently.
    if (!running.empty() && any_running(location.owners, running)) {
        if (any_root_exists(location)) {
            (location.is_browser ? totals.browsers_open : totals.apps_open).push_back(location.label);
        }
        return true;
    }
    if (!running.empty() && any_running(location.busy_processes, running)) return true;
    const std::vector<std::string> exclusions = exclusion_keys(location);
    CleanupRules own_rules;
    if (!exclusions.empty()) {
        // A private copy, so the protected keys of this location don't apply to later ones.
        own_rules = rules;
        own_rules.protected_keys.insert(exclusions.begin(), exclusions.end());
    }
    const CleanupRules& used = exclusions.empty() ? rules : own_rules;
    for (const std::string& root : location.roots) {
        for (const std::string& path : expand_pattern(root)) {
            if (clean_root(path, location, used, exclusions, pass.seen, mode, totals)) return false;
        }
    }
    return true;
}

// Meant to run once, after the last location. An elevated run that only measures adds nothing for
// the delivery cache, while a run without rights counts it as skipped in either mode.
void finish_pass(Ctx& ctx, const CleanupMode& mode, const std::string& delivery_cache, CleanupPass& pass) {
    if (pass.elevated && mode.deleting) {
        clean_delivery_cache(ctx, delivery_cache, pass.totals);
    } else if (!pass.elevated) {
        ++pass.totals.skipped_for_admin;
    }
    if (mode.deleting) flush_dns(ctx);
}

CleanupResult clean_locations(Ctx& ctx, const std::vector<CleanupLocation>& locations,
                              const std::unordered_set<std::string>& running, const CleanupRules& rules,
                              const CleanupMode& mode, const std::string& delivery_cache) {
    CleanupPass pass{ctx.machine->is_admin(), {}, {}};
    for (const CleanupLocation& location : locations) {
        // Cancelling drops the totals and leaves out finish_pass; what was already deleted stays
        // deleted.
        if (!clean_location(location, running, rules, mode, pass)) return std::nullopt;
    }
    finish_pass(ctx, mode, delivery_cache, pass);
    // The move is needed to avoid a copy, because a member of a local object isn't moved
    // automatically on return.
    return std::move(pass.totals);
}

} // namespace kes::cleanup
