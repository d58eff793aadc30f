#include "automem.h"

namespace kes::automem {

struct StopState {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false; // a message was sent or the sender is gone
};

namespace {

constexpr std::uint32_t kIdleProcess = 0;
constexpr std::uint32_t kSystemProcess = 4;

void stop(StopState& state) {
    {
        std::lock_guard lock(state.mutex);
        state.stopped = true;
    }
    state.changed.notify_all();
}

} // namespace

StopSender::~StopSender() {
    if (state_) stop(*state_);
}

void StopSender::send() {
    stop(*state_);
}

bool StopReceiver::wait_until(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(state_->mutex);
    if (!deadline) {
        state_->changed.wait(lock, [&] { return state_->stopped; });
        return true;
    }
    return state_->changed.wait_until(lock, *deadline, [&] { return state_->stopped; });
}

std::pair<StopSender, StopReceiver> stop_channel() {
    auto state = std::make_shared<StopState>();
    return {StopSender(state), StopReceiver(state)};
}

std::vector<ProcessEntry> list_processes(ProcessMemory& processes) {
    return processes.snapshot();
}

std::vector<std::uint32_t> process_ids(ProcessMemory& processes) {
    std::vector<std::uint32_t> ids;
    for (const ProcessEntry& entry : processes.snapshot())
        ids.push_back(entry.pid);
    return ids;
}

FreeMemoryResult free_memory_now(ProcessMemory& processes, std::uint32_t own_pid, Clock& clock) {
    FreeMemoryResult result;
    result.trimming_supported = processes.can_trim();
    const std::optional<std::uint64_t> before = processes.available_physical();
    for (std::uint32_t pid : process_ids(processes)) {
        if (pid == own_pid || pid == kIdleProcess || pid == kSystemProcess) continue;
        if (processes.empty_working_set(pid)) {
            ++result.trimmed;
        } else {
            ++result.refused;
        }
    }
    clock.sleep(std::chrono::milliseconds(500));
    const std::optional<std::uint64_t> after = processes.available_physical();
    // Without both readings nothing can be said to have been freed.
    if (before && after && *after > *before) result.freed = *after - *before;
    return result;
}

void watch_loop(StopReceiver stop, std::chrono::nanoseconds period, MemoryStatus& memory, UiPoster& poster,
                std::function<void(MemoryReading)> on_reading) {
    for (;;) {
        if (const auto reading = memory.status()) {
            poster.post([on_reading, reading = *reading] { on_reading(reading); });
        }
        const auto now = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> deadline;
        if (period <= std::chrono::steady_clock::time_point::max() - now) {
            deadline = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        }
        if (stop.wait_until(deadline)) return;
    }
}

} // namespace kes::automem
