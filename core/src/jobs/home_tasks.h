#pragma once
// The Home data coordinator: loads each of the Home page's five readings as a read-only job of its
// own, keeps the last result of each, and decides when one is stale, when a running load is
// superseded and when a load starts again. A job carries its kind's generation; its result is kept
// only while that generation is still current, so superseding costs a counter increment.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "base/services.h"
#include "bridge/home/home_providers.h"
#include "jobs/tasks.h"

namespace kes::jobs {

enum class HomeKind : std::uint8_t { Speed = 0, Startup = 1, Junk = 2, Disk = 3, Mem = 4 };

inline constexpr std::array<HomeKind, 5> kAllHomeKinds = {HomeKind::Speed, HomeKind::Startup, HomeKind::Junk,
                                                          HomeKind::Disk, HomeKind::Mem};

// "home_data.speed", "home_data.startup", …
std::string_view home_job_name(HomeKind kind);

struct HomeCommand {
    enum class Type { Start, CancelJunkScan, Changed };
    Type type = Type::Changed;
    HomeKind kind = HomeKind::Speed; // Start and Changed
    std::uint64_t generation = 0;    // Start
    friend bool operator==(const HomeCommand&, const HomeCommand&) = default;
};

struct LastOptimized {
    bool found = false;
    double time = 0;
    friend bool operator==(const LastOptimized&, const LastOptimized&) = default;
};

struct HomeState {
    enum class Load : std::uint8_t { None, Failed, Loaded };

    struct Speed {
        Load state = Load::None;
        std::uint64_t summary = 0;
        LastOptimized last_run; // what last_run_data answered
    } speed;
    LastOptimized last_optimized; // handed to every speed job
    struct Startup {
        Load state = Load::None; // None: not loaded
        std::vector<startup::StartupEntry> list;
    } startup;
    struct Junk {
        Load state = Load::None; // Loaded: measured
        std::uint64_t bytes = 0;
        std::optional<double> stamp;
    } junk;
    struct Disk {
        std::vector<health::diskhealth::DriveEntry> list;
        health::diskhealth::DiskHealth
            windows_drive; // the first entry that holds Windows; empty values without one
    };
    std::optional<Disk> disk;
    std::optional<double> disk_stamp;
    std::optional<health::memhealth::MemoryHealth> mem;
    std::optional<double> mem_stamp;

    std::set<HomeKind> running;
    std::set<HomeKind> rerun;
    std::array<std::uint64_t, 5> generation{};
};

// What one Home job delivers; cancelled only for a junk scan stopped by its flag.
struct HomeOutcome {
    enum class Status { Loaded, Failed, Cancelled };
    Status status = Status::Failed;
    std::uint64_t speed_summary = 0;
    LastOptimized last_run;
    std::vector<startup::StartupEntry> startup;
    std::uint64_t junk_bytes = 0;
    std::vector<health::diskhealth::DriveEntry> disks;
    health::memhealth::MemoryHealth memory;
};

class HomeTasks : public std::enable_shared_from_this<HomeTasks> {
public:
    using Observer = std::function<void(const HomeCommand&)>;

    static std::shared_ptr<HomeTasks> make(std::shared_ptr<bridge::home::HomeDataProvider> provider,
                                           std::shared_ptr<Clock> clock, Tasks tasks);

    // UI thread. No kinds means all five.
    void request(const std::vector<HomeKind>& kinds, bool force);
    void refresh_stale();
    void refresh_disk_if_stale();
    // Clears the kinds' results and supersedes the running speed, startup and junk loads.
    void refresh_pending(const std::vector<HomeKind>& kinds);
    // Raises the junk scan's cancel flag and waits up to limit_seconds for its loader to return;
    // true when no junk scan runs any more.
    bool stop_junk_scan(std::uint32_t limit_seconds);
    HomeState snapshot() const;
    void set_last_optimized(bool found, double time);
    // Replaces every observer with this one.
    void set_observer(Observer observer);
    // Hears every command after the observers already there.
    void add_observer(Observer observer);

    // Planning, under the state lock: the commands for the kinds.
    static std::vector<HomeCommand> plan(HomeState& state, const std::vector<HomeKind>& kinds, bool force,
                                         bool change_running);
    // Without the state lock.
    void execute(const std::vector<HomeCommand>& commands);
    // UI thread: a job's delivery.
    void apply_result(HomeKind kind, std::uint64_t generation, HomeOutcome outcome);

    HomeTasks(std::shared_ptr<bridge::home::HomeDataProvider> provider, std::shared_ptr<Clock> clock,
              Tasks tasks);

private:
    void note_command(const HomeCommand& command);
    void start_job(HomeKind kind, std::uint64_t generation);
    void set_junk_idle(bool idle);
    bool change_running() const;
    HomeOutcome load(HomeKind kind, LastOptimized last_optimized);
    static HomeOutcome run_loader(bridge::home::HomeDataProvider& provider, HomeKind kind,
                                  LastOptimized last_optimized, const std::atomic<bool>& cancel);

    std::shared_ptr<bridge::home::HomeDataProvider> provider_;
    std::shared_ptr<Clock> clock_;
    Tasks tasks_;

    mutable std::mutex state_mutex_;
    HomeState state_; // guarded by state_mutex_

    std::atomic<bool> cancel_{false};

    std::mutex scan_mutex_;
    std::condition_variable scan_idle_cv_;
    bool junk_idle_ = true; // guarded by scan_mutex_

    std::mutex observer_mutex_;
    std::vector<std::shared_ptr<const Observer>> observers_; // guarded by observer_mutex_
};

} // namespace kes::jobs
