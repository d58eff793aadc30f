#pragma once
// The computer's real graphics adapters as the display kernel reports them: a short display name, the
// locally unique id that ties an adapter to its performance counters, its memory sizes and, on request,
// its temperature; and whether any adapter supports hardware-accelerated GPU scheduling.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/msg.h"

namespace kes::monitor::kmt {

// One adapter of the enumeration: its open handle and its locally unique id.
struct EnumRecord {
    std::uint32_t handle = 0;
    std::uint32_t luid_low = 0;
    std::uint32_t luid_high = 0;
};

// Adapter query types and the sizes of their replies.
inline constexpr std::int32_t kQueryRegistryInfo = 8;
inline constexpr std::size_t kRegistryInfoSize = 2080; // four names of 260 UTF-16 units
inline constexpr std::int32_t kQuerySegmentSize = 3;
inline constexpr std::size_t kSegmentSizeSize = 24;
inline constexpr std::int32_t kQueryPerfData = 62;
// The documented 64-byte record with a 32-bit temperature; a 64-bit read would take in the next field.
inline constexpr std::size_t kPerfDataSize = 64;
inline constexpr std::size_t kPerfTemperatureOffset = 56; // u32, tenths of a degree Celsius
inline constexpr std::int32_t kQueryWddm27Caps = 70;
inline constexpr std::size_t kWddm27CapsSize = 4;

// The display kernel's three adapter calls.
class KmtDevice {
public:
    virtual ~KmtDevice() = default;
    // The adapters with their handles; empty on any failure. The caller closes every handle.
    virtual std::vector<EnumRecord> enumerate() = 0;
    // Fills reply (zeroed by the caller) with the answer to one query; false when the query failed.
    virtual bool query(std::uint32_t handle, std::int32_t type, std::span<std::byte> reply) = 0;
    virtual void close(std::uint32_t handle) = 0;
};

// The display kernel of this platform: the system's on Windows, the simulated PC's adapters on Linux.
std::shared_ptr<KmtDevice> make_platform_device();

struct GpuAdapter {
    i18n::Msg name;
    std::uint64_t luid_high = 0;
    std::uint64_t luid_low = 0;
    double dedicated_bytes = 0;
    double shared_bytes = 0;
    std::uint32_t handle = 0;
    bool temperature_supported = true;
};

// The adapters, largest dedicated memory first. Owns every adapter's handle and closes it when the
// adapter leaves the list.
class GpuAdapters {
public:
    explicit GpuAdapters(std::shared_ptr<KmtDevice> device);
    ~GpuAdapters();
    GpuAdapters(GpuAdapters&&) noexcept = default;
    GpuAdapters& operator=(GpuAdapters&&) noexcept;
    GpuAdapters(const GpuAdapters&) = delete;
    GpuAdapters& operator=(const GpuAdapters&) = delete;

    const std::vector<GpuAdapter>& adapters() const { return list_; }
    // Rebuilds the list from the system.
    void refresh();
    // Degrees Celsius, when the adapter reports a plausible one. An adapter whose query failed once is
    // not asked again until the next refresh.
    std::optional<double> temperature(std::size_t index);

private:
    void close_all();

    std::shared_ptr<KmtDevice> device_;
    std::vector<GpuAdapter> list_;
};

// The enumeration of the device; the caller closes every handle.
std::vector<EnumRecord> enumerate(KmtDevice& device);
// True for software, remote and virtual adapters, which the lists leave out.
bool is_filtered_name(std::string_view raw_name);
// The name without trade marks, memory size, "GeForce" and a trailing "GPU"/"Graphics"; may be empty.
std::string clean_name(std::string_view raw_name);
// "Graphics card" for an adapter without a name, "Graphics" when cleaning left nothing.
i18n::Msg display_name(std::string_view raw_name);

bool hw_scheduling_supported(KmtDevice& device);
// On this platform's display kernel; asks the adapters again on every call.
bool hw_scheduling_supported();

} // namespace kes::monitor::kmt
