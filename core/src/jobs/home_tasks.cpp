/*
 * Runs the five Home loads on threads of their own and merges their outcomes into one state. A
 * request is planned into commands while state_mutex_ is held, and the commands are executed after
 * it is released. A Start command runs the loader on a new thread and posts its outcome back to
 * apply_result, which stores it if its generation is still current and plans a rerun if one was
 * queued. State, the junk scan's idle flag and the observer list each have their own mutex, and no
 * two of them are held together.
 */
#include "jobs/home_tasks.h"

#include <chrono>

#include "base/logging.h"

namespace kes::jobs {

namespace {

constexpr std::string_view kTarget = "kes_core::tasks";
// Ages in seconds after which refresh_stale loads a reading again. The shorter live limit belongs
// to refresh_disk_if_stale.
constexpr double kJunkStaleSeconds = 1800;
constexpr double kMemStaleSeconds = 1800;
constexpr double kDiskStaleSeconds = 600;
constexpr double kDiskLiveStaleSeconds = 60;

std::size_t index(HomeKind kind) {
    return static_cast<std::size_t>(kind);
}

// A missing stamp counts as stale. The limit itself is still fresh: with a stamp of 1000 and a
// limit of 600, the reading is fresh at 1600 and stale at 1601.
bool stale(const std::optional<double>& stamp, double now, double limit) {
    return !stamp || now - *stamp > limit;
}

// Relies on HomeOutcome starting out as Failed with empty readings.
HomeOutcome failed() {
    return HomeOutcome{};
}

// Logs the error and drops it, so the loader only has to test for an empty optional. When T is
// itself optional, as for the junk probe, only the outer level means failure.
template <class T> std::optional<T> value_or_log(Result<T, std::string> result, HomeKind kind) {
    if (result.ok()) return std::move(result).value();
    base::logging::error(kTarget, "Background job failed: {}\n{}", home_job_name(kind), result.error());
    return std::nullopt;
}

HomeOutcome loaded() {
    HomeOutcome outcome;
    outcome.status = HomeOutcome::Status::Loaded;
    return outcome;
}

// What a failed memory load leaves: nothing known, read as an unreadable event log.
health::memhealth::MemoryHealth unknown_memory() {
    health::memhealth::MemoryHealth memory;
    memory.verdict = health::memhealth::kVerdictLogUnreadable;
    return memory;
}

// The caller holds state_mutex_. A failed load is stamped like a good one, so junk, disk and
// memory are not tried again by refresh_stale until their limit has passed.
void store(HomeState& state, HomeKind kind, HomeOutcome outcome, double now) {
    const bool ok = outcome.status == HomeOutcome::Status::Loaded;
    switch (kind) {
    case HomeKind::Speed:
        state.speed.state = ok ? HomeState::Load::Loaded : HomeState::Load::Failed;
        state.speed.summary = outcome.speed_summary;
        // A failed read knows nothing of the last run: the previous time and flag stay.
        if (ok) state.speed.last_run = outcome.last_run;
        break;
    case HomeKind::Startup:
        state.startup.state = ok ? HomeState::Load::Loaded : HomeState::Load::Failed;
        state.startup.list = std::move(outcome.startup);
        break;
    case HomeKind::Junk:
        state.junk.state = ok ? HomeState::Load::Loaded : HomeState::Load::Failed;
        state.junk.bytes = outcome.junk_bytes;
        state.junk.stamp = now;
        break;
    case HomeKind::Disk: {
        HomeState::Disk disk;
        for (const health::diskhealth::DriveEntry& entry : outcome.disks) {
            if (!entry.is_system) continue;
            disk.windows_drive = entry.health;
            break;
        }
        // Must follow the loop, which reads the same vector. After a failed load this stores a
        // present but empty Disk, so the reading counts as loaded rather than as never asked for.
        disk.list = std::move(outcome.disks);
        state.disk = std::move(disk);
        state.disk_stamp = now;
        break;
    }
    case HomeKind::Mem:
        state.mem = ok ? outcome.memory : unknown_memory();
        state.mem_stamp = now;
        break;
    }
}

// Puts a kind back to not loaded; the caller holds state_mutex_. The junk, disk and memory stamps
// stay behind, which is harmless because refresh_stale tests for a missing reading before it looks
// at the stamp. last_optimized lies outside state.speed and survives.
void clear(HomeState& state, HomeKind kind) {
    switch (kind) {
    case HomeKind::Speed:
        state.speed = {};
        break;
    case HomeKind::Startup:
        state.startup = {};
        break;
    case HomeKind::Junk:
        state.junk.state = HomeState::Load::None;
        break;
    case HomeKind::Disk:
        state.disk.reset();
        break;
    case HomeKind::Mem:
        state.mem.reset();
        break;
    }
}

} // namespace

// The job catalogue spells out the same five names as literals, so a change here has to be made
// there too.
std::string_view home_job_name(HomeKind kind) {
    switch (kind) {
    case HomeKind::Speed:
        return "home_data.speed";
    case HomeKind::Startup:
        return "home_data.startup";
    case HomeKind::Junk:
        return "home_data.junk";
    case HomeKind::Disk:
        return "home_data.disk";
    case HomeKind::Mem:
        return "home_data.mem";
    }
    return "home_data";
}

// start_job calls shared_from_this, which throws unless a shared_ptr already owns the object, so
// instances have to be created this way.
std::shared_ptr<HomeTasks> HomeTasks::make(std::shared_ptr<bridge::home::HomeDataProvider> provider,
                                           std::shared_ptr<Clock> clock, Tasks tasks) {
    return std::make_shared<HomeTasks>(std::move(provider), std::move(clock), std::move(tasks));
}

HomeTasks::HomeTasks(std::shared_ptr<bridge::home::HomeDataProvider> provider, std::shared_ptr<Clock> clock,
                     Tasks tasks)
    : provider_(std::move(provider)), clock_(std::move(clock)), tasks_(std::move(tasks)) {}

bool HomeTasks::change_running() const {
    return tasks_.registry()->another_change_running();
}

void HomeTasks::request(const std::vector<HomeKind>& kinds, bool force) {
    // Asked before locking, so the registry is not called under state_mutex_.
    const bool changing = change_running();
    std::vector<HomeCommand> commands;
    {
        std::lock_guard lock(state_mutex_);
        commands = plan(state_, kinds, force, changing);
    }
    // Must run after the lock is released: start_job takes state_mutex_ again, and the mutex isn't
    // recursive.
    execute(commands);
}

std::vector<HomeCommand> HomeTasks::plan(HomeState& state, const std::vector<HomeKind>& kinds, bool force,
                                         bool change_running) {
    std::vector<HomeCommand> commands;
    // An unforced request made while another change runs is dropped, not queued. A forced one goes
    // through.
    if (!force && change_running) return commands;
    const std::vector<HomeKind> walk =
        kinds.empty() ? std::vector<HomeKind>(kAllHomeKinds.begin(), kAllHomeKinds.end()) : kinds;
    for (HomeKind kind : walk) {
        if (!state.running.contains(kind)) {
            // Marked as running already at planning time, so an unforced request naming a kind
            // twice yields one Start.
            state.running.insert(kind);
            commands.push_back({HomeCommand::Type::Start, kind, state.generation[index(kind)]});
        } else if (force) {
            // Outdates the running load without waiting for it. If it started with generation 3,
            // the count is now 4, so apply_result discards its result and the rerun starts with 4.
            // A second forced request makes it 5, but still leaves one rerun, since rerun is a
            // set.
            ++state.generation[index(kind)];
            state.rerun.insert(kind);
            if (kind == HomeKind::Junk) commands.push_back({HomeCommand::Type::CancelJunkScan});
        }
    }
    return commands;
}

void HomeTasks::execute(const std::vector<HomeCommand>& commands) {
    for (const HomeCommand& command : commands) {
        switch (command.type) {
        case HomeCommand::Type::CancelJunkScan:
            // The flag stays raised until the next junk load starts and lowers it.
            cancel_ = true;
            break;
        case HomeCommand::Type::Changed:
            note_command(command);
            break;
        case HomeCommand::Type::Start:
            start_job(command.kind, command.generation);
            break;
        }
    }
}

void HomeTasks::note_command(const HomeCommand& command) {
    std::vector<std::shared_ptr<const Observer>> observers;
    {
        std::lock_guard lock(observer_mutex_);
        // Observers are called on a copy of the list, outside the lock, so one of them may add or
        // replace observers without deadlocking. Such a change takes effect from the next command.
        observers = observers_;
    }
    for (const auto& observer : observers)
        (*observer)(command);
}

void HomeTasks::set_observer(Observer observer) {
    auto shared = std::make_shared<const Observer>(std::move(observer));
    std::lock_guard lock(observer_mutex_);
    observers_ = {std::move(shared)};
}

void HomeTasks::add_observer(Observer observer) {
    auto shared = std::make_shared<const Observer>(std::move(observer));
    std::lock_guard lock(observer_mutex_);
    observers_.push_back(std::move(shared));
}

void HomeTasks::set_junk_idle(bool idle) {
    {
        std::lock_guard lock(scan_mutex_);
        junk_idle_ = idle;
    }
    scan_idle_cv_.notify_all();
}

void HomeTasks::start_job(HomeKind kind, std::uint64_t generation) {
    // Starts are announced for these two kinds only; for the others observers hear just the
    // Changed that follows a stored result.
    if (kind == HomeKind::Disk || kind == HomeKind::Mem) {
        note_command({HomeCommand::Type::Start, kind, generation});
    }
    LastOptimized last_optimized;
    {
        std::lock_guard lock(state_mutex_);
        // The loader gets its own copy, so its thread never has to read state_.
        last_optimized = state_.last_optimized;
    }
    if (kind == HomeKind::Junk) {
        // Both come before the thread starts. Later, the first could wipe out a fresh cancel, and
        // the second could overwrite the idle mark that load sets at its end, leaving the scan
        // busy for good. No older scan can lose its cancel here, because a kind leaves running
        // only after its loader has returned.
        cancel_ = false;
        set_junk_idle(false);
    }
    const std::shared_ptr<TaskRegistry> registry = tasks_.registry();
    const JobId id = registry->add(JobKind::Check);
    const std::string name(home_job_name(kind));
    // The captured self keeps the coordinator alive until the result has been delivered.
    auto body = [self = shared_from_this(), kind, generation, last_optimized, id] {
        HomeOutcome outcome = self->load(kind, last_optimized);
        self->tasks_.poster()->post([self, kind, generation, id, outcome = std::move(outcome)]() mutable {
            Tasks::finish_job([&] { self->apply_result(kind, generation, std::move(outcome)); },
                              *self->tasks_.registry(), id);
        });
    };
    const auto started = tasks_.start_thread(name, std::move(body));
    if (started.ok()) return;
    base::logging::error(kTarget, "Background job couldn't start: {}: {}", name, started.error());
    registry->remove(id);
    // No delivery will come: free the kind so that the next request loads it again.
    {
        std::lock_guard lock(state_mutex_);
        state_.running.erase(kind);
        state_.rerun.erase(kind);
    }
    // load won't run to set this, and stop_junk_scan would otherwise wait out its whole limit.
    if (kind == HomeKind::Junk) set_junk_idle(true);
}

HomeOutcome HomeTasks::load(HomeKind kind, LastOptimized last_optimized) {
    HomeOutcome outcome;
    // Whatever the provider throws becomes a Failed outcome, so a delivery still follows and the
    // kind doesn't stay marked as running.
    try {
        outcome = run_loader(*provider_, kind, last_optimized, cancel_);
    } catch (...) {
        const std::exception_ptr payload = std::current_exception();
        base::panic::report(base::panic::describe(payload));
        base::logging::error(kTarget, "Background job failed: {}\npanic: {}", home_job_name(kind),
                             panic_text(payload));
        outcome = failed();
    }
    // Placed after the catch so that a throwing scan also wakes stop_junk_scan. Idle means the
    // loader has returned; its result may not have been applied yet.
    if (kind == HomeKind::Junk) set_junk_idle(true);
    return outcome;
}

HomeOutcome HomeTasks::run_loader(bridge::home::HomeDataProvider& provider, HomeKind kind,
                                  LastOptimized last_optimized, const std::atomic<bool>& cancel) {
    HomeOutcome outcome = loaded();
    switch (kind) {
    case HomeKind::Speed: {
        const auto summary = value_or_log(provider.speed_settings(), kind);
        if (!summary) return failed();
        outcome.speed_summary = *summary;
        const auto [found, time] = provider.last_run_data(last_optimized.found, last_optimized.time);
        outcome.last_run = {found, time};
        return outcome;
    }
    case HomeKind::Startup: {
        auto list = value_or_log(provider.startup_programs(), kind);
        if (!list) return failed();
        outcome.startup = std::move(*list);
        return outcome;
    }
    case HomeKind::Junk: {
        const auto bytes = value_or_log(provider.junk_probe(cancel), kind);
        if (!bytes) return failed();
        // Three results are told apart: an error gives Failed, an empty inner value gives
        // Cancelled with 0 bytes, and a value of 5000 gives Loaded with 5000 bytes.
        if (!*bytes) outcome.status = HomeOutcome::Status::Cancelled;
        outcome.junk_bytes = bytes->value_or(0);
        return outcome;
    }
    case HomeKind::Disk: {
        auto disks = value_or_log(provider.drive_health(), kind);
        if (!disks) return failed();
        outcome.disks = std::move(*disks);
        return outcome;
    }
    case HomeKind::Mem: {
        const auto memory = value_or_log(provider.memory_health(), kind);
        if (!memory) return failed();
        outcome.memory = *memory;
        return outcome;
    }
    }
    return failed();
}

void HomeTasks::apply_result(HomeKind kind, std::uint64_t generation, HomeOutcome outcome) {
    const double now = clock_->wall_now();
    const bool changing = change_running();
    std::vector<HomeCommand> commands;
    {
        std::lock_guard lock(state_mutex_);
        // Has to come before the plan call below, which starts nothing for a kind that still
        // counts as running. It happens for outdated results too.
        state_.running.erase(kind);
        const bool current = generation == state_.generation[index(kind)];
        // A scan halted by stop_junk_scan still has the current generation, so the status is
        // tested as well; the previous junk reading then stays.
        if (current && outcome.status != HomeOutcome::Status::Cancelled) {
            store(state_, kind, std::move(outcome), now);
            commands.push_back({HomeCommand::Type::Changed, kind});
        }
        // The rerun mark is used up even if plan returns nothing because a change is running; the
        // kind then waits for a later request.
        if (state_.rerun.erase(kind)) {
            auto again = plan(state_, {kind}, false, changing);
            commands.insert(commands.end(), again.begin(), again.end());
        }
    }
    execute(commands);
}

void HomeTasks::refresh_stale() {
    const double now = clock_->wall_now();
    // Speed and startup carry no stamp, so they are asked for on every call; plan skips those
    // already running.
    std::vector<HomeKind> kinds = {HomeKind::Speed, HomeKind::Startup};
    {
        std::lock_guard lock(state_mutex_);
        const bool junk_none = state_.junk.state == HomeState::Load::None;
        if (junk_none || stale(state_.junk.stamp, now, kJunkStaleSeconds)) kinds.push_back(HomeKind::Junk);
        if (!state_.disk || stale(state_.disk_stamp, now, kDiskStaleSeconds)) kinds.push_back(HomeKind::Disk);
        if (!state_.mem || stale(state_.mem_stamp, now, kMemStaleSeconds)) kinds.push_back(HomeKind::Mem);
    }
    request(kinds, false);
}

void HomeTasks::refresh_disk_if_stale() {
    {
        std::lock_guard lock(state_mutex_);
        const double now = clock_->wall_now();
        if (state_.disk && !stale(state_.disk_stamp, now, kDiskLiveStaleSeconds)) return;
    }
    request({HomeKind::Disk}, false);
}

void HomeTasks::refresh_pending(const std::vector<HomeKind>& kinds) {
    std::vector<HomeCommand> commands;
    {
        std::lock_guard lock(state_mutex_);
        for (HomeKind kind : state_.running) { // std::set: ascending
            // Running disk and memory loads are left alone: their generation holds, so their
            // results are still stored, even if the reading is cleared below.
            if (kind == HomeKind::Disk || kind == HomeKind::Mem) continue;
            ++state_.generation[index(kind)];
            state_.rerun.insert(kind);
            if (kind == HomeKind::Junk) commands.push_back({HomeCommand::Type::CancelJunkScan});
        }
        for (HomeKind kind : kinds) {
            // Only clears and announces. A superseded load starts again once its old result is
            // delivered, while a kind that isn't running stays empty until somebody requests it.
            clear(state_, kind);
            commands.push_back({HomeCommand::Type::Changed, kind});
        }
    }
    execute(commands);
}

// Blocks the calling thread for up to the limit.
bool HomeTasks::stop_junk_scan(std::uint32_t limit_seconds) {
    {
        std::lock_guard lock(scan_mutex_);
        if (junk_idle_) return true;
    }
    {
        std::lock_guard lock(state_mutex_);
        // Queues a fresh scan for when the stopped one delivers. The generation is left as it is,
        // so a scan that finishes before noticing the flag still has its result stored.
        if (state_.running.contains(HomeKind::Junk)) state_.rerun.insert(HomeKind::Junk);
    }
    execute({{HomeCommand::Type::CancelJunkScan}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    std::unique_lock lock(scan_mutex_);
    // The predicate covers a scan that ended before the wait began as well as spurious wake-ups.
    // On a timeout the flag is still false, and so is the answer.
    scan_idle_cv_.wait_until(lock, deadline, [&] { return junk_idle_; });
    return junk_idle_;
}

HomeState HomeTasks::snapshot() const {
    std::lock_guard lock(state_mutex_);
    return state_;
}

void HomeTasks::set_last_optimized(bool found, double time) {
    std::lock_guard lock(state_mutex_);
    // Reaches speed jobs started from now on; one already running keeps the copy it was given.
    state_.last_optimized = {found, time};
}

} // namespace kes::jobs
