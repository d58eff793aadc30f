#pragma once
// The health records of the drives and of the memory, as far as the core's own code reads them;
// the health checks fill in the rest.

#include <cstdint>

namespace kes::health {

struct DiskHealth {
    bool windows_drive = false; // the drive that holds the Windows folder
    friend bool operator==(const DiskHealth&, const DiskHealth&) = default;
};

struct MemoryHealth {
    static constexpr std::uint8_t kVerdictUnknown = 3;
    std::uint8_t verdict = kVerdictUnknown;
    friend bool operator==(const MemoryHealth&, const MemoryHealth&) = default;
};

} // namespace kes::health
