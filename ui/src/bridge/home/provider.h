#pragma once
// The optimisation's service on this machine: the engine run with the program's own steps (restore
// point, memory release, junk clean-up) over the tweak catalogue, and the undo of what it changed.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "bridge/home/home_providers.h"
#include "ctx.h"
#include "health/home_data.h"

namespace kes::ui::bridge::home {

class MachineOptimizeProvider final : public kes::bridge::home::OptimizeProvider {
public:
    explicit MachineOptimizeProvider(Ctx ctx) : ctx_(std::move(ctx)) {}

    // Job thread.
    Result<optimize::OptimizeResult, std::string>
    run_optimization(bool restore_point, const kes::bridge::home::RunProgress& progress) override;
    undo::UndoSummary undo_all(const undo::UndoProgress& progress) override;
    // The undo log's entries from an optimisation that can still be put back.
    std::size_t undoable_count() override;

private:
    Ctx ctx_;
};

// The Home readings on this machine, each loaded on the coordinator's job thread of its kind.
class MachineHomeData final : public kes::bridge::home::HomeDataProvider {
public:
    MachineHomeData(Ctx ctx, std::shared_ptr<health::diskhealth::DeviceService> devices);

    // "on" in the low 32 bits, "total" in the high ones: the settings that apply and could be read.
    Result<std::uint64_t, std::string> speed_settings() override;
    // The later of the given time (when above 0) and the newest optimisation in the undo log.
    std::pair<bool, double> last_run_data(bool found, double time) override;
    // The startup list without the program's own entry.
    Result<std::vector<startup::StartupEntry>, std::string> startup_programs() override;
    Result<std::optional<std::uint64_t>, std::string> junk_probe(const std::atomic<bool>& cancel) override;
    Result<std::vector<health::diskhealth::DriveEntry>, std::string> drive_health() override;
    Result<health::memhealth::MemoryHealth, std::string> memory_health() override;

private:
    const Ctx ctx_;
    const std::shared_ptr<health::diskhealth::DeviceService> devices_;
};

// The newest optimisation of the undo log entries as seconds since 1970, or the given start when later.
std::optional<double> newest_optimization(std::optional<double> start,
                                          const std::vector<base::pyjson::JsonObject>& entries,
                                          const health::home_data::LocalTimeOf& local_time_of);

// The health of one disk, given its description when it could be read.
using DiskCheck = std::function<health::diskhealth::DiskHealth(
    std::uint32_t disk, const std::optional<health::diskhealth::DeviceDescriptor>&)>;
// The disks the Home page speaks of, sorted: every disk present or holding a drive letter, except the
// external, virtual and removable ones; the Windows disk is never left out.
std::vector<health::diskhealth::DriveEntry> home_drives(health::diskhealth::DeviceService& devices,
                                                        std::string_view windows_dir, const DiskCheck& check);

} // namespace kes::ui::bridge::home
