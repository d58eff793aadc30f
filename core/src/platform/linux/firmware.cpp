// This machine's own SMBIOS table, when the kernel lets us read it (it does for root), in the layout
// Windows hands out: calling method, major, minor and DMI revision, the table length, then the table.

#include "platform/firmware.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace kes::platform {

namespace {

constexpr const char* kTableFile = "/sys/firmware/dmi/tables/DMI";
constexpr const char* kEntryPointFile = "/sys/firmware/dmi/tables/smbios_entry_point";
constexpr std::size_t kHeaderSize = 8;

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Major version, minor version and DMI revision from the "_SM3_" or "_SM_" entry point; zeros when
// it cannot be read, since nothing of ours depends on them.
void put_versions(const std::string& entry, std::string& header) {
    if (entry.size() >= 10 && entry.compare(0, 5, "_SM3_") == 0) {
        header[1] = entry[7];
        header[2] = entry[8];
        header[3] = entry[9];
    } else if (entry.size() >= 8 && entry.compare(0, 4, "_SM_") == 0) {
        header[1] = entry[6];
        header[2] = entry[7];
    }
}

std::string raw_smbios() {
    const std::string table = read_file(kTableFile);
    if (table.empty() || table.size() > std::numeric_limits<std::uint32_t>::max() - kHeaderSize) return {};
    std::string raw(kHeaderSize, '\0');
    put_versions(read_file(kEntryPointFile), raw);
    const auto length = static_cast<std::uint32_t>(table.size());
    for (int i = 0; i < 4; ++i)
        raw[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return raw + table;
}

} // namespace

std::uint32_t system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                    std::span<std::uint8_t> buffer) {
    if (provider != kFirmwareRawSmbios || table_id != 0) return 0;
    const std::string raw = raw_smbios();
    if (raw.size() <= buffer.size()) std::copy(raw.begin(), raw.end(), buffer.begin());
    return static_cast<std::uint32_t>(raw.size());
}

} // namespace kes::platform
