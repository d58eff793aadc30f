/*
 * Checks the scan of the package manager and the functions that start the app's background jobs.
 * Fake runners and providers write each call, with the label of the thread it ran on, into a
 * shared Calls log, and return fixed answers. The scan tests call scan_apps directly and compare
 * which commands were asked for. The catalogue test starts one job after another, drains the
 * poster until the registry is empty, and compares the outcome, the kind the job ran under and the
 * logged calls. Job names must be unique and cover the home loaders.
 */
#include "jobs/catalogue.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread_name.h"
#include "base/ui_queue.h"
#include "reg/memory_registry.h"
#include "support/fakes.h"
#include "support/jobs.h"

namespace kes::jobs {
namespace {

using testing::drain_until;

// Every fake records the thread its work ran on and the calls it got.
struct Calls {
    // Job threads add while the test thread takes, so both go through this mutex.
    std::mutex mutex;
    std::vector<std::string> log;
    void add(const std::string& call) {
        std::lock_guard lock(mutex);
        // The label is read here, on the calling thread, so a line tells where the work really
        // ran.
        log.push_back(base::thread_name::label() + ": " + call);
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        // Leaves the log empty, so each case sees only its own calls.
        return std::exchange(log, {});
    }
};

// Holds a reference to the log, so the Calls object must outlive the runner and any job that uses
// it. The public fields are set before a scan starts and are not guarded by a lock.
class FakeRunner : public bridge::apps::WingetRunner {
public:
    explicit FakeRunner(Calls& calls) : calls_(calls) {}
    Result<std::string, bridge::apps::RunFailure> version_output = std::string("v1.9.25200\r\n");
    // Affects list_upgrades_run only; list_upgrades succeeds whatever this says. That lets a test
    // see whether one failed listing stops the other.
    bool list_fails = false;
    std::string list_error = "list failed";
    bool list_timed_out = false;

