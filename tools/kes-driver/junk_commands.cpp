#include <fmt/format.h>

#include "optimize/automem.h"
#include "cleanup/engine.h"
#include "cleanup/patterns.h"
#include "cleanup/run.h"
#include "commands.h"
#include "i18n/msg.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "base/ui_queue.h"

namespace kes::driver {

namespace {

void print_result(const cleanup::CleanupResult& result) {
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
    rules.list_dir = [](std::string_view path) { return platform::list_dir(path); };
    rules.now = ctx.clock->wall_now();
    const auto before = cleanup::walk(folder);
    if (before.empty()) {
        fmt::print(stderr, "no such folder: {}\n", folder);
        return kFailed;
    }
    const cleanup::CleanupResult result =
        cleanup::clean_locations(ctx, {location}, {}, rules, cleanup::CleanupMode::measure(), "");
    print_result(result);
    return kOk;
}

// Per location, what could go and what was left alone and why.
void print_locations(Ctx& ctx, const cleanup::CleanupFolders& folders) {
    const auto locations = cleanup::catalogue(*ctx.registry, folders);
    const auto processes = automem::make_platform_process_memory();
    const auto running = cleanup::running_set(*processes, locations);
    const cleanup::CleanupRules rules = cleanup::real_rules(ctx);
    for (const cleanup::CleanupLocation& location : locations) {
        const std::string label = i18n::render(location.label, i18n::Lang::En);
        const auto one =
            cleanup::clean_locations(ctx, {location}, running, rules, cleanup::CleanupMode::measure(), "");
        if (!one) continue;
        if (one->skipped_for_admin > (folders.is_admin ? 0u : 1u)) {
            fmt::print("{}: left alone, needs administrator\n", label);
        } else if (!one->browsers_open.empty() || !one->apps_open.empty()) {
            fmt::print("{}: left alone, its program is open\n", label);
        } else {
            fmt::print("{}: {} bytes in {} files\n", label, one->bytes, one->files);
        }
    }
}

} // namespace

// junk measure [--dev-caches] | junk measure --root FOLDER | junk clean
int junk_command(const Args& args) {
    if (args.size() < 3) return usage();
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
    Ctx ctx = platform::make_ctx(platform::make_services(), data_dir(), std::make_shared<QueuedPoster>());
    if (root) return measure_root(ctx, *root);
    cleanup::CleanupFolders folders = cleanup::resolve_folders(ctx, ctx.machine->is_admin());
    folders.clean_dev_caches = folders.clean_dev_caches || dev_caches;
    print_locations(ctx, folders);
    const cleanup::CleanupResult result = cleanup::run_with_folders(
        ctx, folders, measuring ? cleanup::CleanupMode::measure() : cleanup::CleanupMode::remove());
    print_result(result);
    return kOk;
}

} // namespace kes::driver
