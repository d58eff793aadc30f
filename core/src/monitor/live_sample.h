#pragma once
// One published reading of a live sampler and what the sampler thread keeps between ticks to make it.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "i18n/msg.h"

namespace kes::monitor {

// A monotonic instant of the Clock service; the zero instant comes before every reading.
using Instant = std::chrono::nanoseconds;

// One program of a process list; it holds no program path.
struct ProcessRow {
    i18n::Msg label;
    double cpu_percent = 0;
    double memory_bytes = 0;
    std::uint32_t process_count = 0;
};

struct GpuReading {
    std::optional<double> usage_percent{};
    std::optional<double> memory_used{};
    std::optional<double> memory_total{};
    std::optional<double> temperature_c{};
    i18n::Msg name{};
    std::uint64_t luid_high = 0;
    std::uint64_t luid_low = 0;
    bool uses_shared_memory = false;
    bool large_dedicated_memory = false;
};

// Sizes in bytes, rates in bytes per second.
struct LiveSample {
    std::optional<double> cpu_percent{}; // none on a sampler's first sample, which has no previous tick
    std::optional<double> disk_read_per_sec{};
    std::optional<double> disk_write_per_sec{};
    std::optional<double> net_received_per_sec{};
    std::optional<double> net_sent_per_sec{};
    std::vector<GpuReading> gpus{};
    std::optional<std::vector<ProcessRow>> cpu_rows{};
    std::optional<std::vector<ProcessRow>> memory_rows{};
    std::uint64_t sequence = 0;
    double memory_used = 0;
    double memory_total = 0;
    double memory_percent = 0;
};

// Two running byte counts of one drive or network adapter: read and written, or received and sent.
struct ByteTotals {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
};
using DriveTotals = std::map<std::uint32_t, ByteTotals>; // by disk number
using AdapterTotals = std::map<std::string, ByteTotals>; // by adapter name

// (process id, creation time): a reused id never inherits another process's processor time.
using ProcessKey = std::pair<std::uint64_t, std::uint64_t>;

// Kept by the sampler thread alone.
struct SamplerState {
    SamplerState(std::uint32_t processors, std::string nvidia_tool_path)
        : nvidia_tool(std::move(nvidia_tool_path)), processor_count(processors == 0 ? 1 : processors) {}

    // What the previous tick read; empty when nothing answered.
    DriveTotals prev_disks{};
    AdapterTotals prev_nets{};
    Instant prev_instant{};
    std::string nvidia_tool;
    std::vector<double> cached_temps{};
    Instant temps_read_at{};
    Instant next_temp_query{};
    std::optional<std::vector<ProcessRow>> cached_cpu_rows{};
    std::optional<std::vector<ProcessRow>> cached_memory_rows{};
    Instant prev_process_instant{};
    std::map<ProcessKey, std::optional<std::string>> image_paths{}; // while the process runs
    // Each running process's name as it was read and folded to lower case, so a name is folded once.
    std::map<ProcessKey, std::pair<std::string, std::string>> folded_names{};
    std::optional<std::map<ProcessKey, std::uint64_t>> prev_cpu_times{};
    std::uint32_t processor_count = 1;
    Instant next_adapter_refresh{};
    std::uint64_t count = 0;
};

} // namespace kes::monitor
