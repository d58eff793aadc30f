#pragma once
// Storage queries: which physical disks exist, which fixed drive letters live on which disk, which
// disk holds Windows, a disk's bus type, product name, removable flag and seek penalty, the NVMe health
// log, and Windows' own health status through PowerShell. Every query answers with values or errors
// and shows nothing; callers decide what a failure means.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "system/proc.h"

namespace kes::health::diskhealth {

inline constexpr std::uint32_t kIoctlStorageQueryProperty = 0x002D1400;
inline constexpr std::uint32_t kIoctlStorageGetDeviceNumber = 0x002D1080;
inline constexpr std::uint32_t kIoctlDiskPerformance = 0x00070020;

inline constexpr std::uint32_t kStorageDeviceProperty = 0;
inline constexpr std::uint32_t kStorageDeviceSeekPenaltyProperty = 7;
inline constexpr std::uint32_t kStorageDeviceProtocolSpecificProperty = 50;

inline constexpr std::uint32_t kFileDeviceDisk = 7;
inline constexpr std::uint32_t kBusTypeNvme = 17;

// The device calls the queries are made of.
class DeviceService {
public:
    virtual ~DeviceService() = default;
    // Opens the device asking for no access rights, sends one control call whose single buffer holds
    // the input and is as long as the larger of input and reply, and answers the bytes returned, never
    // more than reply_size.
    virtual Result<std::string> device_ioctl(std::string_view path, std::uint32_t code,
                                             std::string_view input, std::size_t reply_size) = 0;
    // The drive-letter bit mask, bit 0 for A.
    virtual std::uint32_t logical_drives() = 0;
    // The drive type of "X:\" is a fixed drive.
    virtual bool is_fixed_drive(char letter) = 0;
    // The first target the system names for "X:"; empty when it names none.
    virtual std::string dos_device(char letter) = 0;
};

// The devices of this platform: the system's on Windows; on Linux this machine's own disks, answered
// in the Windows reply layouts, with the simulated PC's drive letters on them.
std::shared_ptr<DeviceService> make_platform_devices();

struct DeviceDescriptor {
    std::uint32_t bus_type = 0;
    std::string product{};

    friend bool operator==(const DeviceDescriptor&, const DeviceDescriptor&) = default;
};

enum class SeekPenalty { Yes, No, Unknown };

struct PowershellHealth {
    std::optional<std::string> health_status;
    std::optional<std::string> media_type;

    friend bool operator==(const PowershellHealth&, const PowershellHealth&) = default;
};

struct DeviceNumber {
    std::uint32_t device_type = 0;
    std::uint32_t device_number = 0;
};

// "\\.\PhysicalDrive{n}".
std::string physical_drive_path(std::uint32_t disk);

// The property query for one property: id, standard query type, then the extra parameters; padded
// with zeros to 12 bytes.
std::string property_query(std::uint32_t property_id, std::string_view extra = {});
// The 40-byte request for the NVMe SMART / health information log page.
std::string nvme_log_request();

// The reply walkers, over the bytes a control call returned.
Result<DeviceNumber> parse_device_number(std::string_view reply);
Result<DeviceDescriptor> parse_device_descriptor(std::string_view reply);
bool parse_removable(std::string_view reply);
SeekPenalty parse_seek_penalty(std::string_view reply);
Result<std::string> parse_health_log(std::string_view reply);
// The status and media type from PowerShell's output ("Healthy|SSD"), its last line counting.
PowershellHealth parse_health_output(std::string_view output);

Result<DeviceNumber> device_number(DeviceService& devices, std::string_view path);
// The disk of the drive the Windows folder is on ("C:" when the folder names no drive).
Result<std::uint32_t> system_disk_number(DeviceService& devices, std::string_view windows_dir);
Result<DeviceDescriptor> query_device_descriptor(DeviceService& devices, std::uint32_t disk);
bool is_removable(DeviceService& devices, std::uint32_t disk);
SeekPenalty seek_penalty(DeviceService& devices, std::uint32_t disk);
// The 512 bytes of the log.
Result<std::string> nvme_health_log(DeviceService& devices, std::uint32_t disk);
PowershellHealth powershell_health(system::proc::ProcessRunner& runner, std::uint32_t disk);
bool physical_drive_exists(DeviceService& devices, std::uint32_t disk);
// The disks numbered 0 to 32 that exist, ascending.
std::vector<std::uint32_t> physical_disks(DeviceService& devices);
// (letter, disk) of every fixed drive that is not a substituted folder, in letter order.
std::vector<std::pair<char, std::uint32_t>> fixed_drive_disks(DeviceService& devices);

using u128 = unsigned __int128;

enum class MediaKind : std::uint8_t { Ssd = 0, Hdd = 1, Unknown = 2 };
enum class DriveVerdict : std::uint8_t { Good = 0, NeedsAttention = 1, AtRisk = 2, Unknown = 3 };

// The check of one physical disk; a reading no source gave is absent.
struct DiskHealth {
    std::optional<u128> power_on_hours;
    std::optional<u128> bytes_written;
    std::optional<u128> media_errors;
    std::optional<u128> unsafe_shutdowns;
    std::string model{};
    std::optional<std::string> health_status;
    std::optional<std::uint32_t> life_percent;
    std::optional<std::uint32_t> available_spare;
    std::optional<std::uint32_t> spare_threshold;
    std::optional<std::int32_t> temperature_c;
    bool has_health_log = false;
    bool temperature_warning = false;
    MediaKind media = MediaKind::Unknown;
    DriveVerdict verdict = DriveVerdict::Unknown;
    std::uint8_t critical_warning = 0;

    friend bool operator==(const DiskHealth&, const DiskHealth&) = default;
};

struct DriveEntry {
    DiskHealth health;
    std::vector<char> letters;
    std::uint32_t disk_number = 0;
    bool is_system = false;
};

// The readings of a 512-byte NVMe SMART / health log.
DiskHealth health_from_log(std::string_view log, std::string model);
// The NVMe log when the bus is NVMe and the log reads; else the seek penalty and Windows' own status.
DiskHealth check_disk(system::proc::ProcessRunner& runner, DeviceService& devices, std::uint32_t disk,
                      const std::optional<DeviceDescriptor>& descriptor);
// The verdict of the readings (their own verdict field is ignored).
DriveVerdict verdict(const DiskHealth& health);
// The Windows disk first, then by first drive letter (disks without letters last), then by number.
void sort_drives(std::vector<DriveEntry>& drives);

} // namespace kes::health::diskhealth
