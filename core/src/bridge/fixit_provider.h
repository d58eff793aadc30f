#pragma once
// The Fix-it tools page's service that its jobs call.

#include <cstdint>
#include <optional>
#include <string>

#include "health/memhealth.h"
#include "repair/repair_actions.h"
#include "base/result.h"

namespace kes::bridge::fixit {

using repair::RecycleBinInfo;

class FixitProvider {
public:
    virtual ~FixitProvider() = default;
    // The Recycle Bin of all drives; none when the query fails.
    virtual std::optional<RecycleBinInfo> recycle_bin_info() = 0;
    virtual Result<memhealth::MemoryHealth, std::string> memory_health() = 0;
};

} // namespace kes::bridge::fixit
