#pragma once
// The services of the Home bridge that background jobs call: the optimisation and its undo, and the
// loaders of the Home page's readings.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "health/diskhealth.h"
#include "health/memhealth.h"
#include "i18n/msg.h"
#include "optimize/optimizer.h"
#include "startup/startup_entry.h"
#include "undo/undo.h"

namespace kes::bridge::home {

using RunProgress = std::function<void(unsigned step, const i18n::Msg& text)>;

class OptimizeProvider {
public:
    virtual ~OptimizeProvider() = default;
    virtual Result<optimize::OptimizeResult, std::string> run_optimization(bool restore_point,
                                                                           const RunProgress& progress) = 0;
    virtual undo::UndoSummary undo_all(const undo::UndoProgress& progress) = 0;
    // Job thread: reads the undo log.
    virtual std::size_t undoable_count() = 0;
};

// The loaders of the Home data coordinator, called on its job threads.
class HomeDataProvider {
public:
    virtual ~HomeDataProvider() = default;
    // The speed-settings summary, an 8-byte value the Home page interprets.
    virtual Result<std::uint64_t, std::string> speed_settings() = 0;
    // The given last-optimised input combined with the newest optimisation of the undo log.
    virtual std::pair<bool, double> last_run_data(bool found, double time) = 0;
    virtual Result<std::vector<kes::startup::StartupEntry>, std::string> startup_programs() = 0;
    // The junk size without deleting; none when it stopped because cancel was raised.
    virtual Result<std::optional<std::uint64_t>, std::string> junk_probe(const std::atomic<bool>& cancel) = 0;
    // Every physical disk, sorted (the Windows disk first).
    virtual Result<std::vector<health::diskhealth::DriveEntry>, std::string> drive_health() = 0;
    virtual Result<health::memhealth::MemoryHealth, std::string> memory_health() = 0;
};

} // namespace kes::bridge::home
