/*
 * Turns the raw replies of the system, taken as byte buffers or through query callbacks, into the
 * drives, network adapters, processes and counters of one tick. The read functions run a query,
 * size the buffer from its answer and pass the filled buffer to a walker, which makes no system
 * call itself. Records point at their names and neighbours by absolute address, so each walker
 * needs the buffer's base address too and must run while the buffer still lies where the query
 * filled it. No state stays here between calls: the previous processor times and the process
 * buffer belong to the caller.
 */
#include "monitor/probe.h"

#include <algorithm>
#include <cstring>

#include "base/utf.h"

namespace kes::monitor {

namespace {

constexpr std::uint32_t kMaxDisk = 32;
constexpr int kProcessQueryCalls = 5;
constexpr int kAdapterListCalls = 4;
// The LUID is the farthest field read from an adapter record, so 224 + 8 = 232 bytes cover the
// others as well.
constexpr std::size_t kAdapterReadBytes = kAdapterLuid + 8;
constexpr std::uint32_t kPdhValidData = 0;
constexpr std::uint32_t kPdhNewData = 1;

// The native process record, as far as it is read.
constexpr std::size_t kRecordSize = 152;
// Byte offsets inside one record. The farthest read, eight bytes at kWorkingSet, ends at 152, so
// one check against kRecordSize covers every field; a new field beyond that needs a larger
// kRecordSize.
constexpr std::size_t kNextOffset = 0;
constexpr std::size_t kPrivateWorkingSet = 8;
constexpr std::size_t kCreateTime = 32;
constexpr std::size_t kUserTime = 40;
constexpr std::size_t kKernelTime = 48;
constexpr std::size_t kNameLength = 56;
constexpr std::size_t kNameBuffer = 64;
constexpr std::size_t kProcessId = 80;
constexpr std::size_t kWorkingSet = 144;

// Copies instead of casting, so the offset need not be aligned for T. It checks no bounds: the
// caller must have shown that the whole value lies inside bytes.
template <class T> T read_at(std::span<const std::byte> bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Where address lies in the buffer, when `need` bytes from there lie inside it too.
std::optional<std::size_t> offset_of(std::span<const std::byte> buffer, std::uint64_t base_address,
                                     std::uint64_t address, std::size_t need) {
    if (address < base_address || address - base_address > buffer.size()) return std::nullopt;
    const auto offset = static_cast<std::size_t>(address - base_address);
    // Compares with the room left rather than adding need to offset, so nothing can wrap. In a
    // 100-byte buffer at 1000, address 1090 gives offset 90: 8 bytes fit in the remaining 10, 16
    // do not.
    if (need > buffer.size() - offset) return std::nullopt;
    return offset;
}

// The NUL-terminated UTF-16 text at address; nothing when the pointer is null or the text does not end
// inside the buffer.
std::optional<std::string> text_at(std::span<const std::byte> buffer, std::uint64_t base_address,
                                   std::uint64_t address) {
    if (address == 0) return std::nullopt;
    // The length is unknown yet, so only the start is checked here; the loop checks each unit
    // before reading it.
    const auto start = offset_of(buffer, base_address, address, 0);
    if (!start) return std::nullopt;
    std::u16string units;
    for (std::size_t at = *start; at + 2 <= buffer.size(); at += 2) {
        const auto unit = read_at<char16_t>(buffer, at);
        if (unit == u'\0') return base::utf::from_utf16_lossy(units);
        units.push_back(unit);
    }
    return std::nullopt;
}

std::string image_name(std::span<const std::byte> buffer, std::size_t record, std::uint64_t base_address,
                       std::uint64_t pid) {
    const auto length = read_at<std::uint16_t>(buffer, record + kNameLength);
    const auto address = read_at<std::uint64_t>(buffer, record + kNameBuffer);
    const auto start = offset_of(buffer, base_address, address, length);
    // A null name pointer lies below the buffer and lands here too. Process 4 is then still given
    // a name, the others an empty one.
    if (length == 0 || !start) return pid == 4 ? "System" : "";
    // The length counts bytes, not units: 22 bytes make 11 units, and an odd last byte is dropped.
    std::u16string units(length / 2, u'\0');
    std::memcpy(units.data(), buffer.data() + *start, units.size() * 2);
    return base::utf::from_utf16_lossy(units);
}

std::span<const std::byte> bytes_of(std::span<const std::uint64_t> words) {
    return std::as_bytes(words);
}

std::uint64_t address_of(std::span<const std::uint64_t> words) {
    return reinterpret_cast<std::uintptr_t>(words.data());
}

std::optional<std::vector<NetCounters>> join_rows(std::span<const std::uint64_t> words,
                                                  const InterfaceQuery& row) {
    const auto adapters = walk_adapter_chain(bytes_of(words), address_of(words));
    if (!adapters) return std::nullopt;
    std::vector<NetCounters> list;
    for (const AdapterEntry& adapter : *adapters) {
        const auto octets = row(adapter.luid);
        // One unreadable row discards the whole list, so a caller never takes a partial list for a
        // complete one.
        if (!octets) return std::nullopt;
        list.push_back({adapter.name, octets->in, octets->out});
    }
    return list;
}

std::string status_text(std::uint32_t status) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "NtQuerySystemInformation 0x";
    // Takes four bits at a time from the top, which keeps leading zeros: the status is always
    // eight digits.
    for (int shift = 28; shift >= 0; shift -= 4)
        text.push_back(kDigits[(status >> shift) & 0xF]);
    return text;
}

} // namespace

double times_percent(std::optional<SystemTimes>& previous, std::optional<SystemTimes> now) {
    if (!now) {
        previous.reset();
        return 0;
    }
    double percent = 0;
    // Equal totals would divide by zero and a smaller total would wrap the unsigned difference;
    // both give 0, and now still becomes the next baseline.
    if (previous && now->total > previous->total) {
        const double dt = static_cast<double>(now->total - previous->total);
        const double di = now->idle >= previous->idle ? static_cast<double>(now->idle - previous->idle) : 0;
        // With idle going from 100 to 150 and total from 200 to 400, dt is 200 and di is 50, so
        // the result is 75. Idle growing faster than total would go negative and is held at 0.
        percent = std::max(0.0, (dt - di) / dt * 100);
    }
    previous = now;
    return percent;
}

DiskCounters disk_counters(health::diskhealth::DeviceService& devices) {
    DiskCounters counters;
    for (std::uint32_t n = 0; n <= kMaxDisk; ++n) {
        auto reply = devices.device_ioctl(health::diskhealth::physical_drive_path(n),
                                          health::diskhealth::kIoctlDiskPerformance, {}, 88);
        // A number without an answer is skipped, not taken as the end, since disk numbers can have
        // gaps. The two counters read below need the first 16 bytes only.
        if (!reply || reply->size() < 16) continue;
        const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(reply->data()),
                                               reply->size());
        counters.push_back({n, read_at<std::uint64_t>(bytes, 0), read_at<std::uint64_t>(bytes, 8)});
    }
    return counters;
}

