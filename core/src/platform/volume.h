#pragma once
// The size of a volume and the bytes free on it, as the platform answers them for a drive root
// ("C:\"); on Linux the simulated PC answers for the folder its drive letter maps to.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace kes::platform {

struct VolumeSpace {
    std::uint64_t total = 0;
    std::uint64_t free = 0; // the whole volume's, not the caller's quota
    friend bool operator==(const VolumeSpace&, const VolumeSpace&) = default;
};

Result<VolumeSpace> volume_space(std::string_view root);

// The figures of a volume that counts in blocks; none when a size in bytes would not fit in 64
// bits, which no real volume reaches: such figures are damaged, not a volume of that size.
inline std::optional<VolumeSpace> space_from_blocks(std::uint64_t blocks, std::uint64_t free_blocks,
                                                    std::uint64_t block_size) {
    VolumeSpace space;
    if (__builtin_mul_overflow(blocks, block_size, &space.total)) return std::nullopt;
    if (__builtin_mul_overflow(free_blocks, block_size, &space.free)) return std::nullopt;
    return space;
}

} // namespace kes::platform
