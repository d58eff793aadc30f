// The hardware-error record reader on any bytes, both as the record itself and as its RawData text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "health/memhealth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes::health::memhealth;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto severities = memory_section_severities(bytes);
    if (!severities.empty() && severities.size() > (size - 128) / 72) std::abort();
    for (std::uint32_t severity : severities) {
        // A section's own severity when it is a CPER code, else the record's.
        const std::uint32_t record = static_cast<std::uint32_t>(data[12] | data[13] << 8 | data[14] << 16) |
                                     static_cast<std::uint32_t>(data[15]) << 24;
        if (severity >= 4 && severity != record) std::abort();
    }
    const auto decoded = decode_hex(bytes);
    if (decoded && decoded->size() > size / 2) std::abort();
    (void)classify(LoggedEvent{0, 0, {{"RawData", bytes}}});
    return 0;
}