std::size_t grown_words(std::uint64_t needed_bytes, std::size_t current_words) {
    const std::uint64_t bytes = std::max<std::uint64_t>(needed_bytes, std::uint64_t{current_words} * 8);
    // Rounds up to whole words and adds headroom, because the process list can grow before the
    // next call. 1,500,000 needed bytes over 131,072 words give 187,500 + 32,768 = 220,268 words.
    // Even a needed size of 0 enlarges the buffer.
    return static_cast<std::size_t>((bytes + 7) / 8) + kProcessHeadroomWords;
}

std::vector<ProcessStats> walk_process_records(std::span<const std::byte> buffer,
                                               std::uint64_t base_address) {
    std::vector<ProcessStats> list;
    std::uint64_t record = 0;
    while (record + kRecordSize <= buffer.size()) {
        const auto at = static_cast<std::size_t>(record);
        ProcessStats stats;
        stats.pid = read_at<std::uint64_t>(buffer, at + kProcessId);
        stats.name = image_name(buffer, at, base_address, stats.pid);
        stats.create_time = read_at<std::uint64_t>(buffer, at + kCreateTime);
        stats.cpu_time =
            read_at<std::uint64_t>(buffer, at + kKernelTime) + read_at<std::uint64_t>(buffer, at + kUserTime);
        const auto private_set = read_at<std::uint64_t>(buffer, at + kPrivateWorkingSet);
        // A private working set of zero counts as not reported, and the full working set stands
        // in.
        stats.memory = private_set != 0 ? private_set : read_at<std::uint64_t>(buffer, at + kWorkingSet);
        list.push_back(std::move(stats));
        // The link is relative to the current record, and zero marks the last one. Any other value
        // moves forward, so the walk always ends.
        const auto next = read_at<std::uint32_t>(buffer, at + kNextOffset);
        if (next == 0) break;
        record += next;
    }
    return list;
}

