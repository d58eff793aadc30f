#include "monitor/probe.h"

#include <algorithm>
#include <cstring>

#include "utf.h"

namespace kes::monitor {

namespace {

constexpr std::uint32_t kMaxDisk = 32;
constexpr int kProcessQueryCalls = 5;

// The native process record, as far as it is read.
constexpr std::size_t kRecordSize = 152;
constexpr std::size_t kNextOffset = 0;
constexpr std::size_t kPrivateWorkingSet = 8;
constexpr std::size_t kCreateTime = 32;
constexpr std::size_t kUserTime = 40;
constexpr std::size_t kKernelTime = 48;
constexpr std::size_t kNameLength = 56;
constexpr std::size_t kNameBuffer = 64;
constexpr std::size_t kProcessId = 80;
constexpr std::size_t kWorkingSet = 144;

template <class T> T read_at(std::span<const std::byte> bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::string image_name(std::span<const std::byte> buffer, std::size_t record, std::uint64_t base_address,
                       std::uint64_t pid) {
    const auto length = read_at<std::uint16_t>(buffer, record + kNameLength);
    const auto address = read_at<std::uint64_t>(buffer, record + kNameBuffer);
    const bool inside = address >= base_address && address - base_address <= buffer.size() &&
                        length <= buffer.size() - (address - base_address);
    if (length == 0 || !inside) return pid == 4 ? "System" : "";
    std::u16string units(length / 2, u'\0');
    std::memcpy(units.data(), buffer.data() + (address - base_address), units.size() * 2);
    return utf::from_utf16_lossy(units);
}

std::string status_text(std::uint32_t status) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "NtQuerySystemInformation 0x";
    for (int shift = 28; shift >= 0; shift -= 4) text.push_back(kDigits[(status >> shift) & 0xF]);
    return text;
}

} // namespace

double times_percent(std::optional<SystemTimes>& previous, std::optional<SystemTimes> now) {
    if (!now) {
        previous.reset();
        return 0;
    }
    double percent = 0;
    if (previous && now->total > previous->total) {
        const double dt = static_cast<double>(now->total - previous->total);
        const double di = now->idle >= previous->idle ? static_cast<double>(now->idle - previous->idle) : 0;
        percent = std::max(0.0, (dt - di) / dt * 100);
    }
    previous = now;
    return percent;
}

DiskCounters disk_counters(diskhealth::DeviceService& devices) {
    DiskCounters counters;
    for (std::uint32_t n = 0; n <= kMaxDisk; ++n) {
        auto reply = devices.device_ioctl(diskhealth::physical_drive_path(n), diskhealth::kIoctlDiskPerformance, {}, 88);
        if (!reply || reply->size() < 16) continue;
        const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(reply->data()), reply->size());
        counters.any_drive = true;
        counters.bytes_read += read_at<std::uint64_t>(bytes, 0);
        counters.bytes_written += read_at<std::uint64_t>(bytes, 8);
    }
    return counters;
}

std::size_t grown_words(std::uint64_t needed_bytes, std::size_t current_words) {
    const std::uint64_t bytes = std::max<std::uint64_t>(needed_bytes, std::uint64_t{current_words} * 8);
    return static_cast<std::size_t>((bytes + 7) / 8) + kProcessHeadroomWords;
}

std::vector<ProcessStats> walk_process_records(std::span<const std::byte> buffer, std::uint64_t base_address) {
    std::vector<ProcessStats> list;
    std::uint64_t record = 0;
    while (record + kRecordSize <= buffer.size()) {
        const auto at = static_cast<std::size_t>(record);
        ProcessStats stats;
        stats.pid = read_at<std::uint64_t>(buffer, at + kProcessId);
        stats.name = image_name(buffer, at, base_address, stats.pid);
        stats.create_time = read_at<std::uint64_t>(buffer, at + kCreateTime);
        stats.cpu_time = read_at<std::uint64_t>(buffer, at + kKernelTime) + read_at<std::uint64_t>(buffer, at + kUserTime);
        const auto private_set = read_at<std::uint64_t>(buffer, at + kPrivateWorkingSet);
        stats.memory = private_set != 0 ? private_set : read_at<std::uint64_t>(buffer, at + kWorkingSet);
        list.push_back(std::move(stats));
        const auto next = read_at<std::uint32_t>(buffer, at + kNextOffset);
        if (next == 0) break;
        record += next;
    }
    return list;
}

Result<std::vector<ProcessStats>> read_process_list(std::vector<std::uint64_t>& buffer, const ProcessQuery& query) {
    if (buffer.empty()) buffer.assign(kProcessBufferWords, 0);
    for (int call = 1; call <= kProcessQueryCalls; ++call) {
        const QueryAnswer answer = query(buffer);
        if (answer.status == kStatusInfoLengthMismatch) {
            buffer.assign(grown_words(answer.needed_bytes, buffer.size()), 0);
            continue;
        }
        if (answer.status != 0) return fail(IoError::make(IoErrorKind::Uncategorized, status_text(answer.status)));
        const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(buffer.data()), buffer.size() * 8);
        return walk_process_records(bytes, reinterpret_cast<std::uintptr_t>(buffer.data()));
    }
    return fail(IoError::make(IoErrorKind::Uncategorized, "process list kept growing"));
}

} // namespace kes::monitor
