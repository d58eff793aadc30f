// The storage replies of a disk on any bytes: device number, descriptor, removable media, seek
// penalty, the NVMe health log with its readings, and PowerShell's health output.
#include <cstdint>
#include <string>

#include "health/diskhealth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes::health::diskhealth;
    const std::string reply(reinterpret_cast<const char*>(data), size);
    (void)parse_device_number(reply);
    (void)parse_device_descriptor(reply);
    (void)parse_removable(reply);
    (void)parse_seek_penalty(reply);
    if (const auto log = parse_health_log(reply)) (void)verdict(health_from_log(*log, "model"));
    (void)parse_health_output(reply);
    return 0;
}