Result<std::vector<ProcessStats>> read_process_list(std::vector<std::uint64_t>& buffer,
                                                    const ProcessQuery& query) {
    if (buffer.empty()) buffer.assign(kProcessBufferWords, 0);
    for (int call = 1; call <= kProcessQueryCalls; ++call) {
        const QueryAnswer answer = query(buffer);
        if (answer.status == kStatusInfoLengthMismatch) {
            // The buffer is the caller's, so the larger size lasts into later ticks and spares
            // them this retry.
            buffer.assign(grown_words(answer.needed_bytes, buffer.size()), 0);
            continue;
        }
        if (answer.status != 0)
            return fail(IoError::make(IoErrorKind::Uncategorized, status_text(answer.status)));
        return walk_process_records(bytes_of(buffer), address_of(buffer));
    }
    return fail(IoError::make(IoErrorKind::Uncategorized, "process list kept growing"));
}

std::optional<std::vector<AdapterEntry>> walk_adapter_chain(std::span<const std::byte> buffer,
                                                            std::uint64_t base_address) {
    // Whole records cannot overlap, so a chain longer than this has come back on itself.
    const std::size_t most = buffer.size() / kAdapterReadBytes;
    std::vector<AdapterEntry> list;
    for (std::uint64_t address = base_address; address != 0;) {
        const auto at = offset_of(buffer, base_address, address, kAdapterReadBytes);
        // A broken link voids the whole chain, while an unreadable name merely leaves that
        // adapter's name empty. A 16,384-byte buffer has room for 70 records, so a 71st link gives
        // nothing.
        if (!at || list.size() == most) return std::nullopt;
        const auto name_address = read_at<std::uint64_t>(buffer, *at + kAdapterFriendlyName);
        const auto name = text_at(buffer, base_address, name_address);
        list.push_back({name.value_or(""), read_at<std::uint64_t>(buffer, *at + kAdapterLuid)});
        address = read_at<std::uint64_t>(buffer, *at + kAdapterNext);
    }
    return list;
}

std::optional<std::vector<NetCounters>> read_network_counters(const AdapterListQuery& list,
                                                              const InterfaceQuery& row) {
    std::vector<std::uint64_t> buffer(kAdapterListBytes / 8);
    for (int call = 1; call <= kAdapterListCalls; ++call) {
        const QueryAnswer answer = list(buffer);
        if (answer.status == kErrorBufferOverflow) {
            // Rounds up, so 20,001 bytes become 2,501 words. Words rather than bytes keep the
            // records aligned to eight.
            buffer.assign(static_cast<std::size_t>((answer.needed_bytes + 7) / 8), 0);
            continue;
        }
        if (answer.status != 0) return std::nullopt;
        return join_rows(buffer, row);
    }
    return std::nullopt;
}

std::vector<CounterSample> walk_counter_items(std::span<const std::byte> buffer, std::uint64_t base_address,
                                              std::uint32_t count) {
    // The count is not relied on beyond the buffer: 100 bytes hold four whole items even when
    // count says five.
    const std::size_t usable = std::min<std::size_t>(count, buffer.size() / kCounterItemSize);
    std::vector<CounterSample> samples;
    for (std::size_t at = 0; at < usable * kCounterItemSize; at += kCounterItemSize) {
        const auto status = read_at<std::uint32_t>(buffer, at + kCounterItemStatus);
        // Only these two statuses come with a usable value, so other items are dropped before
        // their value is read.
        if (status != kPdhValidData && status != kPdhNewData) continue;
        auto name = text_at(buffer, base_address, read_at<std::uint64_t>(buffer, at));
        if (!name || name->empty()) continue;
        samples.push_back({std::move(*name), read_at<double>(buffer, at + kCounterItemValue)});
    }
    return samples;
}

std::optional<std::vector<CounterSample>> read_counter_array(const CounterArrayQuery& query) {
    const CounterArrayAnswer first = query({});
    // Success with no buffer means there was nothing to write, hence an empty list rather than a
    // failure.
    if (first.status == 0) return std::vector<CounterSample>{};
    if (first.status != kPdhMoreData) return std::nullopt;
    std::vector<std::uint64_t> buffer(static_cast<std::size_t>((first.size_bytes + 7) / 8));
    const CounterArrayAnswer filled = query(buffer);
    // An array that outgrew the buffer between the two calls fails here too; there is no second
    // try.
    if (filled.status != 0) return std::nullopt;
    return walk_counter_items(bytes_of(buffer), address_of(buffer), filled.count);
}

} // namespace kes::monitor
