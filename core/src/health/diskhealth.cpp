/*
 * Asks storage devices about their disks through DeviceService control calls, decodes the raw
 * reply bytes and condenses the readings into a verdict. The request builders and parsers work on
 * bytes alone; the query functions put a device call between them. check_disk joins the parts: an
 * NVMe disk whose health log reads is judged from that log, while other disks are described by
 * their seek penalty and PowerShell's answer. The parsers check a reply's length before they read
 * it, because the small byte readers do not.
 */
#include "diskhealth.h"

#include <algorithm>
#include <cstring>

#include "base/unicode.h"
#include "base/utf.h"

namespace kes::health::diskhealth {

namespace {

constexpr std::uint32_t kMaxDisk = 32;
constexpr std::size_t kHealthLogSize = 512;

// The caller must have made sure that offset + 4 lies within bytes. memcpy is used because the
// field need not be aligned; the byte order is the machine's own, as in put_u32.
std::uint32_t u32_at(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

void put_u32(std::string& bytes, std::uint32_t value) {
    char raw[4];
    std::memcpy(raw, &value, sizeof raw);
    bytes.append(raw, sizeof raw);
}

IoError short_reply() {
    return IoError::make(IoErrorKind::Uncategorized, "short reply");
}

// The same set of line boundaries as Python's str.splitlines, so more than "\n" and "\r" ends a
// line.
bool is_line_break(char32_t c) {
    switch (c) {
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// decode_utf8 moves pos past the character it read, so start lands just behind the latest break:
// "note\r\nHealthy|SSD" gives "Healthy|SSD". Text that ends in a break gives an empty view, which
// is why parse_health_output trims first.
std::string_view last_line(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (is_line_break(base::utf::decode_utf8(text, pos))) start = pos;
    }
    return text.substr(start);
}

std::optional<std::string> non_empty(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

// The drive letter a Windows folder path begins with, plain or behind the long-path prefix.
std::optional<char> drive_of(std::string_view path) {
    // With the empty prefix, "D:\Windows" matches at once. "\\?\D:\Windows" fails that round
    // because it begins with a backslash, then matches the second prefix and also gives 'D'. A
    // network path gives none.
    for (std::string_view prefix : {std::string_view(), std::string_view("\\\\?\\")}) {
        if (path.size() < prefix.size() + 2 || path.substr(0, prefix.size()) != prefix) continue;
        const char letter = path[prefix.size()];
        const bool ascii_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
        if (ascii_letter && path[prefix.size() + 1] == ':') return letter;
    }
    return std::nullopt;
}

} // namespace

std::string physical_drive_path(std::uint32_t disk) {
    return "\\\\.\\PhysicalDrive" + std::to_string(disk);
}

std::string property_query(std::uint32_t property_id, std::string_view extra) {
    std::string query;
    put_u32(query, property_id);
    put_u32(query, 0); // standard query
    query.append(extra);
    // Without extra parameters the two words make 8 bytes and four zeros are added; with the
    // 40-byte NVMe request the query is already 48 bytes long.
    if (query.size() < 12) query.resize(12, '\0');
    return query;
}

std::string nvme_log_request() {
    std::string request;
    // The last two words say where the log is to be placed, right behind these 40 bytes, and how
    // long it is. They must agree with the 512 bytes parse_health_log insists on and the reply
    // size in nvme_health_log.
    for (std::uint32_t word :
         {3u /* NVMe */, 2u /* log page */, 2u /* SMART / health log */, 0u, 40u, 512u}) {
        put_u32(request, word);
    }
    // The six words fill 24 bytes; the other 16 are sent as zeros.
    request.resize(40, '\0');
    return request;
}

Result<DeviceNumber> parse_device_number(std::string_view reply) {
    if (reply.size() < 12) return fail(short_reply());
    return DeviceNumber{u32_at(reply, 0), u32_at(reply, 4)};
}

Result<DeviceDescriptor> parse_device_descriptor(std::string_view reply) {
    // 32 bytes cover both fields read below, the product offset at 16 and the bus type at 28.
    if (reply.size() < 32) return fail(short_reply());
    DeviceDescriptor descriptor{.bus_type = u32_at(reply, 28)};
    const std::uint32_t offset = u32_at(reply, 16);
    // An offset of zero means the device gave no product string, and one beyond the reply can't be
    // followed. The bus type is still usable, so this is an empty product and not an error.
    if (offset == 0 || offset >= reply.size()) return descriptor;
    std::string product;
    // Stops at the end of the reply as well as at the zero byte, so a name cut off by the buffer
    // can't run past it.
    for (std::size_t i = offset; i < reply.size() && reply[i] != '\0'; ++i) {
        const auto byte = static_cast<unsigned char>(reply[i]);
        // Bytes from 0x80 up each become U+FFFD, which keeps the product name valid UTF-8.
        if (byte < 0x80) {
            product.push_back(static_cast<char>(byte));
        } else {
            base::utf::append_utf8(product, 0xFFFD);
        }
    }
    descriptor.product = std::string(trim(product));
    return descriptor;
}

// A reply too short to hold the flag counts as not removable.
bool parse_removable(std::string_view reply) {
    return reply.size() > 10 && reply[10] != '\0';
}

SeekPenalty parse_seek_penalty(std::string_view reply) {
    if (reply.size() < 9) return SeekPenalty::Unknown;
    return reply[8] != '\0' ? SeekPenalty::Yes : SeekPenalty::No;
}

Result<std::string> parse_health_log(std::string_view reply) {
    if (reply.size() < 32) return fail(short_reply());
    const std::uint64_t offset = u32_at(reply, 24);
    const std::uint64_t length = std::min<std::uint64_t>(u32_at(reply, 28), kHealthLogSize);
    // The offset counts from 8 bytes into the reply, hence the + 8: offset 40 and length 512 put
    // the log at bytes 48 to 560. The sums are 64-bit so that a huge offset can't wrap, and
    // clamping to the reply size keeps substr from throwing.
    const std::uint64_t start = std::min<std::uint64_t>(offset + 8, reply.size());
    const std::uint64_t end = std::min<std::uint64_t>(offset + length + 8, reply.size());
    // A shortened log is an error and is not padded, because health_from_log reads fixed offsets
    // and would take the padding for readings.
    if (end < start || end - start < kHealthLogSize) {
        return fail(IoError::make(IoErrorKind::Uncategorized, "health log not returned"));
    }
    return std::string(reply.substr(start, kHealthLogSize));
}

// Earlier lines, such as warnings, are ignored. "Healthy|" gives a status without a media type,
// and a last line without a bar gives neither.
PowershellHealth parse_health_output(std::string_view output) {
    const std::string_view line = last_line(trim(output));
    const auto bar = line.find('|');
    if (bar == std::string_view::npos) return {};
    return {non_empty(trim(line.substr(0, bar))), non_empty(trim(line.substr(bar + 1)))};
}

Result<DeviceNumber> device_number(DeviceService& devices, std::string_view path) {
    auto reply = devices.device_ioctl(path, kIoctlStorageGetDeviceNumber, {}, 12);
    if (!reply) return fail(reply.error());
    return parse_device_number(*reply);
}

Result<std::uint32_t> system_disk_number(DeviceService& devices, std::string_view windows_dir) {
    const char letter = drive_of(windows_dir).value_or('C');
    // Without a trailing backslash, "\\.\C:" names the volume itself and not its root folder,
    // which is what the device number query needs.
    auto number = device_number(devices, std::string("\\\\.\\") + letter + ':');
    if (!number) return fail(number.error());
    return number->device_number;
}

Result<DeviceDescriptor> query_device_descriptor(DeviceService& devices, std::uint32_t disk) {
    auto reply = devices.device_ioctl(physical_drive_path(disk), kIoctlStorageQueryProperty,
                                      property_query(kStorageDeviceProperty), 1024);
    if (!reply) return fail(reply.error());
    return parse_device_descriptor(*reply);
}

bool is_removable(DeviceService& devices, std::uint32_t disk) {
    auto reply = devices.device_ioctl(physical_drive_path(disk), kIoctlStorageQueryProperty,
                                      property_query(kStorageDeviceProperty), 1024);
    return reply && parse_removable(*reply);
}

SeekPenalty seek_penalty(DeviceService& devices, std::uint32_t disk) {
    auto reply = devices.device_ioctl(physical_drive_path(disk), kIoctlStorageQueryProperty,
                                      property_query(kStorageDeviceSeekPenaltyProperty), 12);
    return reply ? parse_seek_penalty(*reply) : SeekPenalty::Unknown;
}

Result<std::string> nvme_health_log(DeviceService& devices, std::uint32_t disk) {
    // 560 is the 8-byte reply header, the 40 bytes of protocol data and the 512-byte log.
    auto reply =
        devices.device_ioctl(physical_drive_path(disk), kIoctlStorageQueryProperty,
                             property_query(kStorageDeviceProtocolSpecificProperty, nvme_log_request()), 560);
    if (!reply) return fail(reply.error());
    return parse_health_log(*reply);
}

PowershellHealth powershell_health(system::proc::ProcessRunner& runner, std::uint32_t disk) {
    // The leading '' makes PowerShell join the parts as text. When no disk has this number the
    // script prints nothing, which parses to two absent values.
    system::proc::Cmd cmd = system::proc::powershell_cmd(
        "$d = Get-PhysicalDisk | Where-Object DeviceId -eq '" + std::to_string(disk) +
        "' | Select-Object -First 1; if ($d) { '' + $d.HealthStatus + '|' + $d.MediaType }");
    cmd.timeout = system::proc::TimeLimit{10, 0};
    const system::proc::TextResult run = system::proc::run_capture(runner, cmd);
    if (!run.success) return {};
    return parse_health_output(run.text);
}

bool physical_drive_exists(DeviceService& devices, std::uint32_t disk) {
    // Either answer proves the disk exists; the descriptor is asked for when the device number
    // can't be had.
    return device_number(devices, physical_drive_path(disk)).ok() ||
           query_device_descriptor(devices, disk).ok();
}

std::vector<std::uint32_t> physical_disks(DeviceService& devices) {
    std::vector<std::uint32_t> disks;
    // Disk numbers can have gaps, so a missing number doesn't end the search.
    for (std::uint32_t n = 0; n <= kMaxDisk; ++n) {
        if (physical_drive_exists(devices, n)) disks.push_back(n);
    }
    return disks;
}

std::vector<std::pair<char, std::uint32_t>> fixed_drive_disks(DeviceService& devices) {
    std::vector<std::pair<char, std::uint32_t>> drives;
    const std::uint32_t mask = devices.logical_drives();
    for (int i = 0; i < 26; ++i) {
        const char letter = static_cast<char>('A' + i);
        if ((mask & (1u << i)) == 0 || !devices.is_fixed_drive(letter)) continue;
        if (devices.dos_device(letter).starts_with("\\??\\")) continue; // a substituted folder
        auto number = device_number(devices, std::string("\\\\.\\") + letter + ':');
        // A letter whose query fails, or whose device is not of the disk type, is left out without
        // an error.
        if (number && number->device_type == kFileDeviceDisk)
            drives.emplace_back(letter, number->device_number);
    }
    return drives;
}

namespace {

// The number is stored lowest byte first, so the loop runs from the last byte down and shifts:
// bytes 01 02 followed by zeros give 0x0201, which is 513.
u128 u128_at(std::string_view log, std::size_t offset) {
    u128 value = 0;
    for (std::size_t i = 16; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(log[offset + i]);
    return value;
}

std::uint8_t byte_at(std::string_view log, std::size_t offset) {
    return static_cast<std::uint8_t>(log[offset]);
}

constexpr u128 kMaxU128 = ~u128{0};
constexpr std::uint8_t kRiskBits = 0x1D; // spare, reliability, read-only, volatile backup; not temperature

} // namespace

// Reads up to byte 175 without checking the length, so log must be a full one, as parse_health_log
// returns it.
DiskHealth health_from_log(std::string_view log, std::string model) {
    DiskHealth health;
    health.critical_warning = byte_at(log, 0);
    health.temperature_warning = (health.critical_warning & 0x02) != 0;
    const unsigned kelvin = byte_at(log, 1) | (unsigned{byte_at(log, 2)} << 8);
    // Kelvin outside 201 to 399, zero included, is taken as no reading and the temperature stays
    // absent; 310 gives 37 °C.
    if (kelvin >= 201 && kelvin <= 399) health.temperature_c = static_cast<std::int32_t>(kelvin) - 273;
    health.available_spare = byte_at(log, 3);
    health.spare_threshold = byte_at(log, 4);
    const std::uint8_t used = byte_at(log, 5);
    // The used percentage may go above 100, where the unsigned subtraction would wrap; 30 used
    // leaves 70, and 130 used leaves 0.
    health.life_percent = used > 100 ? 0u : 100u - used;
    const u128 units = u128_at(log, 48);
    constexpr u128 kUnitBytes = 512'000;
    // A data unit is 1000 blocks of 512 bytes. The division tests for overflow before multiplying,
    // and a count too large stays at the maximum.
    health.bytes_written = units > kMaxU128 / kUnitBytes ? kMaxU128 : units * kUnitBytes;
    health.power_on_hours = u128_at(log, 128);
    health.unsafe_shutdowns = u128_at(log, 144);
    health.media_errors = u128_at(log, 160);
    health.model = std::move(model);
    health.media = MediaKind::Ssd;
    health.has_health_log = true;
    // Has to come last: verdict reads the fields set above, and without has_health_log it would
    // answer Unknown.
    health.verdict = verdict(health);
    return health;
}

DiskHealth check_disk(system::proc::ProcessRunner& runner, DeviceService& devices, std::uint32_t disk,
                      const std::optional<DeviceDescriptor>& descriptor) {
    const bool nvme = descriptor && descriptor->bus_type == kBusTypeNvme;
    const std::string model = descriptor ? descriptor->product : std::string();
    if (nvme) {
        // When the log can't be read, the disk falls through to the sources used for other buses.
        if (const auto log = nvme_health_log(devices, disk)) return health_from_log(*log, model);
    }
    DiskHealth health;
    health.model = model;
    switch (seek_penalty(devices, disk)) {
    case SeekPenalty::No:
        health.media = MediaKind::Ssd;
        break;
    case SeekPenalty::Yes:
        health.media = MediaKind::Hdd;
        break;
    case SeekPenalty::Unknown:
        // The NVMe bus alone is reason enough to call the disk an SSD when the seek penalty is
        // unknown.
        if (nvme) health.media = MediaKind::Ssd;
        break;
    }
    const PowershellHealth reported = powershell_health(runner, disk);
    health.health_status = reported.health_status;
    // PowerShell's media type fills a gap but never overrules the seek penalty; a value other than
    // these two leaves the kind Unknown.
    if (health.media == MediaKind::Unknown && reported.media_type) {
        const std::string media = base::unicode::ascii_lower(*reported.media_type);
        if (media == "ssd") health.media = MediaKind::Ssd;
        if (media == "hdd") health.media = MediaKind::Hdd;
    }
    health.verdict = verdict(health);
    return health;
}

DriveVerdict verdict(const DiskHealth& health) {
    const std::string status = base::unicode::ascii_lower(health.health_status.value_or(""));
    // Without a log a judgement needs one of these three statuses; an absent or different status
    // ends here. With a log, the readings below are enough.
    if (!health.has_health_log && status != "unhealthy" && status != "healthy" && status != "warning") {
        return DriveVerdict::Unknown;
    }
    // Tested before the milder signs, so a disk that shows both is AtRisk.
    if ((health.critical_warning & kRiskBits) != 0 || status == "unhealthy") return DriveVerdict::AtRisk;
    // Low means within 10 points of the threshold: with a threshold of 10, a spare of 20 is low
    // and 21 is not. Absent readings count as no sign of trouble, here and in the two tests below.
    const bool low_spare = health.available_spare && health.spare_threshold &&
                           *health.available_spare <= *health.spare_threshold + 10;
    const bool worn = health.life_percent && *health.life_percent <= 10;
    const bool errors = health.media_errors && *health.media_errors != 0;
    if (low_spare || worn || errors || status == "warning") return DriveVerdict::NeedsAttention;
    return DriveVerdict::Good;
}

void sort_drives(std::vector<DriveEntry>& drives) {
    std::stable_sort(drives.begin(), drives.end(), [](const DriveEntry& a, const DriveEntry& b) {
        if (a.is_system != b.is_system) return a.is_system;
        if (a.letters.empty() != b.letters.empty()) return !a.letters.empty();
        // Past the line above, both lists are empty or neither is, so checking a is enough before
        // reading both first letters. Equal letters fall through to the disk number.
        if (!a.letters.empty() && a.letters[0] != b.letters[0]) {
            return static_cast<unsigned char>(a.letters[0]) < static_cast<unsigned char>(b.letters[0]);
        }
        return a.disk_number < b.disk_number;
    });
}

} // namespace kes::health::diskhealth
