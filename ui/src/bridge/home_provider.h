#pragma once
// The optimisation's service on this machine: the engine run with the program's own steps (restore
// point, memory release, junk clean-up) over the tweak catalogue, and the undo of what it changed.

#include <memory>

#include "bridge/home_providers.h"
#include "ctx.h"

namespace kes::ui::bridge::home {

class MachineOptimizeProvider final : public kes::bridge::home::OptimizeProvider {
public:
    explicit MachineOptimizeProvider(Ctx ctx) : ctx_(std::move(ctx)) {}

    // Job thread.
    Result<optimizer::OptimizeResult, std::string>
    run_optimization(bool restore_point, const kes::bridge::home::RunProgress& progress) override;
    optimizer::UndoSummary undo_all(const optimizer::UndoProgress& progress) override;
    // UI thread: the undo log's entries from an optimisation that can still be put back.
    std::size_t undoable_count() override;
    bool has_undoable() override;

private:
    Ctx ctx_;
};

// The Home readings' loaders are not part of this build yet: each reading reports that it couldn't be
// read, so the Home page shows it as not checked.
class PendingHomeData final : public kes::bridge::home::HomeDataProvider {
public:
    Result<std::uint64_t, std::string> speed_settings() override;
    std::pair<bool, double> last_run_data(bool found, double time) override;
    Result<std::vector<startup::StartupEntry>, std::string> startup_programs() override;
    Result<std::optional<std::uint64_t>, std::string> junk_probe(const std::atomic<bool>& cancel) override;
    Result<std::vector<diskhealth::DriveEntry>, std::string> drive_health() override;
    Result<memhealth::MemoryHealth, std::string> memory_health() override;
};

} // namespace kes::ui::bridge::home