    Result<std::string, bridge::apps::RunFailure> run_winget(const std::vector<std::string>& args,
                                                             std::uint32_t limit) override {
        // The limit is part of the log line, so the tests also pin it: the version check must ask
        // for 30.
        calls_.add("run_winget " + args.at(0) + " " + std::to_string(limit));
        return version_output;
    }
    bridge::apps::Listing list_upgrades_run(std::string_view sub) override {
        calls_.add("list_upgrades_run " + std::string(sub));
        // The text and the timed-out flag are set separately, so a test can keep the message and
        // change only the flag.
        if (list_fails) return fail(winget::ListingError(i18n::Msg::raw(list_error), list_timed_out));
        // The available version is empty here and "2.0" in list_upgrades, which shows which
        // listing a row came from.
        return bridge::apps::Listing(
            std::vector<bridge::apps::UpdateRow>{{"App", "A.App", "1.0", "", "winget"}});
    }
    bridge::apps::Listing list_upgrades() override {
        calls_.add("list_upgrades");
        return bridge::apps::Listing(
            std::vector<bridge::apps::UpdateRow>{{"App", "A.App", "1.0", "2.0", "winget"}});
    }
    bridge::apps::InstallOutcome install(std::string_view id) override {
        calls_.add("install " + std::string(id));
        // Installs succeed and upgrades fail, so the two kinds of row job end with different
        // outcomes in the catalogue test.
        return {true, 0, std::nullopt};
    }
    bridge::apps::InstallOutcome upgrade(std::string_view id, std::string_view source) override {
        calls_.add("upgrade " + std::string(id) + " [" + std::string(source) + "]");
        return {false, -1978335189, std::nullopt};
    }

private:
    Calls& calls_;
};

TEST(AppsScan, ListsOnlyWhenThePackageManagerAnswersWithAVersion) {
    // The version is picked out of the output: the first case keeps its "v" and loses the line
    // ending, the second yields "1.2" from the end of a sentence, and "v2" without a dot is not
    // accepted. Without a version the scan stops after the first command, so calls has one entry.
    // Only a timed-out check fills check_error.
    const struct {
        Result<std::string, bridge::apps::RunFailure> output;
        bool list_fails;
        std::optional<std::string> version;
        std::vector<std::string> calls;
        std::optional<std::string> check_error = std::nullopt;
    } cases[] = {
        {std::string("v1.9.25200\r\n"),
         false,
         "v1.9.25200",
         {"run_winget --version 30", "list_upgrades_run list", "list_upgrades"}},
        {std::string("Windows Package Manager 1.2\n"),
         true,
         "1.2",
         {"run_winget --version 30", "list_upgrades_run list", "list_upgrades"}},
        {std::string("no version here v2\n"), false, std::nullopt, {"run_winget --version 30"}},
        {fail(bridge::apps::RunFailure{"winget not found", false}),
         false,
         std::nullopt,
         {"run_winget --version 30"}},
        // A check that could not finish is not a missing package manager.
        {fail(bridge::apps::RunFailure{"timed out", true}),
         false,
         std::nullopt,
         {"run_winget --version 30"},
         "Windows' app installer took too long to answer. Please try again."},
    };
    for (const auto& c : cases) {
        Calls calls;
        auto runner = std::make_shared<FakeRunner>(calls);
        runner->version_output = c.output;
        runner->list_fails = c.list_fails;
        const AppsScan scan = scan_apps([&] { return runner; });
        EXPECT_EQ(scan.version, c.version);
        EXPECT_EQ(scan.check_error ? std::optional(i18n::render(*scan.check_error, i18n::Lang::En))
                                   : std::nullopt,
                  c.check_error);
        std::vector<std::string> got;
        // scan_apps runs on the test's own thread here, so the thread label up to the first ": "
        // is cut off and only the call is compared.
        for (const auto& line : calls.take())
            got.push_back(line.substr(line.find(": ") + 2));
        EXPECT_EQ(got, c.calls);
        // With no version the listings are not asked for, and installed stays empty instead of
        // holding an error.
        EXPECT_EQ(scan.installed.has_value(), c.version.has_value());
        if (!c.version) continue;
        // One listing failing does not stop the other.
        ASSERT_EQ(scan.installed->ok(), !c.list_fails);
        if (c.list_fails) {
            EXPECT_EQ(i18n::render(scan.installed->error().text, i18n::Lang::En), "list failed");
        }
        ASSERT_TRUE(scan.updates && scan.updates->ok());
        // Only list_upgrades gives this version, so the updates come from that listing and not
        // from the installed one.
        EXPECT_EQ(scan.updates->value().rows.at(0).available, "2.0");
    }
}

// A package manager that runs past its limit would only do so again: the scan ends after the first
// listing that did, both listings telling why. It is the kind of the failure that says so, not its text.
TEST(AppsScan, EndsAtTheFirstListingThatTookTooLong) {
    constexpr std::string_view kTooLong = "Windows' app installer took too long to answer. Please try again.";
    // Both passes use the same message. Only the flag differs, so a scan that compared the text
    // would fail the second pass.
    for (const bool timed_out : {true, false}) {
        Calls calls;
        auto runner = std::make_shared<FakeRunner>(calls);
        runner->list_fails = true;
        runner->list_error = std::string(kTooLong);
        runner->list_timed_out = timed_out;
        const AppsScan scan = scan_apps([&] { return runner; });
        std::vector<std::string> got;
        for (const auto& line : calls.take())
            got.push_back(line.substr(line.find(": ") + 2));
        std::vector<std::string> asked{"run_winget --version 30", "list_upgrades_run list"};
        // An ordinary failure of the first listing does not keep the scan from asking for the
        // second.
        if (!timed_out) asked.push_back("list_upgrades");
        EXPECT_EQ(got, asked) << timed_out;
        ASSERT_TRUE(scan.installed && !scan.installed->ok());
        ASSERT_TRUE(scan.updates);
        EXPECT_EQ(i18n::render(scan.installed->error().text, i18n::Lang::En), kTooLong);
        // After a timeout updates holds an error although list_upgrades was never called: the scan
        // fills it with the same reason.
        EXPECT_EQ(scan.updates->ok(), !timed_out);
        if (timed_out) {
            EXPECT_EQ(i18n::render(scan.updates->error().text, i18n::Lang::En), kTooLong);
        }
    }
}

startup::StartupEntry spotify_entry() {
    startup::StartupEntry entry;
    entry.name = "Spotify";
    entry.approved_name = "Run";
    entry.command = "spotify.exe";
    return entry;
}

// One object plays all four providers, so the jobs write to the same log and a single instance can
// be handed to each starter.
class FakeProviders : public bridge::startup::StartupProvider,
                      public bridge::fixit::FixitProvider,
                      public bridge::advanced::AdvancedProvider,
                      public bridge::home::OptimizeProvider {
public:
    explicit FakeProviders(Calls& calls) : calls_(calls) {}

    Result<std::vector<bridge::startup::StartupListItem>, std::string> list_entries() override {
        calls_.add("list_entries");
        // A fixed failure, so the catalogue test has a case where a job's error text has to reach
        // the callback.
        return fail(std::string("registry unreadable"));
    }
    startup::StartupSwitchOutcome set_entry_enabled(startup::StartupEntry& entry, bool enabled) override {
        calls_.add("set_entry_enabled " + entry.name + (enabled ? " on" : " off"));
        // The entry is changed in place. The catalogue test reads it back from the job's result to
        // see that the changed entry is what is handed on.
        entry.enabled = enabled;
        return {};
    }
    std::shared_ptr<repair::RepairActions> repair_actions() override {
        calls_.add("repair_actions");
        return nullptr;
    }
    std::optional<bridge::fixit::RecycleBinInfo> recycle_bin_info() override {
        calls_.add("recycle_bin_info");
        return bridge::fixit::RecycleBinInfo{4096, 3};
    }
    Result<health::memhealth::MemoryHealth, std::string> memory_health() override {
        calls_.add("memory_health");
        return health::memhealth::MemoryHealth{};
    }
    Result<bridge::advanced::StatesRead, std::string>
    read_states(const std::vector<tweaks::TweakState>& tweaks) override {
        calls_.add("read_states " + std::to_string(tweaks.size()));
        // One default status for each tweak asked about, so the size of the result shows how many
        // were passed in.
        return bridge::advanced::StatesRead(std::vector<tweaks::TweakStatus>(tweaks.size()));
    }
    Result<bridge::advanced::ToggleResult, std::string> apply_tweak(const tweaks::TweakState& tweak,
                                                                    bool on) override {
        calls_.add("apply_tweak " + tweak.id + (on ? " on" : " off"));
        return bridge::advanced::ToggleResult(tweaks::TweakOutcome::Changed);
    }
    Result<optimize::OptimizeResult, std::string>
    run_optimization(bool restore_point, const bridge::home::RunProgress& progress) override {
        // The two texts differ so that the log shows whether the restore point choice reached the
        // provider.
        calls_.add(restore_point ? "run_optimization with restore point" : "run_optimization");
        // Reported while the job is at work; the test checks that both steps reach its sink in
        // this order.
        progress(0, i18n::Msg::raw("Making a safety restore point…"));
        progress(6, i18n::Msg::raw("Done"));
        return optimize::OptimizeResult{};
    }
    undo::UndoSummary undo_all(const undo::UndoProgress& progress) override {
        calls_.add("undo_all");
        progress(0, i18n::Msg::raw("Undoing"));
        return {2, 0, 0};
    }
    std::size_t undoable_count() override { return 0; }

private:
    Calls& calls_;
};

tweaks::TweakState tweak(std::string id) {
    tweaks::TweakState state;
    state.id = std::move(id);
    return state;
}

TEST(JobCatalogue, EachStarterRunsItsWorkAsItsNamedJobUnderItsKind) {
    auto poster = std::make_shared<QueuedPoster>();
    const jobs::Tasks tasks(poster);
    Calls calls;
    auto providers = std::make_shared<FakeProviders>(calls);
    auto runner = std::make_shared<FakeRunner>(calls);
    // Refers to the local runner, so the factory must not be used after this test returns. The
    // loop drains each job before it goes on.
    const bridge::apps::RunnerFactory factory = [&] { return runner; };
    auto clock = std::make_shared<testing::FakeClock>();
    // There is no data provider because no loader is ever called: this object is only asked to
    // stop a junk scan while it is idle.
    auto home = jobs::HomeTasks::make(nullptr, clock, tasks);
    std::vector<std::string> progress;
    const jobs::ProgressSink sink = [&](std::int32_t step, const std::string& text) {
        progress.push_back(std::to_string(step) + " " + text);
    };

    // start begins the job and hands its result, turned into text, to done. The loop then compares
    // that text with outcome.
    struct Case {
        JobDef job;
        std::function<void(std::function<void(std::string)> done)> start;
        std::vector<std::string> calls; // on the job's thread
        std::string outcome;
    };
    // The detail is a value taken from the result, so a match shows that the result itself arrived
    // and not just that the job ended.
    auto text = [](bool ok, std::string detail) { return std::string(ok ? "ok " : "err ") + detail; };
    // The result callbacks copy done, because it is a parameter of start and is gone before the
    // job reports. What is captured by reference lives in this test and outlasts the drain.
    const Case cases[] = {
        {kAppsScan,
         [&](auto done) {
             start_apps_scan(tasks, factory,
                             [=](JobOutcome<AppsScan> o) { done(text(o.is_ok(), *o.value().version)); });
         },
         {"run_winget --version 30", "list_upgrades_run list", "list_upgrades"},
         "ok v1.9.25200"},
        {kAppsInstalledIcons,
         [&](auto done) {
             // The registry is empty, so no icon is found for the app. The fakes are not involved,
             // hence the empty list of calls.
             start_installed_icons(tasks, std::make_shared<reg::MemoryRegistry>(), {{"Example", "X.Example"}},
                                   24, [=](JobOutcome<std::map<std::string, appicons::RgbaIcon>> o) {
                                       done(text(o.is_ok(), std::to_string(o.value().size())));
                                   });
         },
         {},
         "ok 0"},
        {kAppsInstall,
         [&](auto done) {
             // The last field of the row decides: true runs install under kAppsInstall, false runs
             // upgrade under kAppsUpdate. The source does not show up in this case's log, because
             // install takes only the id.
             start_row_job(
                 tasks, factory, {"A.App", "msstore", true},
                 [=](JobOutcome<bridge::apps::InstallOutcome> o) { done(text(o.value().succeeded, "")); });
         },
         {"install A.App"},
         "ok "},
        {kAppsUpdate,
         [&](auto done) {
             // The "err" comes from the runner's answer, not from a failed job: value() is still
             // there to be read.
             start_row_job(
                 tasks, factory, {"A.App", "", false},
                 [=](JobOutcome<bridge::apps::InstallOutcome> o) { done(text(o.value().succeeded, "")); });
         },
         {"upgrade A.App []"},
         "err "},
        {kStartupList,
         [&](auto done) {
             start_startup_list(tasks, providers,
                                [=](JobOutcome<std::vector<bridge::startup::StartupListItem>> o) {
                                    done(text(o.is_ok(), o.text()));
                                });
         },
         {"list_entries"},
         "err registry unreadable"},
        {kStartupSetEnabled,
         [&](auto done) {
             start_startup_set_enabled(tasks, providers, spotify_entry(), false,
                                       [=](JobOutcome<bridge::startup::SwitchDone> o) {
                                           // "off" is read from the entry in the result, which
                                           // shows that the switched copy came back from the job.
                                           done(text(o.is_ok(), o.value().entry.enabled ? "on" : "off"));
                                       });
         },
         {"set_entry_enabled Spotify off"},
         "ok off"},
        {kFixitRecycleBinInfo,
         [&](auto done) {
             start_recycle_bin_info(tasks, providers,
                                    [=](JobOutcome<std::optional<bridge::fixit::RecycleBinInfo>> o) {
                                        done(text(o.is_ok(), std::to_string(o.value()->items)));
                                    });
         },
         {"recycle_bin_info"},
         "ok 3"},
        {kFixitMemoryHealth,
         [&](auto done) {
             start_memory_health_check(tasks, providers, [=](JobOutcome<health::memhealth::MemoryHealth> o) {
                 done(text(o.is_ok(), std::to_string(o.value().verdict)));
             });
         },
         {"memory_health"},
         "ok 0"},
        {kAdvancedReadStates,
         [&](auto done) {
             start_read_states(tasks, providers, {tweak("menu_fade"), tweak("power_plan")},
                               [=](JobOutcome<bridge::advanced::StatesRead> o) {
                                   // std::get throws if the result holds the other alternative, so
                                   // this also checks that the states were read.
                                   const auto& states = std::get<std::vector<tweaks::TweakStatus>>(o.value());
                                   done(text(o.is_ok(), std::to_string(states.size())));
                               });
         },
         {"read_states 2"},
         "ok 2"},
        {kAdvancedToggle,
         [&](auto done) {
             start_toggle(tasks, providers, tweak("menu_fade"), true,
                          [=](JobOutcome<bridge::advanced::ToggleResult> o) {
                              // Index 1 is the alternative that holds a TweakOutcome, which is
                              // what the fake returns.
                              done(text(o.is_ok(), std::to_string(o.value().index())));
                          });
         },
         {"apply_tweak menu_fade on"},
         "ok 1"},
        {kHomeStartupIcons,
         [&](auto done) {
             const IconExtractor extract = [&](std::string_view path, std::int64_t index,
                                               std::uint32_t size) {
                 // Logs the arguments the job passes on its own: index 0 and size 32 for both
                 // paths.
                 calls.add("extract " + std::string(path) + " " + std::to_string(index) + " " +
                           std::to_string(size));
                 // Only the first path has an icon. The second must stay in the result, in its
                 // place and without one, and must not be left out.
                 return path == "C:\\a.exe" ? std::optional(appicons::RgbaIcon{"rgba", 1, 1}) : std::nullopt;
             };
             start_startup_icons(tasks, {"C:\\a.exe", "C:\\gone.exe"}, extract, [=](JobOutcome<PathIcons> o) {
                 const PathIcons& icons = o.value();
                 done(text(o.is_ok(), icons.at(0).first + (icons.at(0).second ? " icon, " : " none, ") +
                                          icons.at(1).first + (icons.at(1).second ? " icon" : " none")));
             });
         },
         {"extract C:\\a.exe 0 32", "extract C:\\gone.exe 0 32"},
         "ok C:\\a.exe icon, C:\\gone.exe none"},
        {kStopJunkScan,
         [&](auto done) {
             // Nothing is being scanned, so the answer is true at once and no provider is called.
             start_stop_junk_scan(tasks, home, [=](JobOutcome<bool> o) { done(text(o.value(), "")); });
         },
         {},
         "ok "},
        {kRunOptimization,
         [&](auto done) {
             start_optimization(tasks, providers, true, sink,
                                [=](JobOutcome<optimize::OptimizeResult> o) { done(text(o.is_ok(), "")); });
         },
         {"run_optimization with restore point"},
         "ok "},
        {kUndoAll,
         [&](auto done) {
             start_undo_all(tasks, providers, sink, [=](JobOutcome<undo::UndoSummary> o) {
                 done(text(o.is_ok(), std::to_string(o.value().undone)));
             });
         },
         {"undo_all"},
         "ok 2"},
    };
    // Jobs run one at a time: each is drained before the next starts, so the registry counts and
    // the logged calls belong to one case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.job.name));
        std::optional<std::string> outcome;
        std::string busy;
        c.start([&](std::string got) {
            outcome = std::move(got);
            // Read inside the callback, while the job is still registered. After the drain there
            // would be nothing left to count.
            busy = std::to_string(tasks.registry()->changes_running()) +
                   (tasks.registry()->non_check_running() ? " non-check" : " check");
        });
        ASSERT_TRUE(drain_until(*poster, [&] { return !tasks.registry()->jobs_running(); }));
        EXPECT_EQ(outcome, c.outcome);
        const bool change = c.job.kind == JobKind::Change;
        // A change counts as one running change and as no check, a check as neither a change nor a
        // non-check, and a job of another kind only as a non-check.
        EXPECT_EQ(busy, change ? "1 non-check" : c.job.kind == JobKind::Check ? "0 check" : "0 non-check");
        std::vector<std::string> expected;
        // The label has to be "job " and the catalogue name, so work done on the test's own thread
        // or under another job's name fails here.
        for (const auto& call : c.calls)
            expected.push_back("job " + std::string(c.job.name) + ": " + call);
        EXPECT_EQ(calls.take(), expected);
    }
    // The sink is shared by all cases, so the list holds the optimisation's two steps and then the
    // single step of the undo, in the order the cases ran.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"0 Making a safety restore point…", "6 Done", "0 Undoing"}));
}

TEST(JobCatalogue, StartupIconsOfNoPathsAreNone) {
    // The extractor finds nothing either way, but a path would still leave an entry without an
    // icon; no paths must give an empty list.
    EXPECT_TRUE(
        startup_icons({}, [](auto, auto, auto) { return std::optional<appicons::RgbaIcon>(); }).empty());
}

TEST(JobCatalogue, NamesEveryJobOnce) {
    // insert reports false in second for a name that is already there, which is how a duplicate is
    // found.
    std::set<std::string_view> names;
    for (const JobDef& job : kCatalogue)
        EXPECT_TRUE(names.insert(job.name).second) << job.name;
    // The home loaders get their names from home_job_name(), so this catches a kind whose name has
    // no entry in the catalogue.
    for (jobs::HomeKind kind : jobs::kAllHomeKinds)
        EXPECT_TRUE(names.contains(jobs::home_job_name(kind)));
}

} // namespace
} // namespace kes::jobs
