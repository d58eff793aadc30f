/*
 * Runs HomeTasks against fake loaders, a wall clock set by hand and a poster that the test drains
 * itself, so the moment a job's result is taken in is under the test's control. A row asks for
 * some kinds, holds or releases their loaders, drains until none is running and then compares the
 * snapshot, the observer's events and the number of loader calls. Loaders run on job threads and
 * share the fake's mutex with the test thread. A held loader has to be released or cancelled
 * before settle() can succeed.
 */
#include "jobs/home_tasks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/ui_queue.h"
#include "support/fakes.h"
#include "support/jobs.h"
#include "support/settings_fakes.h"

namespace kes::jobs {
namespace {

// A row compares the memory state with a second call of this function, so the values must be the
// same on each call and must pass through the job unchanged.
health::memhealth::MemoryHealth measured_memory() {
    health::memhealth::MemoryHealth memory;
    memory.modules = {{"DDR4", "", 3200, 2933, 8192}};
    memory.corrected = 2;
    memory.verdict = health::memhealth::kVerdictCorrected;
    return memory;
}

using testing::Gate;
using testing::LogRecorder;

// Long enough for a loaded machine, short enough that a failing row does not hold up the rest.
constexpr auto kBound = std::chrono::seconds(10);

// Gives the waits in this file one common bound. Rows wrap the result in ASSERT_TRUE, because the
// checks after a wait make no sense if the condition was not reached.
bool drain_until(QueuedPoster& poster, const std::function<bool()>& done) {
    return testing::drain_until(poster, done, kBound);
}

// Turns "home_data.junk" into "junk". The prefix is cut off by its length of ten characters and is
// not compared, so substr throws for a shorter job name.
std::string kind_text(HomeKind kind) {
    return std::string(home_job_name(kind)).substr(std::string_view("home_data.").size());
}

// Loaders that count their calls, can be held until released (a held junk probe also returns on
// its cancel flag), and fail or throw when told to.
class FakeHomeData : public bridge::home::HomeDataProvider {
public:
    // Call this before the request. A loader looks at held_ on its way through enter(), so a hold
    // that comes after it has passed there no longer stops it.
    void hold(HomeKind kind) {
        std::lock_guard lock(mutex_);
        held_.insert(kind);
    }
    void release(HomeKind kind) {
        {
            // The lock ends before the notify, so a woken loader does not run straight into a
            // mutex that is still taken.
            std::lock_guard lock(mutex_);
            held_.erase(kind);
        }
        changed_.notify_all();
    }
    // A kind stays broken for the life of the object. With throws the loader raises from enter(),
    // otherwise it returns an error after enter(); when a kind is in both sets the exception wins,
    // because enter() runs first. The startup and memory loaders do not look at failing_, so for
    // them only throws = true has an effect.
    void break_loader(HomeKind kind, bool throws = false) {
        std::lock_guard lock(mutex_);
        (throws ? throwing_ : failing_).insert(kind);
    }
    // Counts loader entries, not results: a call is included while it is still held, and also when
    // it fails later. That lets a row wait for the second call of a kind that is on hold.
    int calls(HomeKind kind) {
        std::lock_guard lock(mutex_);
        return calls_[static_cast<std::size_t>(kind)];
    }
    LastOptimized last_run_input() {
        std::lock_guard lock(mutex_);
        return last_run_input_;
    }
    // Atomic because the test thread flips it while a held probe polls it. When true, a junk probe
    // acts as if it had no cancel flag: it stays held until release() and then returns its number.
    std::atomic<bool> ignore_cancel{false};

