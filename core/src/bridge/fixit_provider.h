#pragma once
// The Fix-it tools page's service that its jobs call.

#include <cstdint>
#include <optional>
#include <string>

#include "health_records.h"
#include "result.h"

namespace kes::bridge::fixit {

struct RecycleBinInfo {
    std::int64_t size = 0; // bytes
    std::int64_t items = 0;
    friend bool operator==(const RecycleBinInfo&, const RecycleBinInfo&) = default;
};

class FixitProvider {
public:
    virtual ~FixitProvider() = default;
    // The Recycle Bin of all drives; none when the query fails.
    virtual std::optional<RecycleBinInfo> recycle_bin_info() = 0;
    virtual Result<health::MemoryHealth, std::string> memory_health() = 0;
};

} // namespace kes::bridge::fixit
