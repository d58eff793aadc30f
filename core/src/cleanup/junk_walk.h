#pragma once
// The walk of a clean-up run over its locations: decides location by location and root by root what
// may be touched, then counts (measure) or deletes by handle (delete) what is old enough, writable and
// really there.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "cleanup/catalogue.h"
#include "ctx.h"
#include "i18n/msg.h"
#include "platform/no_follow.h"

namespace kes::cleanup {

struct CleanupMode {
    bool deleting = false;
    // Measure only: raised by another thread to stop the run; it outlives the run.
    const std::atomic<bool>* cancel = nullptr;

    static CleanupMode measure(const std::atomic<bool>* flag = nullptr) { return {false, flag}; }
    static CleanupMode remove() { return {true, nullptr}; }
    bool cancelled() const { return !deleting && cancel && cancel->load(); }
};

struct CleanupTotals {
    std::vector<i18n::Msg> browsers_open;
    std::vector<i18n::Msg> apps_open;
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    std::uint32_t skipped_for_admin = 0;
};

// Cancelled, or the totals.
using CleanupResult = std::optional<CleanupTotals>;

using ListDir = std::function<Result<std::vector<std::string>>(std::string_view folder)>;

struct CleanupRules {
    std::unordered_set<std::string> protected_keys;
    // Folders are listed through their held handles. When this is set, it is also asked for each folder
    // by the path it was reached by, and only the names it gives are taken.
    ListDir list_dir;
    double now = 0;
    double min_age = 86'400;
};

// One run's state across its locations.
struct CleanupPass {
    bool elevated = false;
    std::unordered_set<std::string> seen;
    CleanupTotals totals;
};

// One location of a run, added into the pass; false when the run was cancelled.
bool clean_location(const CleanupLocation& location, const std::unordered_set<std::string>& running,
                    const CleanupRules& rules, const CleanupMode& mode, CleanupPass& pass);
// After the last location: the Delivery Optimization cache and the DNS flush.
void finish_pass(Ctx& ctx, const CleanupMode& mode, const std::string& delivery_cache, CleanupPass& pass);
// The locations in order, then the end of the pass.
CleanupResult clean_locations(Ctx& ctx, const std::vector<CleanupLocation>& locations,
                              const std::unordered_set<std::string>& running, const CleanupRules& rules,
                              const CleanupMode& mode, const std::string& delivery_cache);
// One held folder, reached by the path given: true when the run was cancelled.
bool delete_entry(const platform::HeldFolder& folder, const std::string& reached,
                  const std::optional<std::string>& pattern, const CleanupRules& rules,
                  const CleanupMode& mode, CleanupTotals& totals, unsigned depth);
Result<void> folder_size(const std::string& folder, std::uint64_t& total);
std::vector<std::string> exclusion_keys(const CleanupLocation& location);
// The comparison form the engine keys paths by.
std::string path_key(std::string_view path);

} // namespace kes::cleanup
