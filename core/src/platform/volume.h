#pragma once
// The size of a volume and the bytes free on it, as the platform answers them for a drive root
// ("C:\"); on Linux the simulated PC answers for the folder its drive letter maps to.

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace kes::platform {

struct VolumeSpace {
    std::uint64_t total = 0;
    std::uint64_t free = 0; // the whole volume's, not the caller's quota
    friend bool operator==(const VolumeSpace&, const VolumeSpace&) = default;
};

Result<VolumeSpace> volume_space(std::string_view root);

} // namespace kes::platform