    Result<std::uint64_t, std::string> speed_settings() override {
        const int n = enter(HomeKind::Speed, nullptr);
        if (failing(HomeKind::Speed)) return fail(std::string("broken speed"));
        // The call number is part of the result, so a row can tell which load was kept: 101 is
        // from the first call, 102 from the second.
        return std::uint64_t(100 + n);
    }
    std::pair<bool, double> last_run_data(bool found, double time) override {
        // This does not go through enter(), so it is not counted, held or broken along with the
        // speed loader. Adding one to the time makes the answer differ from the input that was
        // handed over.
        std::lock_guard lock(mutex_);
        last_run_input_ = {found, time};
        return {true, time + 1};
    }
    Result<std::vector<startup::StartupEntry>, std::string> startup_programs() override {
        const int n = enter(HomeKind::Startup, nullptr);
        startup::StartupEntry entry;
        entry.name = "app" + std::to_string(n);
        entry.approved_name = "Run";
        entry.command = "app.exe";
        return std::vector<startup::StartupEntry>{entry};
    }
    Result<std::optional<std::uint64_t>, std::string> junk_probe(const std::atomic<bool>& cancel) override {
        const int n = enter(HomeKind::Junk, &cancel);
        // The cancel flag comes before the failure check, so a cancelled probe of a broken kind
        // gives an empty value and not an error.
        if (cancel && !ignore_cancel) return std::optional<std::uint64_t>();
        if (failing(HomeKind::Junk)) return fail(std::string("broken junk"));
        return std::optional<std::uint64_t>(1000 * n);
    }
    Result<std::vector<health::diskhealth::DriveEntry>, std::string> drive_health() override {
        enter(HomeKind::Disk, nullptr);
        if (failing(HomeKind::Disk)) return fail(std::string("broken disk"));
        std::vector<health::diskhealth::DriveEntry> drives(3);
        for (std::uint32_t i = 0; i < drives.size(); ++i) {
            drives[i].disk_number = i;
            drives[i].health.model = "disk " + std::to_string(i);
            // Disks 1 and 2 are both marked, so a row can tell a search that takes the first match
            // from one that takes the last.
            drives[i].is_system = i > 0;
        }
        return drives;
    }
    Result<health::memhealth::MemoryHealth, std::string> memory_health() override {
        enter(HomeKind::Mem, nullptr);
        return measured_memory();
    }

private:
    // The common way into the counted loaders: count, wait while held, throw if told to, and
    // return the call number, which starts at 1. Counting comes before the wait so that calls()
    // shows a held loader. With a null cancel pointer only release() ends the wait.
    int enter(HomeKind kind, const std::atomic<bool>* cancel) {
        std::unique_lock lock(mutex_);
        const int n = ++calls_[static_cast<std::size_t>(kind)];
        changed_.notify_all();
        // The wait is cut into steps of 1 ms because setting the cancel flag or clearing
        // ignore_cancel does not notify changed_. An untimed wait could sleep through both.
        while (held_.contains(kind) && !(cancel && *cancel && !ignore_cancel))
            changed_.wait_for(lock, std::chrono::milliseconds(1));
        if (throwing_.contains(kind)) throw std::runtime_error("boom");
        return n;
    }
    // Takes the mutex itself, and std::mutex is not recursive, so loaders call it only after
    // enter() has given up its lock.
    bool failing(HomeKind kind) {
        std::lock_guard lock(mutex_);
        return failing_.contains(kind);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<HomeKind> held_, failing_, throwing_;
    // Indexed by the value of HomeKind, so the five kinds must be numbered 0 to 4. The rows rely
    // on the order speed, startup, junk, disk, memory.
    std::array<int, 5> calls_{};
    LastOptimized last_run_input_;
};

class WallClock : public testing::FakeClock {
public:
    // In seconds. A load finished before a row moves the clock is stamped 1000. Rows move it only
    // after settle(), when no load is running.
    double wall = 1000;
    double wall_now() override { return wall; }
};

struct Harness {
    explicit Harness(ThreadStarter starter = platform_thread_starter())
        : tasks(poster, std::move(starter)), home(HomeTasks::make(data, clock, tasks)) {
        // Reading the state from the observer also shows that no lock is held while it is called.
        home->set_observer([this](const HomeCommand& command) {
            home->snapshot();
            const char* type = command.type == HomeCommand::Type::Start ? "start " : "changed ";
            events.push_back(type + kind_text(command.kind));
        });
    }
    // Looks at the kinds HomeTasks has running, not at the registry, so it can succeed while a job
    // from start_change() still waits at its gate. Rows that start a change also drain until the
    // registry has no jobs.
    bool settle() {
        return drain_until(*poster, [&] { return home->snapshot().running.empty(); });
    }
    // Holds a change job until the gate opens.
    void start_change(Gate& gate) {
        // The job refers to the caller's gate, so a row has to open it and drain the registry
        // before its Gate goes out of scope.
        tasks.spawn(
            "optimizer.run_optimization", JobKind::Change, std::nullopt,
            [&gate](JobContext&) { return gate.wait(), 0; }, [](JobOutcome<int>) {});
    }

