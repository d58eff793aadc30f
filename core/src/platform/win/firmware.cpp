#include "platform/firmware.h"

#include <windows.h>

namespace kes::platform {

std::uint32_t system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                    std::span<std::uint8_t> buffer) {
    return GetSystemFirmwareTable(provider, table_id, buffer.empty() ? nullptr : buffer.data(),
                                  static_cast<DWORD>(buffer.size()));
}

} // namespace kes::platform
