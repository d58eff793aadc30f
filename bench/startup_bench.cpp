// Listing a Run value of n words that each hold a backslash ("C:\d0\x d1\x …"), as a planted value
// would have them, on a simulated PC of its own: the time grows with the words, not with their square.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "reg/codec.h"
#include "reg/memory_registry.h"
#include "startup/startup.h"

namespace {

using namespace kes;

constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

void use_own_simulated_pc() {
    static const bool made = [] {
        const auto root = std::filesystem::temp_directory_path() / ("kes-startup-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "C");
        ::setenv("KESTRUNE_SIM_ROOT", root.c_str(), 1);
        return true;
    }();
    (void)made;
}

void BM_ListRunValueOfManyWords(benchmark::State& state) {
    use_own_simulated_pc();
    std::string command = "C:\\d0\\x";
    for (std::int64_t i = 1; i < state.range(0); ++i)
        command += " d" + std::to_string(i) + "\\x";
    reg::MemoryRegistry registry;
    const auto data = reg::codec::encode_data(pyjson::JsonValue(pyjson::JsonStr(command)), reg::kRegSz);
    if (!data || !registry.set_value(reg::Hive::CurrentUser, kRunKey, "Planted", {*data, reg::kRegSz}))
        state.SkipWithError("the Run value could not be written");
    const std::vector<startup::StartupSource> sources = {{std::string(kRunKey), "Run", 0}};
    const startup::EnvLookup no_env = [](std::string_view) { return std::optional<std::string>(); };
    for (auto _ : state) {
        const auto entries = startup::list_entries(registry, sources, no_env, std::nullopt);
        if (entries.size() != 1) state.SkipWithError("the value was not listed");
        benchmark::DoNotOptimize(entries);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListRunValueOfManyWords)
    ->Arg(200)
    ->Arg(400)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
