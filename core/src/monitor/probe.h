#pragma once
// The live sampler's only road to the system: one probe per sampler thread, built there and used only
// there, whose slots answer the readings of one tick. The probe never fails as a whole: what it cannot
// open makes the matching slot answer nothing; only the memory status and the process list fail.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "health/diskhealth.h"
#include "monitor/kmt.h"
#include "monitor/process_info.h"

namespace kes::monitor {

struct NetCounters {
    std::string name{};
    std::uint64_t in_octets = 0;
    std::uint64_t out_octets = 0;
};

struct CounterSample {
    std::string instance;
    double value = 0;
};

struct ProcessStats {
    std::string name{};
    std::uint64_t pid = 0;
    std::uint64_t create_time = 0;
    std::uint64_t cpu_time = 0; // kernel plus user, 100-nanosecond units
    std::uint64_t memory = 0;   // the private working set, else the working set

    friend bool operator==(const ProcessStats&, const ProcessStats&) = default;
};

struct MemoryStatus {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
};

// The byte counters of one physical drive since the system started.
struct DriveCounters {
    std::uint32_t disk = 0;
    std::uint64_t bytes_read = 0;
    std::uint64_t bytes_written = 0;

    friend bool operator==(const DriveCounters&, const DriveCounters&) = default;
};

// The drives that answered, by ascending number.
using DiskCounters = std::vector<DriveCounters>;

struct GpuCounterLists {
    std::optional<std::vector<CounterSample>> engines;   // "eng": engine utilisation
    std::optional<std::vector<CounterSample>> dedicated; // "ded": dedicated memory usage
    std::optional<std::vector<CounterSample>> shared;    // "shr": shared memory usage
};

class SampleProbe {
public:
    virtual ~SampleProbe() = default;
    // Refreshes the counter query.
    virtual void collect() = 0;
    // Processor use in percent from the processor counter, unclamped.
    virtual std::optional<double> counter_value() = 0;
    // Processor use in percent since the previous call.
    virtual double system_times() = 0;
    virtual Result<MemoryStatus> memory_status() = 0;
    virtual DiskCounters disk_counters() = 0;
    virtual std::optional<std::vector<NetCounters>> network_counters() = 0;
    virtual GpuCounterLists gpu_engines() = 0;
    virtual kmt::GpuAdapters& gpu_adapters() = 0;
    virtual Result<std::vector<ProcessStats>> process_list() = 0;
    virtual ProcessInfo& process_info() = 0;
    virtual std::uint32_t processor_count() = 0;
    virtual bool nvidia_tool_present() = 0;
};

// The probe of this platform. with_processes allocates the process buffer at once.
std::unique_ptr<SampleProbe> make_sample_probe(bool with_processes);

// Idle and total (kernel plus user) processor time, 100-nanosecond units.
struct SystemTimes {
    std::uint64_t idle = 0;
    std::uint64_t total = 0;
};

// Processor use between the previous reading and now; stores now (or forgets the previous reading
// when now is missing). 0 without a usable previous reading.
double times_percent(std::optional<SystemTimes>& previous, std::optional<SystemTimes> now);

// The byte counters of the physical drives 0 to 32 that answer.
DiskCounters disk_counters(health::diskhealth::DeviceService& devices);

inline constexpr std::size_t kProcessBufferWords = 131072;  // 1 MiB
inline constexpr std::size_t kProcessHeadroomWords = 32768; // 256 KiB
inline constexpr std::uint32_t kStatusInfoLengthMismatch = 0xC0000004;

struct QueryAnswer {
    std::uint32_t status = 0;
    std::uint64_t needed_bytes = 0;
};

// One native process-list query into the whole buffer.
using ProcessQuery = std::function<QueryAnswer(std::span<std::uint64_t> buffer)>;

// Runs the query, growing the buffer (kept by the caller) while the system asks for more room, at most
// five calls, and walks the records it wrote.
Result<std::vector<ProcessStats>> read_process_list(std::vector<std::uint64_t>& buffer,
                                                    const ProcessQuery& query);
// The buffer size after the system asked for needed_bytes.
std::size_t grown_words(std::uint64_t needed_bytes, std::size_t current_words);
// The process records of a filled buffer; base_address is where the buffer lies in memory, since the
// records' name pointers are addresses.
std::vector<ProcessStats> walk_process_records(std::span<const std::byte> buffer, std::uint64_t base_address);

// Where the walkers below read the system's 64-bit records; the Windows build checks them against the
// system's own structures.
inline constexpr std::size_t kAdapterNext = 8;
inline constexpr std::size_t kAdapterFriendlyName = 72;
inline constexpr std::size_t kAdapterLuid = 224;
inline constexpr std::size_t kCounterItemSize = 24;
inline constexpr std::size_t kCounterItemStatus = 8;
inline constexpr std::size_t kCounterItemValue = 16;

inline constexpr std::size_t kAdapterListBytes = 16384;
inline constexpr std::uint32_t kErrorBufferOverflow = 111;

// One adapter of the system's adapter chain.
struct AdapterEntry {
    std::string name{}; // the friendly name, empty when it has none
    std::uint64_t luid = 0;

    friend bool operator==(const AdapterEntry&, const AdapterEntry&) = default;
};

struct InterfaceOctets {
    std::uint64_t in = 0;
    std::uint64_t out = 0;
};

// One adapter-list query into the whole buffer: the system error code and, on overflow, the size asked for.
using AdapterListQuery = std::function<QueryAnswer(std::span<std::uint64_t> buffer)>;
// The octet counts of the interface with this LUID; nothing when its row cannot be read.
using InterfaceQuery = std::function<std::optional<InterfaceOctets>(std::uint64_t luid)>;

// Reads the adapter list, growing the buffer while the system asks for more room, at most four calls, and
// joins each adapter with its interface row. Nothing when the list or any row cannot be read.
std::optional<std::vector<NetCounters>> read_network_counters(const AdapterListQuery& list,
                                                              const InterfaceQuery& row);
// The adapters of a filled chain, which starts at the buffer's start; nothing when a link leaves the
// buffer, cuts a record or runs in a circle.
std::optional<std::vector<AdapterEntry>> walk_adapter_chain(std::span<const std::byte> buffer,
                                                            std::uint64_t base_address);

inline constexpr std::uint32_t kPdhMoreData = 0x800007D2;

struct CounterArrayAnswer {
    std::uint32_t status = 0;
    std::uint64_t size_bytes = 0; // the size asked for, or written
    std::uint32_t count = 0;      // the items written
};

// One formatted-counter-array call into the whole buffer; an empty buffer asks for the size only.
using CounterArrayQuery = std::function<CounterArrayAnswer(std::span<std::uint64_t> buffer)>;

// Asks for the array's size, reads it and walks its items. An array with no instances is an empty list;
// nothing when either call fails.
std::optional<std::vector<CounterSample>> read_counter_array(const CounterArrayQuery& query);
// The usable items of a filled array: at most count, never more than whole items fit, each with a
// valid status and a non-empty name inside the buffer.
std::vector<CounterSample> walk_counter_items(std::span<const std::byte> buffer, std::uint64_t base_address,
                                              std::uint32_t count);

} // namespace kes::monitor
