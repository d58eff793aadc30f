#pragma once
// The firmware tables the system hands out, as GetSystemFirmwareTable answers them.

#include <cstdint>
#include <span>

namespace kes::platform {

// 'RSMB': the raw SMBIOS data, a small header of the system's followed by the table.
inline constexpr std::uint32_t kFirmwareRawSmbios = 0x52534D42;

// Copies the table into buffer when it is large enough; answers the table's size in bytes either way
// (so an empty buffer asks for the size), or 0 when there is no such table.
std::uint32_t system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                    std::span<std::uint8_t> buffer);

} // namespace kes::platform
