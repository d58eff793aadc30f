/*
 * Runs three demo jobs of different kinds through the task registry: one returns a value, one
 * reports progress and one throws. The calling thread plays the UI thread by draining the posted
 * queue until the three outcomes have arrived. The registry's busy state is printed before, just
 * after spawning and at the end.
 */
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "base/ui_queue.h"
#include "commands.h"
#include "i18n/msg.h"
#include "jobs/tasks.h"
#include "platform/process.h"

namespace kes::driver {

namespace {

using jobs::JobContext;
using jobs::JobKind;
using jobs::JobOutcome;

void print_busy(std::string_view when, const jobs::TaskRegistry& registry) {
    fmt::print("{}: jobs running {}, changes running {}, non-check running {}\n", when,
               registry.jobs_running() ? "yes" : "no", registry.changes_running(),
               registry.non_check_running() ? "yes" : "no");
}

// The kind decides which accessor is used: value() for Ok, text() for Err and Panic.
template <class T> void print_outcome(std::string_view name, const JobOutcome<T>& outcome) {
    switch (outcome.kind()) {
    case JobOutcome<T>::Kind::Ok:
        fmt::print("outcome {}: Ok {}\n", name, outcome.value());
        break;
    case JobOutcome<T>::Kind::Err:
        fmt::print("outcome {}: Err {}\n", name, outcome.text());
        break;
    case JobOutcome<T>::Kind::Panic:
        fmt::print("outcome {}: Panic {}\n", name, outcome.text());
        break;
    }
}

} // namespace

// jobs demo: three jobs through the task registry with the driver's queue as the UI thread.
int jobs_command(const Args& args) {
    if (args.size() != 3 || args[2] != "demo") return usage();
    start_log(args);
    auto poster = std::make_shared<QueuedPoster>();
    const jobs::Tasks jobs(poster);
    // The outcome callbacks capture this local by reference, so the function must not return
    // before they have run; the wait loop below ensures that.
    int delivered = 0;
    print_busy("before", *jobs.registry());

    jobs.spawn(
        "demo.windows_version", JobKind::Check, std::nullopt,
        [](JobContext&) { return platform::windows_version(); },
        [&](JobOutcome<std::string> outcome) {
            print_outcome("demo.windows_version", outcome), ++delivered;
        });
    const jobs::ProgressSink sink = [](std::int32_t step, const std::string& text) {
        fmt::print("progress demo.steps [{}] {}\n", step, text);
    };
    jobs.spawn(
        "demo.steps", JobKind::Change, sink,
        [](JobContext& context) {
            // The step index runs 0 to 2 while the text counts from 1, so index 0 reads "Step 1 of
            // 3".
            for (unsigned step = 0; step < 3; ++step) {
                jobs::report_step_optimize(context, step,
                                           i18n::Msg::raw(fmt::format("Step {} of 3", step + 1)));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return 3;
        },
        [&](JobOutcome<int> outcome) { print_outcome("demo.steps", outcome), ++delivered; });
    // The explicit `-> int` is needed: a lambda that only throws would deduce void, which doesn't
    // match the JobOutcome<int> callback.
    jobs.spawn(
        "demo.throws", JobKind::Plain, std::nullopt,
        [](JobContext&) -> int { throw std::runtime_error("the demo job failed on purpose"); },
        [&](JobOutcome<int> outcome) { print_outcome("demo.throws", outcome), ++delivered; });
    print_busy("started", *jobs.registry());

    // The 3 must equal the number of jobs spawned above; a larger number would wait forever and a
    // smaller one could leave early. The short sleep on an empty queue avoids a busy spin.
    while (delivered < 3) {
        if (poster->drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    print_busy("after", *jobs.registry());
    return kOk;
}

} // namespace kes::driver