    // Members are initialised in this order: tasks needs the poster, and home needs data, clock
    // and tasks, so those must stay above the members built from them.
    std::shared_ptr<QueuedPoster> poster = std::make_shared<QueuedPoster>();
    std::shared_ptr<FakeHomeData> data = std::make_shared<FakeHomeData>();
    std::shared_ptr<WallClock> clock = std::make_shared<WallClock>();
    Tasks tasks;
    std::shared_ptr<HomeTasks> home;
    std::vector<std::string> events;
};

// Hands out the task lines recorded since the last call. Rows also call it just to drop lines left
// by earlier loads. It uses the recorder without a null check, so the tests assert first that
// there is one.
std::vector<std::string> task_log() {
    std::vector<std::string> lines;
    for (const auto& line : LogRecorder::instance()->take()) {
        if (line.target == "kes_core::tasks") lines.push_back(line.message);
    }
    return lines;
}

const HomeKind kSpeed = HomeKind::Speed, kStartup = HomeKind::Startup, kJunk = HomeKind::Junk,
               kDisk = HomeKind::Disk, kMem = HomeKind::Mem;

// The name is shown in the trace and becomes the test's name through row_name(), so two names must
// not differ in punctuation alone.
struct HomeCase {
    const char* name;
    std::function<void(Harness&)> run;
};

// Each row is a test of its own, so one that hangs costs only its own bound.
const HomeCase kHomeCases[] = {
    {"two requests without force while the kind runs start one job",
     [](Harness& h) {
         // Held before the first request, so the second one is certain to meet a running load.
         h.data->hold(kJunk);
         h.home->request({kJunk}, false);
         h.home->request({kJunk}, false);
         h.data->release(kJunk);
         ASSERT_TRUE(h.settle());
         EXPECT_EQ(h.data->calls(kJunk), 1);
         // A junk load announces only its result. The start command seen for disk and memory loads
         // is not sent here.
         EXPECT_EQ(h.events, std::vector<std::string>{"changed junk"});
         EXPECT_EQ(h.home->snapshot().junk.bytes, 1000u);
     }},
    {"an added observer hears every command after the first, and a new first one drops both",
     [](Harness& h) {
         std::vector<std::string> heard;
         h.home->add_observer([&heard, &h](const HomeCommand& command) {
             // The first observer fills h.events, so its size here shows that it was called before
             // this one: 1 at the start of the disk load and 2 at its result.
             heard.push_back(kind_text(command.kind) + " after " + std::to_string(h.events.size()));
         });
         h.home->request({kDisk}, false);
         ASSERT_TRUE(h.settle());
         EXPECT_EQ(heard, (std::vector<std::string>{"disk after 1", "disk after 2"}));
         h.home->set_observer([](const HomeCommand&) {});
         // This load sends commands too, but both old observers are gone, so heard and h.events
         // keep their two entries.
         h.home->request({kMem}, false);
         ASSERT_TRUE(h.settle());
         EXPECT_EQ(heard.size(), 2u);
         EXPECT_EQ(h.events, (std::vector<std::string>{"start disk", "changed disk"}));
     }},
    {"a forced request drops the running job's result and reruns once",
     [](Harness& h) {
         h.data->hold(kSpeed);
         h.home->request({kSpeed}, false);
         h.home->request({kSpeed}, true);
         h.home->request({kSpeed}, true);
         // Both forced requests move the speed generation on, from 0 to 2, yet they share one
         // rerun: the loader ends with two calls, not three.
         EXPECT_EQ(h.home->snapshot().generation[0], 2u);
         h.data->release(kSpeed);
         ASSERT_TRUE(h.settle());
         EXPECT_EQ(h.data->calls(kSpeed), 2);
         const HomeState state = h.home->snapshot();
         EXPECT_EQ(state.speed.state, HomeState::Load::Loaded);
         // The first call made 101, which was dropped; 102 comes from the rerun.
         EXPECT_EQ(state.speed.summary, 102u);
         EXPECT_TRUE(state.rerun.empty());
         EXPECT_EQ(h.events, std::vector<std::string>{"changed speed"});
     }},
    {"while a change runs a request does nothing unless forced",
     [](Harness& h) {
         Gate change;
         h.start_change(change);
         // An empty list stands for all five kinds, as the forced request below shows.
         h.home->request({}, false);
         EXPECT_TRUE(h.home->snapshot().running.empty());
         h.home->request({}, true);
         EXPECT_EQ(h.home->snapshot().running.size(), 5u);
         ASSERT_TRUE(h.settle());
         for (HomeKind kind : kAllHomeKinds)
             EXPECT_EQ(h.data->calls(kind), 1);
         // The change has been waiting all along, while settle() saw the loads end. It must finish
         // before its gate is destroyed and before the test checks that no job is left.
         change.open();
         ASSERT_TRUE(drain_until(*h.poster, [&] { return !h.tasks.registry()->jobs_running(); }));
     }},
    {"a junk scan stopped by stop_junk_scan is dropped and started again",
     [](Harness& h) {
         h.data->hold(kJunk);
         h.data->ignore_cancel = true; // until the answer of stop_junk_scan is taken
         h.home->request({kJunk}, false);
         // The probe is still inside its loader and there is no time to wait, so the answer is
         // false. The cancel flag is set all the same, and it ends this first call once
         // ignore_cancel is off.
         EXPECT_FALSE(h.home->stop_junk_scan(0));
         h.data->ignore_cancel = false;
         ASSERT_TRUE(drain_until(*h.poster, [&] { return h.data->calls(kJunk) == 2; }))
             << "the rerun starts when the cancelled scan reports";
         // The second scan is held in enter(), so this state shows what the cancelled one left
         // behind: no result, no stamp and no event.
         HomeState state = h.home->snapshot();
         EXPECT_EQ(state.junk.state, HomeState::Load::None);
         EXPECT_FALSE(state.junk.stamp);
         EXPECT_TRUE(h.events.empty());
         h.data->release(kJunk);
         ASSERT_TRUE(h.settle());
         state = h.home->snapshot();
         EXPECT_EQ(state.junk.bytes, 2000u);
         EXPECT_EQ(state.junk.stamp, 1000.0);
         EXPECT_EQ(h.events, std::vector<std::string>{"changed junk"});
     }},
    {"a stopped junk scan is not started again while a change runs, and its mark is used up",
     [](Harness& h) {
         h.data->hold(kJunk);
         h.data->ignore_cancel = true;
         h.home->request({kJunk}, false);
         EXPECT_FALSE(h.home->stop_junk_scan(0));
         Gate change;
         h.data->ignore_cancel = false;
         // The probe may return as soon as the flag counts again, but its report is taken in only
         // when settle() drains the poster. By then the change is running, so no second scan is
         // started.
         h.start_change(change);
         ASSERT_TRUE(h.settle());
         EXPECT_EQ(h.data->calls(kJunk), 1);
         EXPECT_TRUE(h.home->snapshot().rerun.empty());
         change.open();
         ASSERT_TRUE(drain_until(*h.poster, [&] { return !h.tasks.registry()->jobs_running(); }));
     }},
    {"stop_junk_scan answers at once when idle and waits for the loader to return",
     [](Harness& h) {
         EXPECT_TRUE(h.home->stop_junk_scan(0));
         h.data->hold(kJunk);
         h.home->request({kJunk}, false);
         // The poster is drained by this same thread, which is now blocked. The wait therefore has
         // to end with the loader itself and cannot depend on the posted result.
         EXPECT_TRUE(h.home->stop_junk_scan(60)); // answers as soon as the loader returns
         // Set before the drain, because the rerun starts during it and that second probe is the
         // one meant to ignore the flag.
         h.data->ignore_cancel = true;
         ASSERT_TRUE(drain_until(*h.poster, [&] { return h.data->calls(kJunk) == 2; }));
         EXPECT_FALSE(h.home->stop_junk_scan(1)) << "a probe that ignores the flag outlasts the limit";
         h.data->release(kJunk);
         ASSERT_TRUE(h.settle());
     }},
    {"refresh_stale: speed and startup always, junk and memory after 30 minutes, the disk after 10",
     [](Harness& h) {
         // A failed load is stamped as well, so the 30 minutes count from the failure and the
         // broken kind is not tried at each refresh.
         h.data->break_loader(kJunk);
         h.home->refresh_stale();
         ASSERT_TRUE(h.settle());
         EXPECT_EQ(h.home->snapshot().junk.state, HomeState::Load::Failed);
         // The counts are totals that include the first load at 1000, and an age must exceed its
         // limit. At 2800 the disk, last read at 1600.5, is 1199.5 s old and is read a third time,
         // while junk and memory are exactly 1800 s old and are kept. At 2800.5 the disk reading
         // is half a second old and stays, and the other two are loaded again.
         const struct {
             double at;
             std::array<int, 5> calls; // speed, startup, junk, disk, mem
         } steps[] = {
             {1600, {2, 2, 1, 1, 1}},   // 600 s: the disk is not stale yet
             {1600.5, {3, 3, 1, 2, 1}}, // the disk is
             {2800, {4, 4, 1, 3, 1}},   // exactly 1800 s after the failed junk load
             {2800.5, {5, 5, 2, 3, 2}},
         };
         for (const auto& step : steps) {
             h.clock->wall = step.at;
             h.home->refresh_stale();
             ASSERT_TRUE(h.settle());
             for (HomeKind kind : kAllHomeKinds)
                 EXPECT_EQ(h.data->calls(kind), step.calls[static_cast<std::size_t>(kind)])
                     << kind_text(kind) << " at " << step.at;
         }
     }},
    {"refresh_disk_if_stale loads a missing disk reading, then only after 60 s",
     [](Harness& h) {
         h.home->refresh_disk_if_stale();
         ASSERT_TRUE(h.settle());
         // The first reading is stamped 1000. At 1060 it is exactly 60 s old and is kept; at
         // 1060.5 it is read again.
         for (const auto& [at, calls] : {std::pair{1060.0, 1}, {1060.5, 2}}) {
             h.clock->wall = at;
             h.home->refresh_disk_if_stale();
             ASSERT_TRUE(h.settle());
             EXPECT_EQ(h.data->calls(kDisk), calls) << at;
         }
     }},
    {"refresh_pending clears and supersedes a running speed load but leaves the disk load alone",
     [](Harness& h) {
         // A finished first load gives refresh_pending a speed result to clear.
         h.home->request({kSpeed}, false);
         ASSERT_TRUE(h.settle());
         h.events.clear();
         h.data->hold(kSpeed);
         h.data->hold(kDisk);
         h.home->request({kSpeed, kDisk}, false);
         h.home->refresh_pending({kSpeed, kDisk});
         HomeState state = h.home->snapshot();
         EXPECT_EQ(state.speed.state, HomeState::Load::None);
         // Only the speed entry has moved, so the running disk job still counts and its result is
         // kept.
         EXPECT_EQ(state.generation, (std::array<std::uint64_t, 5>{1, 0, 0, 0, 0}));
         h.data->release(kSpeed);
         h.data->release(kDisk);
         ASSERT_TRUE(h.settle());
         // The calls are the finished first load, the superseded one and its rerun, which is why
         // the summary below is 103.
         EXPECT_EQ(h.data->calls(kSpeed), 3);
         EXPECT_EQ(h.data->calls(kDisk), 1);
         state = h.home->snapshot();
         EXPECT_EQ(state.speed.summary, 103u);
         EXPECT_TRUE(state.disk);
         const std::vector<std::string> expected = {"start disk", "changed speed", "changed disk"};
         EXPECT_EQ(std::vector<std::string>(h.events.begin(), h.events.begin() + 3), expected);
         // One is sent when the old value is cleared and one for the rerun's result. The
         // superseded load sends none.
         EXPECT_EQ(std::count(h.events.begin(), h.events.end(), "changed speed"), 2);
     }},
    {"disk and memory starts reach the observer before their jobs run",
     [](Harness& h) {
         h.data->hold(kDisk);
         h.data->hold(kMem);
         h.home->request({kDisk, kMem}, false);
         // Nothing has been drained yet, so these commands were sent from within request() itself,
         // in the order of the kinds asked for.
         EXPECT_EQ(h.events, (std::vector<std::string>{"start disk", "start mem"}));
         h.data->release(kDisk);
         h.data->release(kMem);
         ASSERT_TRUE(h.settle());
         EXPECT_EQ(h.events.size(), 4u);
         const HomeState state = h.home->snapshot();
         ASSERT_TRUE(state.disk);
         EXPECT_EQ(state.disk->list.size(), 3u);
         EXPECT_EQ(state.disk->windows_drive.model, "disk 1") << "the first entry that holds Windows";
         EXPECT_EQ(state.mem, measured_memory());
         EXPECT_EQ(state.mem_stamp, 1000.0);
     }},
    {"the speed job hands over the last-optimised input",
     [](Harness& h) {
         h.home->set_last_optimized(true, 1.7e9);
         h.home->request({kSpeed}, false);
         ASSERT_TRUE(h.settle());
         EXPECT_EQ(h.data->last_run_input(), (LastOptimized{true, 1.7e9}));
         // The state keeps the provider's answer, one second later than the input, and not the
         // input itself.
         EXPECT_EQ(h.home->snapshot().speed.last_run, (LastOptimized{true, 1.7e9 + 1}));
     }},
    {"a failed speed read, by an error or a panic, keeps the last run",
     [](Harness& h) {
         h.home->set_last_optimized(true, 1.7e9);
         h.home->request({kSpeed}, false);
         ASSERT_TRUE(h.settle());
         // The first pass returns an error and the second throws. The kind is still in failing_
         // during the second pass, but the exception comes first.
         for (const bool throws : {false, true}) {
             h.data->break_loader(kSpeed, throws);
             // Drops earlier lines, so the single line expected below belongs to this load.
             task_log();
             h.home->request({kSpeed}, false);
             ASSERT_TRUE(h.settle());
             const std::vector<std::string> logged = task_log();
             ASSERT_EQ(logged.size(), 1u) << throws;
             EXPECT_TRUE(logged[0].starts_with("Background job failed: home_data.speed\n")) << logged[0];
             const HomeState state = h.home->snapshot();
             EXPECT_EQ(state.speed.state, HomeState::Load::Failed) << throws;
             EXPECT_EQ(state.speed.last_run, (LastOptimized{true, 1.7e9 + 1})) << throws;
         }
     }},
    {"loader errors and panics are logged and kept as failed or empty, stamped",
     [](Harness& h) {
         h.data->break_loader(kSpeed);
         h.data->break_loader(kDisk);
         h.data->break_loader(kMem, true);
         h.data->break_loader(kJunk, true);
         task_log();
         h.home->request({kSpeed, kJunk, kDisk, kMem}, false);
         ASSERT_TRUE(h.settle());
         const HomeState state = h.home->snapshot();
         EXPECT_EQ(state.speed.state, HomeState::Load::Failed);
         EXPECT_EQ(state.junk.state, HomeState::Load::Failed);
         EXPECT_EQ(state.junk.stamp, 1000.0);
         // After a failed read there is still a value, with an empty list and a default drive,
         // instead of no reading at all.
         ASSERT_TRUE(state.disk);
         EXPECT_TRUE(state.disk->list.empty());
         EXPECT_EQ(state.disk->windows_drive, health::diskhealth::DiskHealth{});
         EXPECT_EQ(state.disk_stamp, 1000.0);
         ASSERT_TRUE(state.mem);
         EXPECT_EQ(state.mem->verdict, health::memhealth::kVerdictLogUnreadable)
             << "not known, never \"no errors\"";
         EXPECT_EQ(state.mem->last_test, health::memhealth::kTestNone);
         EXPECT_EQ(state.mem_stamp, 1000.0);
         EXPECT_TRUE(h.home->stop_junk_scan(0)) << "a panicking probe still leaves the scan idle";
         std::vector<std::string> log = task_log();
         // The four jobs run on threads of their own and may fail in any order, so the lines are
         // sorted before they are compared.
         std::sort(log.begin(), log.end());
         EXPECT_EQ(log, (std::vector<std::string>{"Background job failed: home_data.disk\nbroken disk",
                                                  "Background job failed: home_data.junk\npanic: boom",
                                                  "Background job failed: home_data.mem\npanic: boom",
                                                  "Background job failed: home_data.speed\nbroken speed"}));
     }},
};

class HomeTasksRow : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeTasksRow, Coordinates) {
    ASSERT_NE(LogRecorder::instance(), nullptr);
    // Some rows make loaders throw, which the jobs log as panics. An empty hook is in place
    // meanwhile, and the previous one is put back after the row.
    const base::panic::Hook previous = base::panic::take_hook();
    base::panic::set_hook([](const base::panic::FailureInfo&) {});
    SCOPED_TRACE(GetParam().name);
    Harness h;
    // A failed ASSERT leaves only the row's own function, so the check for leftover jobs and the
    // restoring of the hook still take place.
    GetParam().run(h);
    EXPECT_FALSE(h.tasks.registry()->jobs_running());
    base::panic::set_hook(previous);
}

// Test names may hold only letters, digits and underscores. Each run of other characters becomes
// one underscore, and none is put at the front: "refresh_stale: speed" gives
// "refresh_stale_speed".
std::string row_name(const ::testing::TestParamInfo<HomeCase>& info) {
    std::string name;
    for (const char c : std::string_view(info.param.name)) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can have.
        const bool word = std::isalnum(static_cast<unsigned char>(c));
        if (word)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(HomeTasks, HomeTasksRow, ::testing::ValuesIn(kHomeCases), row_name);

TEST(HomeTasks, AKindWhoseThreadIsRefusedCanBeRequestedAgain) {
    ASSERT_NE(LogRecorder::instance(), nullptr);
    task_log();
    // No thread is ever started, so nothing has to be drained: the refusal is handled inside
    // request(), and the log and state can be read right after it.
    Harness h([](std::size_t, std::function<void()>) -> Result<void, std::string> {
        return fail(std::string("no threads left"));
    });
    // The second attempt is the real check. A running mark left over from the first would make the
    // request do nothing, and the log would stay empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        h.home->request({kJunk, kDisk}, false);
        EXPECT_EQ(task_log(), (std::vector<std::string>{
                                  "Background job couldn't start: home_data.junk: no threads left",
                                  "Background job couldn't start: home_data.disk: no threads left"}));
        const HomeState state = h.home->snapshot();
        EXPECT_TRUE(state.running.empty());
        EXPECT_TRUE(state.rerun.empty());
        EXPECT_TRUE(h.home->stop_junk_scan(0));
        EXPECT_FALSE(h.tasks.registry()->jobs_running());
    }
}

} // namespace
} // namespace kes::jobs
