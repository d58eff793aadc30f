// The SMBIOS walk on any raw firmware buffer: every module it finds holds what a populated socket can.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/utf.h"
#include "health/memhealth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes;
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const auto table = health::memhealth::smbios_table(raw);
    if (!table) return 0;
    for (const health::memhealth::MemoryModule& module : health::memhealth::memory_modules(*table)) {
        if (module.speed == 0u || module.configured_speed == 0u) std::abort();
        if (module.size_mb > 0x7FFFFFFF) std::abort();
        if (!base::utf::is_valid_utf8(module.manufacturer)) std::abort();
    }
    return 0;
}
