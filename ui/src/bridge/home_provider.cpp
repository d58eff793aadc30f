/*
 * Optimisation runs and undo are passed to the optimizer engine, while the second provider answers
 * its readings with a fixed failure. A run feeds the machine's catalogue, its hooks and the
 * caller's progress callback to the engine. The undo and the count both reread the history on each
 * call, so no tally is kept here that could go stale.
 */
#include "bridge/home_provider.h"

#include "tweaks/catalogue.h"
#include "undo/history.h"

namespace kes::ui::bridge::home {

namespace {

constexpr std::string_view kOptimizeSource = "optimize";
constexpr const char* kNotBuilt = "this reading is not part of this build yet";

// Both undo_all and undoable_count select through this one source filter, so the count shown and
// the entries put back follow the same rule.
std::vector<pyjson::JsonObject> pending_optimize_entries(History& history) {
    return history::pending_entries(history, std::nullopt, kOptimizeSource);
}

} // namespace

Result<optimizer::OptimizeResult, std::string>
MachineOptimizeProvider::run_optimization(bool restore_point,
                                          const kes::bridge::home::RunProgress& progress) {
    // The engine's own step lines are kept in English: the results view renders them later.
    const optimizer::OptimizeHooks hooks = optimizer::machine_hooks(ctx_, i18n::Lang::En);
    return optimizer::run(tweaks::machine_catalogue(), hooks, progress, restore_point);
}

optimizer::UndoSummary MachineOptimizeProvider::undo_all(const optimizer::UndoProgress& progress) {
    Ctx ctx = ctx_;
    return optimizer::undo_entries(ctx, pending_optimize_entries(*ctx.history), progress);
}

std::size_t MachineOptimizeProvider::undoable_count() {
    return pending_optimize_entries(*ctx_.history).size();
}

bool MachineOptimizeProvider::has_undoable() {
    return undoable_count() > 0;
}

Result<std::uint64_t, std::string> PendingHomeData::speed_settings() {
    return fail(std::string(kNotBuilt));
}

// Unlike the other readings this one can't fail: the caller's pair comes back as given, so (false,
// 0) returns {false, 0}.
std::pair<bool, double> PendingHomeData::last_run_data(bool found, double time) {
    return {found, time};
}

Result<std::vector<startup::StartupEntry>, std::string> PendingHomeData::startup_programs() {
    return fail(std::string(kNotBuilt));
}

Result<std::optional<std::uint64_t>, std::string> PendingHomeData::junk_probe(const std::atomic<bool>&) {
    return fail(std::string(kNotBuilt));
}

Result<std::vector<diskhealth::DriveEntry>, std::string> PendingHomeData::drive_health() {
    return fail(std::string(kNotBuilt));
}

Result<memhealth::MemoryHealth, std::string> PendingHomeData::memory_health() {
    return fail(std::string(kNotBuilt));
}

} // namespace kes::ui::bridge::home
