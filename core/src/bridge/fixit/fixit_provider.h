#pragma once
// The Fix-it tools page's service that its jobs call.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "ctx.h"
#include "health/memhealth.h"
#include "repair/repair_actions.h"

namespace kes::bridge::fixit {

using repair::RecycleBinInfo;

class FixitProvider {
public:
    virtual ~FixitProvider() = default;
    // A new actions object for one tool run, over the context's runner, machine and clock.
    virtual std::shared_ptr<repair::RepairActions> repair_actions() = 0;
    // The Recycle Bin of all drives; none when the query fails.
    virtual std::optional<RecycleBinInfo> recycle_bin_info() = 0;
    virtual Result<health::memhealth::MemoryHealth, std::string> memory_health() = 0;
};

// The provider over its own copy of the context; it keeps no state, so any thread may call it.
std::shared_ptr<FixitProvider> make_fixit_provider(Ctx ctx);

} // namespace kes::bridge::fixit
