// A whole optimisation on the simulated PC (restore point off, no junk step), followed by the undo of
// everything it changed so that every run starts from the same state, beside its floor: as many
// registry writes as the optimisation and its undo make, made straight on the same simulated PC.
// Reports the registry operations of a run too.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/ui_queue.h"
#include "ctx.h"
#include "optimize/automem.h"
#include "optimize/optimizer.h"
#include "paired.h"
#include "platform/process.h"
#include "platform/services.h"
#include "reg/registry.h"
#include "tweaks/allowlist.h"
#include "undo/history.h"
#include "undo/undo.h"

namespace {

using namespace kes;

// Counts every call that reaches the registry.
class CountingRegistry : public reg::Registry {
public:
    // Must be given the registry being wrapped before services.registry is pointed at this object,
    // or inner_ would refer back to the wrapper.
    explicit CountingRegistry(std::shared_ptr<reg::Registry> inner) : inner_(std::move(inner)) {}
    // Atomic, so the count stays right if calls come from several threads. It is never reset:
    // readers take a difference between two moments.
    std::atomic<std::uint64_t> calls{0};

    Result<bool> key_exists(reg::Hive h, std::string_view p, reg::RegView v) override {
        // The comma operator counts first and then returns the inner result unchanged, so a call
        // that fails is counted as well. The other overrides work the same way.
        return ++calls, inner_->key_exists(h, p, v);
    }
    Result<std::optional<reg::RegValue>> read_value(reg::Hive h, std::string_view p, std::string_view n,
                                                    reg::RegView v) override {
        return ++calls, inner_->read_value(h, p, n, v);
    }
    Result<void> set_value(reg::Hive h, std::string_view p, std::string_view n,
                           const reg::RegValue& v) override {
        return ++calls, inner_->set_value(h, p, n, v);
    }
    Result<void> delete_value(reg::Hive h, std::string_view p, std::string_view n) override {
        return ++calls, inner_->delete_value(h, p, n);
    }
    Result<reg::KeyInfo> query_info(reg::Hive h, std::string_view p) override {
        return ++calls, inner_->query_info(h, p);
    }
    Result<void> delete_key(reg::Hive h, std::string_view p) override {
        return ++calls, inner_->delete_key(h, p);
    }
    Result<std::vector<reg::NamedValue>> list_values(reg::Hive h, std::string_view p,
                                                     reg::RegView v) override {
        return ++calls, inner_->list_values(h, p, v);
    }
    Result<std::vector<std::string>> list_subkeys(reg::Hive h, std::string_view p, reg::RegView v) override {
        return ++calls, inner_->list_subkeys(h, p, v);
    }

private:
    // Shared ownership keeps the wrapped registry alive once services.registry no longer points to
    // it.
    std::shared_ptr<reg::Registry> inner_;
};

} // namespace

int main() {
    const auto root = std::filesystem::temp_directory_path() / "kes-bench-optimize";
    // The folder name is fixed, so a run that was cut short may have left its tree here; a missing
    // folder is not an error.
    std::filesystem::remove_all(root);
    ::setenv("KESTRUNE_SIM_ROOT", root.c_str(), 1);
    platform::Services services = platform::make_services();
    // Kept under its own type because calls is not reachable through the base pointer in services.
    auto registry = std::make_shared<CountingRegistry>(services.registry);
    // Swapped in before Ctx::make, so the context is built from services that already count.
    services.registry = registry;
    const std::string data_dir = "C:\\Users\\User\\AppData\\Local\\Kestrune";
    Ctx ctx = Ctx::make(data_dir, services, std::make_shared<QueuedPoster>());
    // Each hook returns a fixed result at once, so none of them adds work to the timed run.
    const optimize::OptimizeHooks hooks{
        ctx, [] { return optimize::StepResult<bool>(false); },
        [] { return optimize::StepResult<optimize::MemoryFreed>(optimize::MemoryFreed{}); },
        [] { return optimize::StepResult<std::optional<optimize::JunkSummary>>(std::nullopt); }};
    const auto& catalogue = tweaks::machine_catalogue();
    // Overwritten by each run, not summed, so they end up holding the last run's figures.
    std::uint64_t optimize_calls = 0, total_calls = 0, applied = 0;
    const auto optimize_and_undo = [&] {
        const std::uint64_t before = registry->calls;
        const auto result = optimize::run(
            catalogue, hooks, [](unsigned, const i18n::Msg&) {}, false);
        // Read before the undo starts. With the counter at 500 before, 620 here and 700 after the
        // undo, optimize_calls is 120 and total_calls 200.
        optimize_calls = registry->calls - before;
        applied = result.applied;
        // Without the undo, the next run would start from the already changed state and time
        // different work.
        undo::undo_entries(ctx,
                           undo::history::pending_entries(*ctx.history, std::nullopt, "optimize").value(),
                           tweaks::allowlist::check_op, [](std::uint32_t, const i18n::Msg&) {});
        // Reads and listings count here as much as writes; the floor makes one set_value for each
        // of them.
        total_calls = registry->calls - before;
    };
    // An untimed run that fills total_calls, which the floor captures by reference; at 0 its loop
    // would write nothing.
    optimize_and_undo();
    // The number 1 as a DWORD, lowest byte first.
    const reg::RegValue value{{1, 0, 0, 0}, reg::kRegDword};
    // The ratio is the first side over the second: 3.00 means the optimisation and its undo take
    // three times as long as the bare writes.
    bench::paired("an optimisation and its undo", {"optimize + undo", optimize_and_undo},
                  {"bare registry writes",
                   [&] {
                       // These writes pass through the counting wrapper too, so both sides bear
                       // its cost; the other side's figures are differences and stay unaffected.
                       // Writing one value over and over keeps the registry from growing.
                       for (std::uint64_t i = 0; i < total_calls; ++i)
                           (void)services.registry->set_value(reg::Hive::CurrentUser,
                                                              "Software\\KestruneBench", "Value", value);
                   }},
                  5);
    std::printf("registry operations: %llu a run, %llu of them the optimisation's; tweaks applied: %llu\n",
                static_cast<unsigned long long>(total_calls), static_cast<unsigned long long>(optimize_calls),
                static_cast<unsigned long long>(applied));
    std::filesystem::remove_all(root);
    return 0;
}
