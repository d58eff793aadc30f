// How soon a run with a time limit ends once the limit is over: a child that hangs and one whose
// grandchild holds the output open, each limited to 200 ms; and how soon a run without a limit ends
// after the child while a grandchild holds the output. The "after_ms" counter is the time past the
// limit (or past the child's end), the figure the process runner's tests leave to this benchmark.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/linux/sim_pc.h"
#include "system/proc.h"

namespace {

using namespace kes;
using namespace kes::system::proc;
namespace fs = std::filesystem;

constexpr auto kLimit = std::chrono::milliseconds(200);
constexpr const char* kChild = "C:\\Tools\\kes_test_child.exe";

// The test child built beside this program, at a Windows path of a simulated PC of its own.
bool place_child() {
    static const bool placed = [] {
        const fs::path root = fs::temp_directory_path() / ("kes-proc-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "C");
        ::setenv("KESTRUNE_SIM_ROOT", root.c_str(), 1);
        const auto host = platform::sim::to_host(kChild);
        if (!host) return false;
        std::error_code error;
        fs::create_directories(host->parent_path(), error);
        fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "kes_test_child", *host,
                      fs::copy_options::overwrite_existing, error);
        return !error;
    }();
    return placed;
}

Cmd child(std::vector<std::string> steps, bool limited) {
    Cmd cmd(kChild);
    cmd.args = std::move(steps);
    if (limited) cmd.timeout = TimeLimit{0, static_cast<std::uint32_t>(kLimit.count()) * 1'000'000};
    return cmd;
}

void run_and_count(benchmark::State& state, const Cmd& cmd, std::chrono::milliseconds expected) {
    if (!place_child()) {
        state.SkipWithError("the test child could not be placed");
        return;
    }
    const auto runner = make_platform_runner();
    double after_ms = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const auto merged = runner->run_with_timeout(cmd, [](std::string_view) {});
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
        if (!merged.ok()) {
            state.SkipWithError(merged.error().to_text().c_str());
            return;
        }
        after_ms += took.count() - static_cast<double>(expected.count());
    }
    state.counters["after_ms"] = benchmark::Counter(after_ms, benchmark::Counter::kAvgIterations);
}

void BM_LimitEndsAHangingChild(benchmark::State& state) {
    run_and_count(state, child({"out:78", "sleep:5000"}, true), kLimit);
}

void BM_LimitEndsTheRunWhileAGrandchildHoldsTheOutput(benchmark::State& state) {
    run_and_count(state, child({"out:78", "spawn:sleep:5000", "sleep:5000"}, true), kLimit);
}

void BM_RunWithoutALimitEndsAfterTheChildWhileAGrandchildHolds(benchmark::State& state) {
    run_and_count(state, child({"out:78", "spawn:sleep:5000", "exit:0"}, false), std::chrono::milliseconds(0));
}

BENCHMARK(BM_LimitEndsAHangingChild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_LimitEndsTheRunWhileAGrandchildHoldsTheOutput)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(BM_RunWithoutALimitEndsAfterTheChildWhileAGrandchildHolds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

} // namespace

BENCHMARK_MAIN();
