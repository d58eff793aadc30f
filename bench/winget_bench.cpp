// Reading winget's output: a "list" table of 1,000 installed packages (about 120 KB, names with
// accents and CJK characters, a spinner before it), and folding that whole text for a phrase search.
// Removing escape sequences from output full of commands that never end: the time grows with the
// size, not with its square.

#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "winget/table.h"

namespace {

constexpr int kRows = 1000;

std::string list_output() {
    std::string out = "   -\b\\\b|\b/\r          \r";
    out += fmt::format("{:<40}{:<42}{:<16}{:<16}{}\r\n", "Nome", "ID", "Versão", "Disponível", "Origem");
    out += std::string(120, '-') + "\r\n";
    for (int i = 0; i < kRows; ++i) {
        // "网易云音乐" is 10 columns wide in 5 characters: pad by hand to keep the columns aligned.
        const std::string name =
            i % 3 == 0 ? fmt::format("网易云音乐 {:<29}", i) : fmt::format("Aplicação {:<30}", i);
        out += fmt::format("{}Vendor.Package{:<28}{:<16}{:<16}winget\r\n", name, i, fmt::format("1.{}.0", i),
                           fmt::format("2.{}.0", i));
    }
    return out + fmt::format("{} atualizações disponíveis.\r\n", kRows);
}

void BM_ParseUpgradeTable(benchmark::State& state) {
    const std::string output = list_output();
    for (auto _ : state) {
        const auto rows = kes::winget::parse_upgrade_table(output);
        if (rows.size() != kRows) state.SkipWithError("the table did not read back whole");
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_ParseUpgradeTable)->Unit(benchmark::kMillisecond);

void BM_FoldText(benchmark::State& state) {
    const std::string output = list_output();
    for (auto _ : state)
        benchmark::DoNotOptimize(kes::winget::fold_text(output));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_FoldText)->Unit(benchmark::kMillisecond);

void BM_StripUnfinishedCommands(benchmark::State& state) {
    std::string output;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        output += "\x1b]x";
    for (auto _ : state)
        benchmark::DoNotOptimize(kes::winget::strip_escapes(output));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_StripUnfinishedCommands)->RangeMultiplier(4)->Range(10'000, 160'000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
