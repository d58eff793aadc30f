/*
 * Measures what the junk clean would remove, or removes it, and prints the outcome per location
 * and in total. junk_command parses the options, builds the context and then takes one of three
 * paths: a single folder, a measurement of the catalogue, or the real clean. Both catalogue paths
 * work out the running programs before visiting locations and share print_location, which reports
 * the difference between two sets of totals. Only the clean path uses the remove mode.
 */
#include <fmt/format.h>

#include "base/ui_queue.h"
#include "cleanup/junk_walk.h"
#include "cleanup/patterns.h"
#include "cleanup/run.h"
#include "commands.h"
#include "ctx.h"
#include "i18n/msg.h"
#include "platform/services.h"
#include "system/process_memory.h"

namespace kes::driver {

namespace {

void print_result(const cleanup::CleanupResult& result) {
    // An empty result stands for a cancelled run, so there are no totals to print.
    if (!result) {
        fmt::print("cancelled\n");
        return;
    }
    for (const i18n::Msg& label : result->browsers_open)
        fmt::print("left alone, browser open: {}\n", i18n::render(label, i18n::Lang::En));
    for (const i18n::Msg& label : result->apps_open)
        fmt::print("left alone, app open: {}\n", i18n::render(label, i18n::Lang::En));
    fmt::print("bytes {} · files {} · skipped for administrator {}\n", result->bytes, result->files,
               result->skipped_for_admin);
}

// One folder tree measured as a root of its own, without the catalogue.
int measure_root(Ctx& ctx, const std::string& folder) {
    cleanup::CleanupLocation location;
    location.label = i18n::Msg::raw(folder);
    location.roots = {folder};
    cleanup::CleanupRules rules;
    rules.now = ctx.clock->wall_now();
    // Expanded only to see whether the folder matches anything. Without this check a mistyped path
    // would go on to be measured instead of returning kFailed.
    const auto before = cleanup::expand_pattern(folder);
    if (before.empty()) {
        fmt::print(stderr, "no such folder: {}\n", folder);
        return kFailed;
    }
    const cleanup::CleanupResult result =
        cleanup::clean_locations(ctx, {location}, {}, rules, cleanup::CleanupMode::measure(), "");
    print_result(result);
    return kOk;
}

// One location's line: left alone and why, or what of it could go (or went).
void print_location(const cleanup::CleanupLocation& location, const cleanup::CleanupTotals& before,
                    const cleanup::CleanupTotals& after) {
    const std::string label = i18n::render(location.label, i18n::Lang::En);
    // The cause is found by comparing totals from before and after the location, so both must come
    // from the same pass. If bytes went from 500 to 800, the location accounts for 300. The skip
    // checks come first, so a skipped location isn't shown as a plain byte count.
    if (after.skipped_for_admin > before.skipped_for_admin) {
        fmt::print("{}: left alone, needs administrator\n", label);
    } else if (after.browsers_open.size() + after.apps_open.size() >
               before.browsers_open.size() + before.apps_open.size()) {
        fmt::print("{}: left alone, its program is open\n", label);
    } else {
        fmt::print("{}: {} bytes in {} files\n", label, after.bytes - before.bytes,
                   after.files - before.files);
    }
}

// Per location, what could go and what was left alone; each measured on its own.
void print_locations(Ctx& ctx, const cleanup::CleanupFolders& folders) {
    const auto locations = cleanup::catalogue(*ctx.registry, folders);
    const auto processes = system::process_memory::make_platform_process_memory();
    const auto running = cleanup::running_set(*processes, locations);
    const cleanup::CleanupRules rules = cleanup::real_rules(ctx);
    for (const cleanup::CleanupLocation& location : locations) {
        // A fresh pass for each location starts its totals at zero, which is why empty totals
        // serve as the "before" value. A location whose clean_location call returns false prints
        // no line.
        cleanup::CleanupPass pass{folders.is_admin, {}, {}};
        if (cleanup::clean_location(location, running, rules, cleanup::CleanupMode::measure(), pass))
            print_location(location, {}, pass.totals);
    }
}

// The clean in one pass over the catalogue, each location's line printed as it is done.
cleanup::CleanupResult clean_printing(Ctx& ctx, const cleanup::CleanupFolders& folders) {
    const auto locations = cleanup::catalogue(*ctx.registry, folders);
    const auto processes = system::process_memory::make_platform_process_memory();
    const auto running = cleanup::running_set(*processes, locations);
    const cleanup::CleanupRules rules = cleanup::real_rules(ctx);
    const cleanup::CleanupMode mode = cleanup::CleanupMode::remove();
    // This one pass is shared by the whole loop, so its totals add up across locations and end up
    // as the result.
    cleanup::CleanupPass pass{ctx.machine->is_admin(), {}, {}};
    for (const cleanup::CleanupLocation& location : locations) {
        // Has to be a copy, because clean_location goes on changing pass.totals.
        const cleanup::CleanupTotals before = pass.totals;
        (void)cleanup::clean_location(location, running, rules, mode, pass); // deleting is never cancelled
        print_location(location, before, pass.totals);
    }
    // Runs once, after the last location and before the totals are moved out of the pass.
    cleanup::finish_pass(ctx, mode, cleanup::delivery_cache_folder(folders.windows), pass);
    // The move is explicit because a member of a local object isn't moved implicitly on return.
    return std::move(pass.totals);
}

} // namespace

// junk measure [--dev-caches] | junk measure --root FOLDER | junk clean
int junk_command(const Args& args) {
    if (args.size() < 3) return usage();
    // Options are accepted only when measuring, so `junk clean` with any extra word gets the usage
    // text and deletes nothing.
    const bool measuring = args[2] == "measure";
    if (!measuring && args[2] != "clean") return usage();
    std::optional<std::string> root;
    bool dev_caches = false;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (measuring && args[i] == "--dev-caches") {
            dev_caches = true;
        } else if (measuring && args[i] == "--root" && i + 1 < args.size()) {
            root = args[++i];
        } else {
            return usage();
        }
    }
    start_log(args);
    Ctx ctx = Ctx::make(data_dir(), platform::make_services(), std::make_shared<QueuedPoster>());
    // --root takes precedence: the catalogue isn't consulted and --dev-caches has no effect.
    if (root) return measure_root(ctx, *root);
    cleanup::CleanupFolders folders = cleanup::resolve_folders(ctx, ctx.machine->is_admin());
    // The flag can switch the developer caches on for this run but never off when the resolved
    // folders already include them.
    folders.clean_dev_caches = folders.clean_dev_caches || dev_caches;
    if (!measuring) {
        print_result(clean_printing(ctx, folders));
        return kOk;
    }
    print_locations(ctx, folders);
    // A second, separate measurement in one run gives the totals; they aren't summed from the
    // lines above, so files changing in between can make the two differ.
    print_result(cleanup::run_with_folders(ctx, folders, cleanup::CleanupMode::measure()));
    return kOk;
}

} // namespace kes::driver
