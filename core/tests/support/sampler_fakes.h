#pragma once
// A scripted probe, process information, runner, display kernel and clock for the live sampler.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/services.h"
#include "monitor/kmt.h"
#include "monitor/probe.h"
#include "system/proc.h"

namespace kes::testing {

struct FakeGpu {
    std::string name;
    std::uint32_t luid_high = 0;
    std::uint32_t luid_low = 0;
    std::uint64_t dedicated = 0;
    std::uint64_t shared = 0;
    std::optional<std::uint32_t> temperature_tenths{};
};

// A display kernel whose adapters a test may change before the next enumeration.
class FakeKmtDevice final : public monitor::kmt::KmtDevice {
public:
    std::vector<FakeGpu> gpus;
    int enumerations = 0;

    std::vector<monitor::kmt::EnumRecord> enumerate() override;
    bool query(std::uint32_t handle, std::int32_t type, std::span<std::byte> reply) override;
    void close(std::uint32_t handle) override;

private:
    std::map<std::uint32_t, FakeGpu> open_;
    std::uint32_t next_handle_ = 1;
};

class FakeProcessInfo final : public monitor::ProcessInfo {
public:
    std::map<std::uint64_t, std::string> paths;
    std::map<std::string, std::string> descriptions;
    std::vector<std::uint64_t> path_queries;

    std::optional<std::string> image_path(std::uint64_t pid) override;
    std::string file_description(const std::string& path) override;
};

// Each slot answers what the test put there; readings are taken from the front of a queue, the last
// one repeating.
class FakeProbe final : public monitor::SampleProbe {
public:
    FakeProbe() : adapters(device) {}

    std::function<void()> on_collect;
    std::optional<double> counter{};
    double times = 0;
    // An entry without a value fails; when empty, 16 GiB with 4 GiB available.
    std::deque<Result<monitor::MemoryStatus>> memory;
    std::deque<monitor::DiskCounters> disks;
    std::deque<std::optional<std::vector<monitor::NetCounters>>> networks;
    monitor::GpuCounterLists gpu_counters;
    std::deque<Result<std::vector<monitor::ProcessStats>>> processes;
    std::uint32_t processors = 4;
    bool nvidia = false;

    std::shared_ptr<FakeKmtDevice> device = std::make_shared<FakeKmtDevice>();
    monitor::kmt::GpuAdapters adapters;
    FakeProcessInfo info;
    int process_list_calls = 0;

    void collect() override;
    std::optional<double> counter_value() override { return counter; }
    double system_times() override { return times; }
    Result<monitor::MemoryStatus> memory_status() override;
    monitor::DiskCounters disk_counters() override;
    std::optional<std::vector<monitor::NetCounters>> network_counters() override;
    monitor::GpuCounterLists gpu_engines() override { return gpu_counters; }
    monitor::kmt::GpuAdapters& gpu_adapters() override { return adapters; }
    Result<std::vector<monitor::ProcessStats>> process_list() override;
    monitor::ProcessInfo& process_info() override { return info; }
    std::uint32_t processor_count() override { return processors; }
    bool nvidia_tool_present() override { return nvidia; }
};

// Answers every run with the scripted result and records the commands.
class FakeRunner final : public system::proc::ProcessRunner {
public:
    using Answer = Result<system::proc::CapturedOutput, system::proc::RunError>;
    Answer answer = system::proc::CapturedOutput{};
    std::vector<system::proc::Cmd> runs;

    Answer run_capture(const system::proc::Cmd& cmd) override;
    Answer run_with_timeout(const system::proc::Cmd& cmd, const system::proc::OutputSink& sink) override;
    Result<void> run_simple(const system::proc::Cmd& cmd) override;
};

// A clock whose monotonic readings come from a function (the real steady clock by default).
class ScriptedClock final : public Clock {
public:
    std::function<std::chrono::nanoseconds()> monotonic;

    LocalDateTime local_now() override { return {}; }
    double wall_now() override { return 0; }
    std::chrono::nanoseconds monotonic_now() override;
    void sleep(std::chrono::nanoseconds) override {}
};

} // namespace kes::testing
