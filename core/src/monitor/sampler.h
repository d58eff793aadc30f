#pragma once
// The live sampler: one thread per started Sampler takes a LiveSample every period and publishes it
// in the state it shares with its owner, then calls the owner's wake function. The thread alone owns
// its probe and sampling state.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "base/services.h"
#include "health/diskhealth.h"
#include "i18n/msg.h"
#include "monitor/live_sample.h"
#include "monitor/probe.h"
#include "system/proc.h"

namespace kes::monitor::sampler {

// (total - free) / total in percent with one decimal; 0 for a total of 0.
double percent_used(std::uint64_t total, std::uint64_t free);
// A drive's name: its model, trimmed, when that is not blank; otherwise "Disk {n}" with its number.
i18n::Msg disk_display_name(const health::diskhealth::DriveEntry& entry);
// Each drive letter with its colon, joined by single spaces: "C: D:".
std::string join_drive_letters(const std::vector<char>& letters);

// One reading of the whole computer at now. Fails only when the memory status can't be read.
Result<LiveSample> sample_once(SamplerState& state, SampleProbe& probe, Instant now, bool read_processes,
                               system::proc::ProcessRunner& runner);

struct SamplerConfig {
    std::string thread_name;
    std::chrono::nanoseconds period = std::chrono::seconds(1);
    std::uint32_t process_every = 1; // 0 counts as 1
    bool with_processes = true;
};

// What a sampler's owner and its thread share. The three locks are never held together, nor while a
// sample is taken or the wake function runs.
struct SamplerShared {
    std::mutex latest_lock;
    std::shared_ptr<const LiveSample> latest; // empty until the first publication

    std::mutex failure_lock;
    std::optional<std::string> failure;

    std::mutex control_lock;
    bool stop = false;
    std::condition_variable wake_up;

    std::atomic<bool> running{false};

    std::shared_ptr<const LiveSample> latest_sample();
    std::optional<std::string> failure_text();
    bool stop_requested();
    // Sets stop and wakes the thread from its wait.
    void request_stop();
    void set_failure(std::string text);
};

using ProbeFactory = std::function<std::unique_ptr<SampleProbe>(bool with_processes)>;
using Waker = std::function<void()>;
// Starts the thread that runs body; throws std::system_error when the system refuses.
using ThreadSpawner = std::function<std::thread(std::function<void()> body)>;

struct LoopInputs {
    SamplerConfig config;
    std::shared_ptr<SamplerShared> shared;
    ProbeFactory factory;
    std::shared_ptr<system::proc::ProcessRunner> runner;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<const Waker> waker; // may be null
};

// The body of the sampler thread: runs until stop is seen or a sample fails.
void run_loop(LoopInputs inputs);

// The next deadline and the wait until it after a tick that ended at now2.
struct NextTick {
    Instant deadline;
    std::chrono::nanoseconds wait;
};
NextTick next_tick(Instant deadline, std::chrono::nanoseconds period, Instant now2);

class Sampler {
public:
    // Starts nothing. The factory runs on the sampler thread; by default it builds this platform's probe.
    Sampler(SamplerConfig config, std::shared_ptr<system::proc::ProcessRunner> runner,
            std::shared_ptr<Clock> clock, std::optional<Waker> waker = std::nullopt,
            ProbeFactory factory = make_sample_probe, ThreadSpawner spawn = {});
    // A thread still held is asked to stop and left to end on its own: an owner may go at any time.
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    // Starts the thread once; later calls do nothing. A refused thread leaves a failure text.
    void start();
    const std::shared_ptr<SamplerShared>& shared() const { return shared_; }
    const SamplerConfig& config() const { return config_; }
    // The thread, for its owner to join; empty before start and after it was taken.
    std::optional<std::thread> take_thread();
    // Asks the thread to stop, wakes it and joins it.
    void stop_and_join();

private:
    SamplerConfig config_;
    std::shared_ptr<SamplerShared> shared_;
    std::shared_ptr<system::proc::ProcessRunner> runner_;
    std::shared_ptr<Clock> clock_;
    ThreadSpawner spawn_;
    std::mutex factory_lock_;
    std::optional<ProbeFactory> factory_;
    std::shared_ptr<const Waker> waker_;
    std::mutex thread_lock_;
    std::optional<std::thread> thread_;
};

// Asks the sampler to stop, then joins its thread on a new thread named thread_name, which drops the
// sampler afterwards, so the caller never waits. The flag turns true once the join is over. None when
// that thread couldn't be started: the sampler is then dropped here and its thread ends on its own.
std::shared_ptr<const std::atomic<bool>> join_in_background(std::unique_ptr<Sampler> sampler,
                                                            const std::string& thread_name,
                                                            const ThreadSpawner& spawn = {});

} // namespace kes::monitor::sampler
