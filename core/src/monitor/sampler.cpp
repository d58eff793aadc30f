/*
 * Runs the sampler thread and takes its readings. Sampler::start hands the thread its inputs; on
 * that thread run_loop has the probe built and then repeats sample_once, publishes each result in
 * SamplerShared, calls the waker and waits for the next deadline or a stop. Disk and network rates
 * are differences from the totals SamplerState keeps from the tick before, so an item must be seen
 * at two ticks to count. The thread co-owns everything it uses through shared pointers, which lets
 * a Sampler be destroyed while its thread still runs. A failed sample or an exception ends the
 * loop for good and leaves a failure text.
 */
#include "monitor/sampler.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "base/panic.h"
#include "base/thread_name.h"
#include "base/unicode.h"
#include "monitor/gpu_readings.h"
#include "monitor/proctable.h"

namespace kes::monitor::sampler {

namespace {

using namespace std::chrono_literals;

// The wait after a tick that used up its whole period, so that a slow computer is not sampled
// without a break.
constexpr std::chrono::nanoseconds kOverrunPause = 50ms;

// At least a millisecond, also when the instants are equal or reversed, because callers divide by
// the result.
double seconds_between(Instant earlier, Instant later) {
    const double seconds = std::chrono::duration<double>(later - earlier).count();
    return std::max(0.001, std::max(0.0, seconds));
}

// The rate of each count over the items read at both ticks, summed; none without such an item or when
// some item's count went down (a drive or adapter that was reset), since the sum would then be wrong.
template <class Totals>
std::optional<std::pair<double, double>> rates(const Totals& before, const Totals& now, double seconds) {
    double first = 0;
    double second = 0;
    bool any = false;
    for (const auto& [key, counts] : now) {
        const auto earlier = before.find(key);
        // An item that has just appeared is skipped; its whole count so far would otherwise look
        // like the traffic of one tick.
        if (earlier == before.end()) continue;
        const ByteTotals& then = earlier->second;
        // The unsigned subtraction below would wrap. One such item drops both rates for this tick;
        // the next tick compares with the new, lower counts and can recover.
        if (counts.first < then.first || counts.second < then.second) return std::nullopt;
        first += static_cast<double>(counts.first - then.first);
        second += static_cast<double>(counts.second - then.second);
        any = true;
    }
    if (!any) return std::nullopt;
    return std::pair{first / seconds, second / seconds};
}

DriveTotals drive_totals(const DiskCounters& drives) {
    DriveTotals totals;
    for (const DriveCounters& drive : drives)
        totals[drive.disk] = {drive.bytes_read, drive.bytes_written};
    return totals;
}

// The adapters that are not loopbacks; adapters of one name count together.
AdapterTotals adapter_totals(SampleProbe& probe) {
    AdapterTotals totals;
    const auto interfaces = probe.network_counters();
    // Empty totals give no network rates now, nor at the next tick, which finds nothing to compare
    // with.
    if (!interfaces) return totals;
    for (const NetCounters& counters : *interfaces) {
        if (base::unicode::to_lower(counters.name).find("loopback") != std::string::npos) continue;
        ByteTotals& sum = totals[counters.name];
        sum.first += counters.in_octets;
        sum.second += counters.out_octets;
    }
    return totals;
}

void add_rates(LiveSample& sample, const SamplerState& state, Instant now, const DriveTotals& disks,
               const AdapterTotals& nets) {
    const double seconds = seconds_between(state.prev_instant, now);
    if (const auto disk = rates(state.prev_disks, disks, seconds)) {
        sample.disk_read_per_sec = disk->first;
        sample.disk_write_per_sec = disk->second;
    }
    if (const auto net = rates(state.prev_nets, nets, seconds)) {
        sample.net_received_per_sec = net->first;
        sample.net_sent_per_sec = net->second;
    }
}

std::string error_text(const IoError& error) {
    return error.text.empty() ? std::string("Error") : error.text;
}

// The wait of one tick: on the wake-up signal, timed by the system's monotonic clock, rounded up to
// whole milliseconds. True when stop was set.
bool wait_for_stop(SamplerShared& shared, std::chrono::nanoseconds wait) {
    std::unique_lock lock(shared.control_lock);
    const auto rounded = std::chrono::ceil<std::chrono::milliseconds>(wait);
    // The condition is checked under the lock before sleeping, so a stop requested earlier ends
    // the wait at once, and a spurious wake-up does not end it early.
    return shared.wake_up.wait_for(lock, rounded, [&] { return shared.stop; });
}

// Runs the ticks; the failure text when a sample failed, none when stop ended the loop.
std::optional<std::string> tick_until_stopped(const LoopInputs& in, SampleProbe& probe, SamplerState& state) {
    SamplerShared& shared = *in.shared;
    // A 0 here would make the remainder below undefined.
    const std::uint32_t every = std::max<std::uint32_t>(1, in.config.process_every);
    std::uint64_t tick = 0;
    Instant deadline = in.clock->monotonic_now();
    while (!shared.stop_requested()) {
        // With process_every at 3, ticks 0, 3 and 6 read the processes; the samples between them
        // carry the cached rows.
        const bool read_processes = in.config.with_processes && tick % every == 0;
        const Instant now = in.clock->monotonic_now();
        auto sample = sample_once(state, probe, now, read_processes, *in.runner);
        if (!sample) return error_text(sample.error());
        auto published = std::make_shared<const LiveSample>(std::move(*sample));
        {
            // Only a pointer changes hands under the lock. A reader that already holds the old
            // sample keeps it alive.
            std::lock_guard guard(shared.latest_lock);
            shared.latest.swap(published);
        }
        published.reset(); // the old sample goes outside the lock
        // Stop is checked again because taking the sample may have lasted a while.
        if (in.waker && !shared.stop_requested()) (*in.waker)();
        // The clock is read again so that the time the tick itself took shortens the wait.
        const NextTick next = next_tick(deadline, in.config.period, in.clock->monotonic_now());
        deadline = next.deadline;
        const bool stopped = wait_for_stop(shared, next.wait);
        ++tick;
        if (stopped) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> run_sampling(const LoopInputs& in) {
    std::unique_ptr<SampleProbe> probe = in.factory(in.config.with_processes);
    auto state = std::make_unique<SamplerState>(probe->processor_count(),
                                                system::proc::system32_dir_cached() + "\\nvidia-smi.exe");
    std::optional<std::string> failure = tick_until_stopped(in, *probe, *state);
    // The state goes before the probe, the same order in which unwinding would destroy them, and
    // both end on this thread.
    state.reset();
    probe.reset();
    return failure;
}

} // namespace

i18n::Msg disk_display_name(const health::diskhealth::DriveEntry& entry) {
    const std::string_view model = base::unicode::trim(entry.health.model);
    if (model.empty()) return i18n::Msg::text("Disk {n}").set_u32("n", entry.disk_number);
    return i18n::Msg::raw(std::string(model));
}

std::string join_drive_letters(const std::vector<char>& letters) {
    std::string joined;
    for (char letter : letters) {
        if (!joined.empty()) joined += ' ';
        joined += letter;
        joined += ':';
    }
    return joined;
}

double percent_used(std::uint64_t total, std::uint64_t free) {
    if (total == 0) return 0;
    // More free than total counts as nothing used; the unsigned difference would wrap.
    const std::uint64_t used = free > total ? 0 : total - free;
    const double p = static_cast<double>(used) / static_cast<double>(total) * 100;
    // Rounds by way of text: total 3 and free 1 give 66.666..., printed as "66.7" and read back as
    // 66.7. If the text can't be read back whole, the unrounded value is returned.
    const std::string text = fmt::format("{:.1f}", p);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? value : p;
}

Result<LiveSample> sample_once(SamplerState& state, SampleProbe& probe, Instant now, bool read_processes,
                               system::proc::ProcessRunner& runner) {
    LiveSample sample;
    sample.sequence = ++state.count;
    probe.collect();
    const std::optional<double> counter = probe.counter_value();
    // system_times is asked only when the counter gives no value.
    const double processor = std::clamp(counter ? *counter : probe.system_times(), 0.0, 100.0);
    // The first reading spans only the instant since the probe was made: it is read to start the
    // interval and shown as still measuring, like the rates.
    if (sample.sequence > 1) sample.cpu_percent = processor;

    const auto memory = probe.memory_status();
    if (!memory) return fail(memory.error());
    sample.memory_used =
        memory->available > memory->total ? 0 : static_cast<double>(memory->total - memory->available);
    sample.memory_total = static_cast<double>(memory->total);
    sample.memory_percent = percent_used(memory->total, memory->available);

    DriveTotals disks = drive_totals(probe.disk_counters());
    AdapterTotals nets = adapter_totals(probe);
    // Must come before the totals and the instant in the state are replaced, or the differences
    // would all be zero.
    add_rates(sample, state, now, disks, nets);
    state.prev_disks = std::move(disks);
    state.prev_nets = std::move(nets);
    state.prev_instant = now;

    sample.gpus = gpu_readings::read_gpus(state, probe, now, runner);
    if (read_processes) proctable::read_processes(state, probe, now);
    // Copied at each tick, whether or not the processes were read, so the tables do not vanish
    // between process readings.
    sample.cpu_rows = state.cached_cpu_rows;
    sample.memory_rows = state.cached_memory_rows;
    return sample;
}

NextTick next_tick(Instant deadline, std::chrono::nanoseconds period, Instant now2) {
    const Instant next = deadline + period;
    if (next < now2) return {now2, kOverrunPause};
    const std::chrono::nanoseconds wait = next - now2;
    // Ending exactly on the deadline keeps the schedule but still pauses, so the wait is never
    // zero.
    return {next, wait == std::chrono::nanoseconds::zero() ? kOverrunPause : wait};
}

// Catches everything, since an exception leaving a thread's body would terminate the program.
void run_loop(LoopInputs inputs) {
    std::optional<std::string> failure;
    try {
        failure = run_sampling(inputs);
    } catch (...) {
        const base::panic::FailureInfo info = base::panic::describe(std::current_exception());
        base::panic::report(info);
        failure = info.message.value_or("panic");
    }
    // The text is stored before running turns false, so an owner that sees the loop ended also
    // finds the reason.
    if (failure) inputs.shared->set_failure(std::move(*failure));
    inputs.shared->running.store(false);
}

std::shared_ptr<const LiveSample> SamplerShared::latest_sample() {
    std::lock_guard guard(latest_lock);
    return latest;
}

std::optional<std::string> SamplerShared::failure_text() {
    std::lock_guard guard(failure_lock);
    return failure;
}

bool SamplerShared::stop_requested() {
    std::lock_guard guard(control_lock);
    return stop;
}

void SamplerShared::request_stop() {
    {
        // Set under the lock the wait uses; otherwise the change could fall between the thread's
        // check and its sleep, and the wake-up would be lost.
        std::lock_guard guard(control_lock);
        stop = true;
    }
    wake_up.notify_all();
}

void SamplerShared::set_failure(std::string text) {
    std::lock_guard guard(failure_lock);
    failure = std::move(text);
}

Sampler::Sampler(SamplerConfig config, std::shared_ptr<system::proc::ProcessRunner> runner,
                 std::shared_ptr<Clock> clock, std::optional<Waker> waker, ProbeFactory factory,
                 ThreadSpawner spawn)
    : config_(std::move(config)), shared_(std::make_shared<SamplerShared>()), runner_(std::move(runner)),
      clock_(std::move(clock)), spawn_(std::move(spawn)), factory_(std::move(factory)),
      waker_(waker ? std::make_shared<const Waker>(std::move(*waker)) : nullptr) {
    if (!spawn_)
        spawn_ = [](std::function<void()> body) { return base::thread_name::start(std::move(body)); };
}

void Sampler::start() {
    std::optional<ProbeFactory> factory;
    {
        std::lock_guard guard(factory_lock_);
        if (!factory_) return;
        // The emptied factory_ marks the sampler as started. It is not put back, so a sampler
        // whose thread was refused can't be started again either.
        factory.swap(factory_);
    }
    // Set before the thread exists; set afterwards, it could overwrite the false of a loop that
    // ended quickly.
    shared_->running.exchange(true);
    LoopInputs inputs{config_, shared_, std::move(*factory), runner_, clock_, waker_};
    std::thread thread;
    try {
        // Captures the inputs and not this, because the thread may outlive the Sampler.
        thread = spawn_([inputs = std::move(inputs)]() mutable {
            base::thread_name::set(inputs.config.thread_name);
            run_loop(std::move(inputs));
        });
    } catch (const std::system_error& e) {
        shared_->set_failure(e.code().message());
        shared_->running.exchange(false);
        return;
    }
    std::lock_guard guard(thread_lock_);
    thread_ = std::move(thread);
}

Sampler::~Sampler() {
    shared_->request_stop();
    // Destroying a std::thread that is still joinable would terminate the program, hence the
    // detach.
    if (auto thread = take_thread(); thread && thread->joinable()) thread->detach();
}

// The swap under the lock gives the thread to one caller only; a second one gets none and has
// nothing to join.
std::optional<std::thread> Sampler::take_thread() {
    std::lock_guard guard(thread_lock_);
    std::optional<std::thread> thread;
    thread.swap(thread_);
    return thread;
}

// Blocks until the tick in progress is over. It must not be called from the wake function, which
// runs on the sampler thread: a thread can't join itself.
void Sampler::stop_and_join() {
    shared_->request_stop();
    if (auto thread = take_thread(); thread && thread->joinable()) thread->join();
}

std::shared_ptr<const std::atomic<bool>> join_in_background(std::unique_ptr<Sampler> sampler,
                                                            const std::string& thread_name,
                                                            const ThreadSpawner& spawn) {
    // Asked for before the joining thread is tried, so the sampler stops even if that thread is
    // refused.
    sampler->shared()->request_stop();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // std::function copies what it holds, so the sampler travels in a shared pointer.
    std::shared_ptr<Sampler> owned = std::move(sampler);
    auto body = [owned, done, thread_name]() mutable {
        base::thread_name::set(thread_name);
        if (auto thread = owned->take_thread(); thread && thread->joinable()) thread->join();
        // The flag reports the join, not the release of the sampler, which follows.
        done->store(true);
        owned.reset();
    };
    try {
        std::thread joiner = spawn ? spawn(std::move(body)) : base::thread_name::start(std::move(body));
        joiner.detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return done;
}

} // namespace kes::monitor::sampler
