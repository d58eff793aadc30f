/*
 * Spawns jobs through Tasks and checks what reaches the caller. The work runs off the test's
 * thread, while progress and outcomes wait in a QueuedPoster until the test drains it, so sinks
 * and continuations can touch the test's locals without a lock. A job stays in the TaskRegistry
 * from spawn until its delivery has run, which is why most tests drain until the registry is idle.
 * The log recorder, the panic hook and the UI language are shared between tests: a test that reads
 * or changes one clears or restores it itself.
 */
#include "jobs/tasks.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread_name.h"
#include "base/ui_queue.h"
#include "support/jobs.h"
#include "support/settings_fakes.h"

namespace kes::jobs {
namespace {

using testing::drain_until;
using testing::Gate;
using testing::LogRecorder;

// take() also empties the recorder, so a bare call to task_log() serves as a reset. Lines with
// another target are taken and dropped here; a test that needs them has to call take() itself.
std::vector<std::string> task_log() {
    std::vector<std::string> lines;
    for (const auto& line : LogRecorder::instance()->take()) {
        if (line.target == "kes_core::tasks") lines.push_back(line.message);
    }
    return lines;
}

// poster has to stay above tasks: members are initialised in declaration order, and tasks is built
// from poster.
struct Fixture {
    std::shared_ptr<QueuedPoster> poster = std::make_shared<QueuedPoster>();
    Tasks tasks{poster};
    TaskRegistry& registry() { return *tasks.registry(); }
    // Stays false for a job whose work has ended but whose delivery hasn't been drained, so
    // waiting for idle() also waits for the continuation.
    bool idle() { return !registry().jobs_running(); }
};

TEST(Tasks, AnswersTheBusyQueriesForEachMix) {
    const struct {
        std::vector<JobKind> running;
        bool jobs;
        std::size_t changes;
        // True as soon as one running job is not a Check: two checks give false, a check beside a
        // plain job gives true.
        bool non_check;
    } cases[] = {
        {{}, false, 0, false},
        {{JobKind::Plain}, true, 0, true},
        {{JobKind::Check, JobKind::Check}, true, 0, false},
        {{JobKind::Change}, true, 1, true},
        {{JobKind::Check, JobKind::Plain}, true, 0, true},
        {{JobKind::Change, JobKind::Check, JobKind::Change}, true, 2, true},
    };
    for (const auto& c : cases) {
        Fixture f;
        Gate gate;
        for (JobKind kind : c.running) {
            // The comma expression blocks on the gate and then yields 0, which makes the result an
            // int. The counts below are read with no drain in between, so a job has to be
            // registered by the time spawn returns.
            f.tasks.spawn(
                "held", kind, std::nullopt, [&](JobContext&) { return gate.wait(), 0; },
                [](JobOutcome<int>) {});
        }
        EXPECT_EQ(f.registry().jobs_running(), c.jobs);
        EXPECT_EQ(f.registry().changes_running(), c.changes);
        EXPECT_EQ(f.registry().non_check_running(), c.non_check);
        // The jobs hold gate by reference and it dies with this iteration, so they have to finish
        // before the loop goes on; the drain waits for that.
        gate.open();
        ASSERT_TRUE(drain_until(*f.poster, [&] { return f.idle(); }));
        EXPECT_EQ(f.registry().changes_running(), 0u);
        EXPECT_FALSE(f.registry().non_check_running());
    }
}

TEST(Tasks, AJobLeavesTheRegistryOnlyAfterItsOwnContinuation) {
    Fixture f;
    std::vector<std::string> seen;
    for (int i = 0; i < 2; ++i) {
        f.tasks.spawn(
            "same name", JobKind::Change, std::nullopt, [i](JobContext&) { return i; },
            [&](JobOutcome<int> outcome) {
                // Reads the count from inside the continuation. If job 1 is delivered first, the
                // lines are "1 with 2 running" and "0 with 1 running". A job removed before its
                // continuation would make the last one report 0. The shared name also shows that
                // jobs are not told apart by name.
                seen.push_back(std::to_string(outcome.value()) + " with " +
                               std::to_string(f.registry().changes_running()) + " running");
            });
    }
    ASSERT_TRUE(drain_until(*f.poster, [&] { return seen.size() == 2; }));
    // Each continuation still counts its own job; the other one may already have left.
    std::sort(seen.begin(), seen.end());
    EXPECT_TRUE(seen[0] == "0 with 2 running" || seen[0] == "0 with 1 running") << seen[0];
    EXPECT_TRUE(seen[1] == "1 with 2 running" || seen[1] == "1 with 1 running") << seen[1];
    EXPECT_TRUE(f.idle());
}

TEST(Tasks, RunsTheWorkOnAThreadNamedAfterTheJob) {
    Fixture f;
    std::string label;
    // The work returns its label instead of writing to the local, so the string crosses threads
    // inside the outcome and is assigned only while the queue is drained.
    f.tasks.spawn(
        "apps_scan", JobKind::Plain, std::nullopt, [](JobContext&) { return base::thread_name::label(); },
        [&](JobOutcome<std::string> outcome) { label = outcome.value(); });
    ASSERT_TRUE(drain_until(*f.poster, [&] { return f.idle(); }));
    EXPECT_EQ(label, "job apps_scan");
}

TEST(Tasks, DeliversProgressStepsBeforeTheOutcome) {
    Fixture f;
    std::vector<std::string> events;
    // The sink runs from the same queue as the continuation, so the order of events is the order
    // in which the job posted them.
    ProgressSink sink = [&](std::int32_t step, const std::string& text) {
        events.push_back(std::to_string(step) + " " + text);
    };
    f.tasks.spawn(
        "optimizer.run_optimization", JobKind::Change, sink,
        [](JobContext& context) {
            report_step_optimize(context, 0, i18n::Msg::text("Working…"));
            context.report(7, "plain");
            return 1;
        },
        [&](JobOutcome<int>) { events.push_back("outcome"); });
    ASSERT_TRUE(drain_until(*f.poster, [&] { return f.idle(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"0 Working…", "7 plain", "outcome"}));
}

TEST(Tasks, OptimizeProgressKeepsTheStepsLow32Bits) {
    auto poster = std::make_shared<QueuedPoster>();
    std::vector<std::int32_t> steps;
    // A context can be built without Tasks: report calls then post straight to the poster, and
    // nothing arrives before drain().
    const JobContext context(poster, [&](std::int32_t step, const std::string&) { steps.push_back(step); });
    // The last step is 4294967299, or 2^32 + 3; its low 32 bits are 3, so that is what the sink
    // gets.
    for (std::uint64_t step : {std::uint64_t{0}, std::uint64_t{12}, (std::uint64_t{1} << 32) + 3})
        report_step_optimize(context, step, i18n::Msg::raw("o"));
    poster->drain();
    EXPECT_EQ(steps, (std::vector<std::int32_t>{0, 12, 3}));
}

// The busy rule every page asks before a change: only changes count, and the asker's own do not.
TEST(TaskRegistry, AnotherChangeRunsOnlyBesidesTheAskersOwnChanges) {
    // The answer is whether more changes run than the asker owns: two changes with one own is 2 >
    // 1, true; one change with one own is false. The rows without a change also ask with one own,
    // and 0 against 1 must be false; subtracting unsigned counts there would wrap round to a huge
    // number.
    const struct {
        std::vector<JobKind> running;
        bool with_none_own;
        bool with_one_own;
    } cases[] = {
        {{}, false, false},
        {{JobKind::Change}, true, false},
        {{JobKind::Check}, false, false},
        {{JobKind::Plain}, false, false},
        {{JobKind::Check, JobKind::Plain}, false, false},
        {{JobKind::Change, JobKind::Check}, true, false},
        {{JobKind::Change, JobKind::Plain}, true, false},
        {{JobKind::Change, JobKind::Change}, true, true},
    };
    for (const auto& c : cases) {
        TaskRegistry registry;
        std::string kinds;
        for (JobKind kind : c.running) {
            registry.add(kind);
            kinds += kind == JobKind::Change ? "change " : kind == JobKind::Check ? "check " : "plain ";
        }
        EXPECT_EQ(registry.another_change_running(0), c.with_none_own) << kinds << "own 0";
        EXPECT_EQ(registry.another_change_running(1), c.with_one_own) << kinds << "own 1";
    }
}

// Each job takes the next id, so a job that ended never shares its id with a later one.
TEST(TaskRegistry, AddTakesTheNextIdFromOne) {
    TaskRegistry registry;
    const JobId first = registry.add(JobKind::Change);
    const JobId second = registry.add(JobKind::Check);
    // Removed before the third add, so a registry that reused free ids or counted its entries
    // would not hand out 3.
    registry.remove(first);
    const JobId third = registry.add(JobKind::Plain);
    EXPECT_EQ((std::vector<JobId>{first, second, third}), (std::vector<JobId>{1, 2, 3}));
    // The only change has gone; the plain job alone keeps non_check_running() true, and after its
    // removal the check still counts as a running job.
    EXPECT_EQ(registry.changes_running(), 0u);
    EXPECT_TRUE(registry.non_check_running());
    registry.remove(third);
    EXPECT_FALSE(registry.non_check_running());
    registry.remove(second);
    EXPECT_FALSE(registry.jobs_running());
}

TEST(Tasks, ProgressIsRenderedInTheUiLanguage) {
    auto poster = std::make_shared<QueuedPoster>();
    std::string text;
    const JobContext context(poster, [&](std::int32_t, const std::string& t) { text = t; });
    i18n::set_current_lang(i18n::Lang::PtBr);
    report_step_optimize(context, 3, i18n::Msg::text("Freeing memory…"));
    // Switched back before the drain on purpose: the Portuguese text below proves that the message
    // is rendered when it is reported, not when it is delivered. Tests that expect English text
    // also rely on this reset.
    i18n::set_current_lang(i18n::Lang::En);
    poster->drain();
    EXPECT_EQ(text, "Liberando a memória…");
}

TEST(Tasks, TurnsValuesErrorsAndPanicsIntoOutcomesAndLogsFailures) {
    ASSERT_NE(LogRecorder::instance(), nullptr);
    using Outcome = JobOutcome<int>;
    // An error returned by the work and an exception thrown from it are different kinds. A thrown
    // exception gives its what(), a thrown string literal gives its own text, and any other type,
    // such as the int 42, gives the fixed text. Only the log line carries the "panic: " prefix;
    // the outcome's text does not.
    const struct {
        std::function<Result<int, std::string>(JobContext&)> work;
        Outcome::Kind kind;
        std::string text;
        std::vector<std::string> log;
    } cases[] = {
        {[](JobContext&) { return Result<int, std::string>(5); }, Outcome::Kind::Ok, "", {}},
        {[](JobContext&) { return Result<int, std::string>(fail(std::string("disk gone"))); },
         Outcome::Kind::Err,
         "disk gone",
         {"Background job failed: demo\ndisk gone"}},
        {[](JobContext&) -> Result<int, std::string> { throw std::runtime_error("x"); },
         Outcome::Kind::Panic,
         "x",
         {"Background job failed: demo\npanic: x"}},
        {[](JobContext&) -> Result<int, std::string> { throw "fixed text"; },
         Outcome::Kind::Panic,
         "fixed text",
         {"Background job failed: demo\npanic: fixed text"}},
        {[](JobContext&) -> Result<int, std::string> { throw 42; },
         Outcome::Kind::Panic,
         "Unexpected error",
         {"Background job failed: demo\npanic: Unexpected error"}},
    };
    const base::panic::Hook previous = base::panic::take_hook();
    for (const auto& c : cases) {
        std::vector<std::string> hooked;
        // Set anew for each row because the hook refers to this iteration's vector. The earlier
        // hook goes back after the loop, when that vector no longer exists.
        base::panic::set_hook(
            [&](const base::panic::FailureInfo&) { hooked.push_back(base::thread_name::label()); });
        // Empties the recorder, so the comparison below sees this row's lines only.
        task_log();
        Fixture f;
        std::optional<Outcome> got;
        f.tasks.spawn("demo", JobKind::Plain, std::nullopt, c.work, [&](Outcome outcome) { got = outcome; });
        ASSERT_TRUE(drain_until(*f.poster, [&] { return f.idle(); }));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->kind(), c.kind);
        if (c.kind == Outcome::Kind::Ok) {
            EXPECT_EQ(got->value(), 5);
        } else {
            EXPECT_EQ(got->text(), c.text);
        }
        EXPECT_EQ(task_log(), c.log);
        // The crash hook sees a panic on the job's own thread, before the outcome is made.
        const bool panicked = c.kind == Outcome::Kind::Panic;
        EXPECT_EQ(hooked, panicked ? std::vector<std::string>{"job demo"} : std::vector<std::string>{});
    }
    base::panic::set_hook(previous);
}

TEST(Tasks, ARefusedThreadReachesTheContinuationAsAnErrorAndLeavesNothingRegistered) {
    ASSERT_NE(LogRecorder::instance(), nullptr);
    task_log();
    auto poster = std::make_shared<QueuedPoster>();
    bool work_ran = false;
    // Stands in for starting a thread and refuses every time without calling the function it is
    // given, so the work has no way to run.
    Tasks tasks(poster, [](std::size_t, std::function<void()>) -> Result<void, std::string> {
        return fail(std::string("Resource temporarily unavailable"));
    });
    std::optional<JobOutcome<int>> got;
    tasks.spawn(
        "startup_set_enabled", JobKind::Change, std::nullopt, [&](JobContext&) { return work_ran = true, 1; },
        [&](JobOutcome<int> outcome) { got = outcome; });
    EXPECT_FALSE(got) << "the continuation runs from the queue, not inside spawn";
    ASSERT_TRUE(drain_until(*poster, [&] { return got.has_value(); }));
    EXPECT_EQ(got->kind(), JobOutcome<int>::Kind::Err);
    EXPECT_EQ(got->text(), "Resource temporarily unavailable");
    EXPECT_FALSE(work_ran);
    EXPECT_FALSE(tasks.registry()->jobs_running());
    EXPECT_EQ(tasks.registry()->changes_running(), 0u);
    // A refused start has its own one-line message, unlike the "failed" message of a job whose
    // work ran.
    EXPECT_EQ(task_log(),
              std::vector<std::string>{
                  "Background job couldn't start: startup_set_enabled: Resource temporarily unavailable"});
}

TEST(Tasks, AThrowingContinuationStillUnregistersItsJob) {
    Fixture f;
    bool ran = false;
    // The exception has to be caught inside the delivery: if it escaped, it would come out of
    // drain_until here and the removal would be skipped.
    f.tasks.spawn(
        "x", JobKind::Change, std::nullopt, [](JobContext&) { return 0; },
        [&](JobOutcome<int>) { ran = true, throw std::runtime_error("page broke"); });
    ASSERT_TRUE(drain_until(*f.poster, [&] { return ran; }));
    EXPECT_TRUE(f.idle());
}

TEST(Tasks, ADeliveryDroppedAfterTheWindowClosedLeavesTheJobRegistered) {
    Fixture f;
    Gate gate;
    bool ran = false;
    f.tasks.spawn(
        "late", JobKind::Check, std::nullopt, [&](JobContext&) { return gate.wait(), 0; },
        [&](JobOutcome<int>) { ran = true; });
    ASSERT_NE(LogRecorder::instance(), nullptr);
    LogRecorder::instance()->take();
    // The gate holds the job until the poster is closed, so its result is certain to arrive late.
    f.poster->close("event loop ended");
    gate.open();
    std::vector<LogRecorder::Line> lines;
    // Waits for the log line because neither the continuation nor idle() can signal the end here.
    // take() empties the recorder on each poll, so the lines are collected outside the lambda.
    const bool dropped = drain_until(*f.poster, [&] {
        for (auto& line : LogRecorder::instance()->take())
            lines.push_back(line);
        return !lines.empty();
    });
    ASSERT_TRUE(dropped);
    EXPECT_EQ(lines.front().message,
              "A background result arrived after the window closed (event loop ended)");
    EXPECT_FALSE(ran);
    // Removal is part of the delivery, so dropping the delivery leaves the job counted as running.
    EXPECT_TRUE(f.registry().jobs_running());
}

} // namespace
} // namespace kes::jobs
