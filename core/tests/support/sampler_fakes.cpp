/*
 * Feeds a sampler scripted readings in place of the machine's. The probe's queues go through
 * front_repeating(), so a test lists just the readings that change. The GPU fake hands out handles
 * that have to be enumerated before they can be queried, and the process, runner and clock fakes
 * answer from fields, with several calls noted for the test to check.
 */
#include "support/sampler_fakes.h"

#include <cstring>

namespace kes::testing {

namespace {

// Takes values in turn but never removes the last one: a queue of A, B answers A, B, B and so on.
// The fallback serves just a queue that was empty from the start.
template <class T> T front_repeating(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = queue.front();
    if (queue.size() > 1) queue.pop_front();
    return value;
}

} // namespace

std::vector<monitor::kmt::EnumRecord> FakeKmtDevice::enumerate() {
    ++enumerations;
    std::vector<monitor::kmt::EnumRecord> records;
    for (const FakeGpu& gpu : gpus) {
        const std::uint32_t handle = next_handle_++;
        // Stores a copy under a new handle, so later edits to gpus reach queries only after
        // another enumeration. Handles from earlier rounds stay open until they are closed.
        open_[handle] = gpu;
        records.push_back({handle, gpu.luid_low, gpu.luid_high});
    }
    return records;
}

bool FakeKmtDevice::query(std::uint32_t handle, std::int32_t type, std::span<std::byte> reply) {
    const auto found = open_.find(handle);
    if (found == open_.end()) return false;
    const FakeGpu& gpu = found->second;
    switch (type) {
    case monitor::kmt::kQueryRegistryInfo:
        // Writes the low byte of each UTF-16 unit and leaves the high byte alone, so the reply has
        // to arrive zeroed and have room for two bytes per character.
        for (std::size_t i = 0; i < gpu.name.size(); ++i)
            reply[i * 2] = std::byte(gpu.name[i]);
        return true;
    case monitor::kmt::kQuerySegmentSize:
        // The sizes go to offsets 0 and 16; bytes 8 to 15 keep what the caller had there.
        std::memcpy(reply.data(), &gpu.dedicated, 8);
        std::memcpy(reply.data() + 16, &gpu.shared, 8);
        return true;
    case monitor::kmt::kQueryPerfData:
        // A GPU without a temperature fails the query instead of reporting 0.
        if (!gpu.temperature_tenths) return false;
        std::memcpy(reply.data() + monitor::kmt::kPerfTemperatureOffset, &*gpu.temperature_tenths, 4);
        return true;
    }
    return false;
}

void FakeKmtDevice::close(std::uint32_t handle) {
    open_.erase(handle);
}

std::optional<std::string> FakeProcessInfo::image_path(std::uint64_t pid) {
    // Noted before the lookup, so a test can count repeated queries, including those for unknown
    // processes.
    path_queries.push_back(pid);
    const auto found = paths.find(pid);
    return found == paths.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::string FakeProcessInfo::file_description(const std::string& path) {
    const auto found = descriptions.find(path);
    return found == descriptions.end() ? std::string() : found->second;
}

void FakeProbe::collect() {
    if (on_collect) on_collect();
}

Result<monitor::MemoryStatus> FakeProbe::memory_status() {
    // With nothing scripted, the reading is made of 16 GiB and 4 GiB.
    return front_repeating(memory,
                           Result<monitor::MemoryStatus>(monitor::MemoryStatus{16ull << 30, 4ull << 30}));
}

monitor::DiskCounters FakeProbe::disk_counters() {
    return front_repeating(disks, monitor::DiskCounters{});
}

std::optional<std::vector<monitor::NetCounters>> FakeProbe::network_counters() {
    return front_repeating(networks, std::optional<std::vector<monitor::NetCounters>>());
}

Result<std::vector<monitor::ProcessStats>> FakeProbe::process_list() {
    ++process_list_calls;
    return front_repeating(processes,
                           Result<std::vector<monitor::ProcessStats>>(std::vector<monitor::ProcessStats>{}));
}

FakeRunner::Answer FakeRunner::run_capture(const system::proc::Cmd& cmd) {
    runs.push_back(cmd);
    return answer;
}

FakeRunner::Answer FakeRunner::run_with_timeout(const system::proc::Cmd& cmd,
                                                const system::proc::OutputSink&) {
    // The sink is never called; output reaches the caller just through the answer.
    runs.push_back(cmd);
    return answer;
}

Result<void> FakeRunner::run_simple(const system::proc::Cmd& cmd) {
    runs.push_back(cmd);
    // Succeeds whatever answer holds.
    return {};
}

std::chrono::nanoseconds ScriptedClock::monotonic_now() {
    // Without a scripted function the real steady clock runs, so time still moves forward.
    if (monotonic) return monotonic();
    return std::chrono::steady_clock::now().time_since_epoch();
}

} // namespace kes::testing
