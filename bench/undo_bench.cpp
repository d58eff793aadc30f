// Undoing a whole undo log on the simulated PC: a log of N pending entries, each putting back one registry
// value as an optimisation records it, replayed by the undo runner and marked undone. Each size is timed
// beside a quarter of it, A B A B, so the ratio of a pair is what a fourfold log costs: 4 where the run is
// linear in its entries. Each run writes the log afresh, then lists the pending entries and undoes them.
//   usage: undo_bench [PAIRS] [LARGEST]  (3 pairs and 4,000 entries unless given)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json_file.h"
#include "base/paths.h"
#include "base/pyjson.h"
#include "base/ui_queue.h"
#include "ctx.h"
#include "paired.h"
#include "platform/services.h"
#include "tweaks/allowlist.h"
#include "undo/history.h"
#include "undo/undo.h"

namespace {

using namespace kes;
using base::pyjson::JsonArray;
using base::pyjson::JsonInt;
using base::pyjson::JsonObject;
using base::pyjson::JsonValue;

// The "reg" operation that puts back one of the benchmark key's 64 DWORDs.
JsonValue registry_op(int value) {
    JsonObject op;
    op.set_str("op", "reg");
    op.set_str("hive", "HKCU");
    op.set_str("path", "Software\\KestruneBench");
    op.set_str("name", fmt::format("Value{}", value));
    op.set_bool("existed", true);
    op.set("value", JsonValue(JsonInt{std::to_string(value)}));
    op.set("type", JsonValue(JsonInt{"4"}));
    op.set_bool("key_existed", true);
    return JsonValue(std::move(op));
}

JsonValue pending_entry(int entry) {
    JsonObject e;
    e.set_str("id", fmt::format("{:032x}", entry + 1));
    e.set("v", JsonValue(JsonInt{"1"}));
    e.set_str("time", "2026-12-30T21:04:05");
    e.set_str("title", fmt::format("Turned off the background helper {}", entry));
    e.set_str("group", "tweaks");
    e.set_bool("undone", false);
    e.set("undo", JsonValue(JsonArray{registry_op(entry % 64)}));
    e.set_str("key", fmt::format("bench_tweak_{}", entry));
    e.set_str("source", "optimize");
    return JsonValue(std::move(e));
}

// The log's text as the program writes it.
std::string log_text(int entries) {
    JsonArray items;
    for (int entry = 0; entry < entries; ++entry)
        items.push_back(pending_entry(entry));
    return base::json_file::crlf(
        base::pyjson::dumps(JsonValue(std::move(items)), base::pyjson::UNDO_LOG_OPTIONS));
}

} // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 3;
    const int largest = argc > 2 ? std::atoi(argv[2]) : 4000;
    const auto root = std::filesystem::temp_directory_path() / "kes-bench-undo";
    std::filesystem::remove_all(root);
    ::setenv("KESTRUNE_SIM_ROOT", root.c_str(), 1);
    const platform::Services services = platform::make_services();
    const std::string data_dir = "C:\\Users\\User\\AppData\\Local\\Kestrune";
    Ctx ctx = Ctx::make(data_dir, services, std::make_shared<QueuedPoster>());
    (void)services.fs->create_dir_all(data_dir);
    const std::string log_path = base::paths::join(data_dir, "changes.json");
    // The operations count as this process's own, as an optimisation just recorded them.
    std::vector<JsonValue> ops;
    for (int value = 0; value < 64; ++value)
        ops.push_back(registry_op(value));
    undo::history::remember_ops(*ctx.history, ops);

    const auto undo_all = [&](int entries) {
        const std::string text = log_text(entries);
        return bench::Side{fmt::format("{} entries", entries), [&ctx, &services, log_path, text, entries] {
                               if (!services.fs->write(log_path, text)) std::abort();
                               auto pending =
                                   undo::history::pending_entries(*ctx.history, std::nullopt, "optimize");
                               const auto summary = undo::undo_entries(ctx, std::move(pending).value(),
                                                                       tweaks::allowlist::check_op, nullptr);
                               if (summary.undone != static_cast<std::uint32_t>(entries)) std::abort();
                           }};
    };
    for (const int size : {400, 1000, 4000}) {
        if (size > largest) break;
        bench::paired(fmt::format("undo-all of {} entries beside {}", size, size / 4), undo_all(size),
                      undo_all(size / 4), pairs, 0.01);
    }
    std::filesystem::remove_all(root);
    return 0;
}
