// A background job's round trip (spawn on the "UI" thread, a thread of its own, the outcome posted back
// and the continuation run from the queue), many jobs in flight at once, and one progress step.

#include <benchmark/benchmark.h>

#include <memory>

#include "jobs/tasks.h"
#include "base/ui_queue.h"

namespace {

using namespace kes;

void drain_until_idle(QueuedPoster& poster, const tasks::TaskRegistry& registry) {
    while (registry.jobs_running())
        poster.drain();
}

void BM_JobRoundTrip(benchmark::State& state) {
    auto poster = std::make_shared<QueuedPoster>();
    const tasks::Tasks jobs(poster);
    for (auto _ : state) {
        int value = 0;
        jobs.spawn(
            "bench", tasks::JobKind::Check, std::nullopt, [](tasks::JobContext&) { return 1; },
            [&](tasks::JobOutcome<int> outcome) { value = outcome.value(); });
        drain_until_idle(*poster, *jobs.registry());
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_JobRoundTrip);

void BM_JobsInFlight(benchmark::State& state) {
    auto poster = std::make_shared<QueuedPoster>();
    const tasks::Tasks jobs(poster);
    const auto count = state.range(0);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            jobs.spawn(
                "bench", tasks::JobKind::Plain, std::nullopt, [](tasks::JobContext&) { return 1; },
                [](tasks::JobOutcome<int>) {});
        }
        drain_until_idle(*poster, *jobs.registry());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_JobsInFlight)->Arg(16)->Arg(64);

void BM_ProgressStep(benchmark::State& state) {
    auto poster = std::make_shared<QueuedPoster>();
    std::int64_t total = 0;
    const tasks::JobContext context(poster, [&](std::int32_t step, const std::string&) { total += step; });
    for (auto _ : state) {
        context.report(1, "Cleaning junk files…");
        poster->drain();
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_ProgressStep);

} // namespace

BENCHMARK_MAIN();
