// A background job's round trip (spawn on the "UI" thread, a thread of its own, the outcome posted back
// and the continuation run from the queue), many jobs in flight at once, and one progress step; each
// beside its floor, the same road bare: a thread started and joined that posts a closure, run from
// the same queue.

#include <memory>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/ui_queue.h"
#include "jobs/tasks.h"
#include "paired.h"

namespace {

using namespace kes;

void drain_until_idle(QueuedPoster& poster, const jobs::TaskRegistry& registry) {
    while (registry.jobs_running())
        poster.drain();
}

// The floor of count jobs: count threads, each posting its outcome, joined, the queue then drained.
void bare_threads(QueuedPoster& poster, int count) {
    int value = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&] { poster.post([&] { value += 1; }); });
    for (std::thread& thread : threads)
        thread.join();
    poster.drain();
    bench::keep(value);
}

} // namespace

int main() {
    auto poster = std::make_shared<QueuedPoster>();
    const jobs::Tasks jobs(poster);
    bench::paired("a job's round trip",
                  {"job",
                   [&] {
                       int value = 0;
                       jobs.spawn(
                           "bench", jobs::JobKind::Check, std::nullopt, [](jobs::JobContext&) { return 1; },
                           [&](jobs::JobOutcome<int> outcome) { value = outcome.value(); });
                       drain_until_idle(*poster, *jobs.registry());
                       bench::keep(value);
                   }},
                  {"bare thread", [&] { bare_threads(*poster, 1); }});
    for (const int count : {16, 64}) {
        bench::paired(fmt::format("{} jobs in flight", count),
                      {"jobs",
                       [&] {
                           for (int i = 0; i < count; ++i)
                               jobs.spawn(
                                   "bench", jobs::JobKind::Plain, std::nullopt,
                                   [](jobs::JobContext&) { return 1; }, [](jobs::JobOutcome<int>) {});
                           drain_until_idle(*poster, *jobs.registry());
                       }},
                      {"bare threads", [&] { bare_threads(*poster, count); }});
    }
    std::int64_t total = 0;
    const jobs::JobContext context(poster, [&](std::int32_t step, const std::string&) { total += step; });
    bench::paired("a progress step",
                  {"report",
                   [&] {
                       context.report(1, "Cleaning junk files…");
                       poster->drain();
                   }},
                  {"bare closure posted", [&] {
                       poster->post([&] { total += 1; });
                       poster->drain();
                   }});
    bench::keep(total);
    return 0;
}
