// Graphics readings: engine sums per LUID, the join with the adapter list, counter-only adapters and
// the NVIDIA temperatures through nvidia-smi.

#include "monitor/gpu_readings.h"

#include <gtest/gtest.h>

#include "i18n/msg.h"
#include "support/jobs.h"
#include "support/sampler_fakes.h"

namespace kes::monitor::gpu_readings {
namespace {

using namespace std::chrono_literals;
using testing::FakeGpu;
using testing::FakeProbe;
using testing::FakeRunner;

// Names the language outright, so the result doesn't depend on the current UI language.
std::string english(const i18n::Msg& msg) {
    return i18n::render(msg, i18n::Lang::En);
}

// Samples of one engine are added across processes, and the busiest engine then stands for the
// adapter. For 0xD1E5, engine 3 of part 0 gives 30 + 25 = 55, engine 0 gives 40 and engine 3 of
// part 1 gives 20, so the result is 55. Without the part in the key, engine 3 would reach 75. The
// key is the high part, then the low part, and hex digits match in either case.
TEST(EngineMap, SumsPerEngineThenTheLargestPerAdapter) {
    const std::vector<CounterSample> engines = {
        {"pid_1_luid_0x00000000_0x0000D1E5_phys_0_eng_3_engtype_VideoDecode", 30},
        {"pid_2_luid_0x00000000_0x0000D1E5_phys_0_eng_3_engtype_VideoDecode", 25},
        {"pid_1_luid_0x00000000_0x0000D1E5_phys_0_eng_0_engtype_3D", 40},
        {"pid_1_luid_0x00000000_0x0000d1e5_phys_1_eng_3_engtype_3D", 20}, // another part: its own sum
        {"pid_3_luid_0x00000001_0x00000002_phys_0_eng_0_engtype_3D", 70},
        {"pid_3_luid_0x00000001_0x00000002_phys_0_eng_0_engtype_3D", 60},
        {"pid_4_luid_0x1ffffffffffffffff_0x2_phys_0_eng_0", 99}, // does not fit 64 bits
        {"pid_4_luid_0xABC_phys_0_eng_0", 99},                   // no low part
        {"luid_0x3_0x4_phys_x_eng_0", 99},                       // no part number
    };
    const LuidMap map = engine_map(engines);
    // The three malformed names add no entry of their own and don't stop the others from being
    // read.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_DOUBLE_EQ(map.at({0, 0xD1E5}), 55);
    EXPECT_DOUBLE_EQ(map.at({1, 2}), 130); // capped only when shown
}

// Memory is added over the parts, 100 + 50 = 150, where engine load takes the largest sum. A name
// with bad hex or no LUID is left out.
TEST(MemoryMap, SumsTheAdapterParts) {
    const LuidMap map = memory_map({{"luid_0x00000000_0x0000A1_phys_0", 100},
                                    {"luid_0x00000000_0x0000a1_phys_1", 50},
                                    {"luid_0x0_0xZZ_phys_0", 1},
                                    {"no luid here", 7}});
    ASSERT_EQ(map.size(), 1u);
    EXPECT_DOUBLE_EQ(map.at({0, 0xA1}), 150);
}

// A planted instance name of a megabyte of digits is passed over on a job's stack, not matched.
TEST(CounterNames, AHugeInstanceNameIsSkippedOnAJobStack) {
    // The two names go wrong at different places: this one never reaches a low part, while the
    // next has a complete LUID followed by a part number far too long for an integer.
    const std::string huge_hex = "luid_0x" + std::string(1 << 20, 'a');
    const std::string huge_digits = "luid_0x1_0x2_phys_" + std::string(1 << 20, '7') + "_eng_0";
    testing::on_job_stack([&] {
        // The good name comes last, so it is found only if the huge ones are passed over without
        // ending the loop.
        const LuidMap engines =
            engine_map({{huge_hex, 5}, {huge_digits, 5}, {"luid_0x0_0x9_phys_0_eng_0", 10}});
        ASSERT_EQ(engines.size(), 1u);
        EXPECT_DOUBLE_EQ(engines.at({0, 9}), 10);
        const LuidMap memory = memory_map({{huge_hex, 5}, {"luid_0x0_0x9_phys_0", 20}});
        ASSERT_EQ(memory.size(), 1u);
        EXPECT_DOUBLE_EQ(memory.at({0, 9}), 20);
    });
}

TEST(NvidiaOutput, PiecesThatCountAsTemperatures) {
    struct Case {
        std::string_view text;
        std::vector<double> temps;
    };
    // The text is split at white space, and a piece counts only if all of it is digits with at
    // most one dot. "45." passes, while ".", "-3" and "45C" do not. A bad piece is skipped without
    // leaving a gap, so "4.5.5 45C 61" gives the single value 61.
    const Case cases[] = {
        {"45\r\n52\r\n", {45, 52}},
        {"[N/A]\r\n", {}},
        {"45.5", {45.5}},
        {"45.", {45}},
        {"-3", {}},
        {"", {}},
        {"4.5.5 45C 61", {61}},
        {".", {}},
        {" \t 38 \n", {38}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_temperatures(c.text), c.temps) << c.text;
}

// Fakes stand in for the counters, the adapter list and the tool. state carries the cached
// temperatures and the next query time from one read to the next, and GoogleTest builds a new
// fixture for each test, so nothing carries over between tests.
class GpuReadings : public ::testing::Test {
protected:
    // Filling the device alone is not enough: the adapter list keeps what it last enumerated until
    // refresh(). This call also adds to the enumeration count.
    void set_adapters(std::vector<FakeGpu> gpus) {
        probe.device->gpus = std::move(gpus);
        probe.adapters.refresh();
    }

    // The time comes from the test, so waits of 15 or 60 seconds pass without sleeping.
    std::vector<GpuReading> read(Instant now) { return read_gpus(state, probe, now, runner); }

    // A nonzero exit code is still an answer with output. A tool that can't start or times out is
    // set up as an error in runner.answer instead.
    void answer(std::string out, int exit_code = 0) {
        system::proc::CapturedOutput output;
        output.stdout_bytes = std::move(out);
        output.exit_code = exit_code;
        runner.answer = output;
    }

    FakeProbe probe;
    FakeRunner runner;
    SamplerState state{4, "C:\\Windows\\System32\\nvidia-smi.exe"};
};

TEST_F(GpuReadings, AdaptersJoinTheCountersByLuid) {
    // Dedicated memory of 536,870,912 bytes (512 MiB) is the lowest size at which an adapter is
    // shown by its dedicated figures; one byte less and both total and use come from shared
    // memory. The third adapter has a shared limit of 0, which must show as no total, not as a
    // total of zero.
    set_adapters({{"Big Card", 0, 1, 536'870'912, 8'000'000'000},
                  {"Small Card", 0, 2, 536'870'911, 4'000'000'000},
                  {"Shareless", 0, 3, 1024, 0}});
    probe.gpu_counters.engines =
        std::vector<CounterSample>{{"pid_1_luid_0x00000000_0x00000001_phys_0_eng_0", 140},
                                   {"pid_1_luid_0x00000000_0x00000002_phys_0_eng_0", 12}};
    probe.gpu_counters.dedicated = std::vector<CounterSample>{{"luid_0x00000000_0x00000001_phys_0", 1e8},
                                                              {"luid_0x00000000_0x00000002_phys_0", 5}};
    probe.gpu_counters.shared = std::vector<CounterSample>{{"luid_0x00000000_0x00000002_phys_0", 3e6},
                                                           {"luid_0x00000000_0x00000003_phys_0", 7e5}};
    const auto gpus = read(1s);
    ASSERT_EQ(gpus.size(), 3u);
    EXPECT_EQ(english(gpus[0].name), "Big Card");
    // The engine sum is 140; the reading is capped at 100.
    EXPECT_DOUBLE_EQ(*gpus[0].usage_percent, 100);
    EXPECT_DOUBLE_EQ(*gpus[0].memory_total, 536'870'912);
    EXPECT_DOUBLE_EQ(*gpus[0].memory_used, 1e8);
    EXPECT_TRUE(gpus[0].large_dedicated_memory);
    EXPECT_FALSE(gpus[0].uses_shared_memory);

    EXPECT_DOUBLE_EQ(*gpus[1].usage_percent, 12);
    EXPECT_DOUBLE_EQ(*gpus[1].memory_total, 4'000'000'000);
    EXPECT_DOUBLE_EQ(*gpus[1].memory_used, 3e6); // shared, not its 5 dedicated bytes
    EXPECT_TRUE(gpus[1].uses_shared_memory);
    EXPECT_FALSE(gpus[1].large_dedicated_memory);

    // The engine list was read and doesn't mention this adapter, so it counts as idle. A list that
    // couldn't be read leaves the usage absent instead.
    EXPECT_DOUBLE_EQ(*gpus[2].usage_percent, 0); // no engine entry
    EXPECT_FALSE(gpus[2].memory_total);
    EXPECT_DOUBLE_EQ(*gpus[2].memory_used, 7e5);
    EXPECT_EQ(gpus[2].luid_low, 3u);
}

TEST_F(GpuReadings, UnreadableCountersLeaveFiguresAbsent) {
    // No counter list is set, so only what the adapter itself reports is left. Its temperature is
    // given in tenths of a degree: 655 becomes 65.5.
    set_adapters({{"Card", 0, 1, 1ull << 30, 0, 655}});
    const auto gpus = read(1s);
    ASSERT_EQ(gpus.size(), 1u);
    EXPECT_FALSE(gpus[0].usage_percent);
    EXPECT_FALSE(gpus[0].memory_used);
    EXPECT_DOUBLE_EQ(*gpus[0].temperature_c, 65.5);
}

TEST_F(GpuReadings, CounterOnlyAdaptersInAscendingLuidOrder) {
    // With no adapter list, each LUID in the engine counters becomes a reading. The high part
    // decides the order first, so {0, 9} comes before {1, 0} although it is listed second and has
    // the larger low part. The numbers in the names follow that order.
    probe.gpu_counters.engines =
        std::vector<CounterSample>{{"pid_1_luid_0x00000001_0x00000000_phys_0_eng_0", 150},
                                   {"pid_1_luid_0x00000000_0x00000009_phys_0_eng_0", 5}};
    probe.gpu_counters.dedicated = std::vector<CounterSample>{{"luid_0x00000001_0x00000000_phys_0", 42}};
    const auto gpus = read(1s);
    ASSERT_EQ(gpus.size(), 2u);
    EXPECT_EQ(english(gpus[0].name), "Graphics 1");
    EXPECT_EQ(gpus[0].luid_low, 9u);
    EXPECT_DOUBLE_EQ(*gpus[0].usage_percent, 5);
    // The dedicated list has no entry for this LUID, so the figure is absent and not 0.
    EXPECT_FALSE(gpus[0].memory_used);
    EXPECT_EQ(english(gpus[1].name), "Graphics 2");
    EXPECT_EQ(i18n::render(gpus[1].name, i18n::Lang::PtBr), "Placa de vídeo 2");
    EXPECT_DOUBLE_EQ(*gpus[1].usage_percent, 100);
    EXPECT_DOUBLE_EQ(*gpus[1].memory_used, 42);
    for (const GpuReading& g : gpus) {
        EXPECT_FALSE(g.memory_total || g.temperature_c || g.uses_shared_memory || g.large_dedicated_memory);
    }
    // An engine list read with no instances gives no adapters at all.
    probe.gpu_counters.engines = std::vector<CounterSample>{};
    EXPECT_TRUE(read(2s).empty());
}

TEST_F(GpuReadings, ABusyAdapterMissingFromTheListRefreshesItAtMostEvery15Seconds) {
    set_adapters({{"Card", 0, 1, 1ull << 30, 0}});
    // Setup has already enumerated, so the checks below count from here.
    const int after_setup = probe.device->enumerations;
    // Added to the device without a refresh, so the list in use still holds one adapter.
    probe.device->gpus.push_back({"Late Card", 0, 2, 2ull << 30, 0});
    probe.gpu_counters.engines = std::vector<CounterSample>{{"pid_1_luid_0x0_0x2_phys_0_eng_0", 0}};
    read(1s); // idle: no refresh
    EXPECT_EQ(probe.device->enumerations, after_setup);
    // LUID 3 is in neither the old list nor the renewed one, so it keeps asking for a refresh. The
    // first comes at 2 s; at 16 s only 14 s have passed, and at 17 s the full 15 s are up. It gets
    // no reading of its own, since counter-only adapters appear only when the adapter list is
    // empty.
    probe.gpu_counters.engines = std::vector<CounterSample>{{"pid_1_luid_0x0_0x3_phys_0_eng_0", 3}};
    const auto gpus = read(2s);
    EXPECT_EQ(probe.device->enumerations, after_setup + 1);
    ASSERT_EQ(gpus.size(), 2u); // the renewed list, largest first
    EXPECT_EQ(english(gpus[0].name), "Late Card");
    read(16s);
    EXPECT_EQ(probe.device->enumerations, after_setup + 1);
    read(17s);
    EXPECT_EQ(probe.device->enumerations, after_setup + 2);
}

struct NvidiaCase {
    const char* what;
    std::optional<std::string> out; // none: the answer below
    int exit_code;
    std::optional<system::proc::RunError> error;
    // One entry for each NVIDIA adapter, in the order of the readings: the RTX 4070, then the
    // P400.
    std::vector<std::optional<double>> temps;
    Instant next_query;
};

TEST_F(GpuReadings, NvidiaTemperaturesFromTheTool) {
    using system::proc::RunError;
    // The reads are made at 10 s. A run that yields a temperature puts the next query at 13 s,
    // even with one value for two cards; a run that yields none puts it at 70 s. Output that comes
    // with a nonzero exit code or a time-out is not used, though it holds a valid 45.
    const NvidiaCase cases[] = {
        {"two lines", "45\r\n52\r\n", 0, std::nullopt, {45, 52}, 13s},
        {"not available", "[N/A]\r\n[N/A]\r\n", 0, std::nullopt, {std::nullopt, std::nullopt}, 70s},
        {"a fraction", "45.5\r\n", 0, std::nullopt, {45.5, std::nullopt}, 13s},
        {"a minus sign", "-3\r\n", 0, std::nullopt, {std::nullopt, std::nullopt}, 70s},
        {"empty", "", 0, std::nullopt, {std::nullopt, std::nullopt}, 70s},
        {"exit code", "45\r\n52\r\n", 9, std::nullopt, {std::nullopt, std::nullopt}, 70s},
        {"no start",
         std::nullopt,
         0,
         RunError{IoError::make(IoErrorKind::NotFound, "not found")},
         {std::nullopt, std::nullopt},
         70s},
        {"time-out",
         std::nullopt,
         0,
         RunError{system::proc::TimedOut{"45\r\n", ""}},
         {std::nullopt, std::nullopt},
         70s},
    };
    for (const NvidiaCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh state drops the cache and the next query time of the row before; a due time of
        // 70 s would otherwise block this row's query at 10 s.
        state = SamplerState{4, "C:\\Windows\\System32\\nvidia-smi.exe"};
        runner.runs.clear();
        probe.nvidia = true;
        // Sorted by memory, the Radeon lands between the two NVIDIA cards, so the tool's second
        // line has to skip it and go to gpus[2].
        set_adapters({{"NVIDIA GeForce RTX 4070", 0, 1, 12ull << 30, 0},
                      {"Radeon Pro", 0, 3, 8ull << 30, 0, 500},
                      {"NVIDIA Quadro P400", 0, 2, 2ull << 30, 0}});
        // Only the P400 is busy, and a load of 1.0 is enough to start the query. One busy NVIDIA
        // card brings temperatures for both.
        probe.gpu_counters.engines = std::vector<CounterSample>{{"pid_1_luid_0x0_0x2_phys_0_eng_0", 1.0}};
        if (c.error) {
            runner.answer = fail(*c.error);
        } else {
            answer(*c.out, c.exit_code);
        }
        const auto gpus = read(10s);
        ASSERT_EQ(runner.runs.size(), 1u);
        const system::proc::Cmd& cmd = runner.runs[0];
        EXPECT_EQ(cmd.program, "C:\\Windows\\System32\\nvidia-smi.exe");
        EXPECT_EQ(cmd.args,
                  (std::vector<std::string>{"--query-gpu=temperature.gpu", "--format=csv,noheader,nounits"}));
        ASSERT_TRUE(cmd.timeout);
        EXPECT_EQ(cmd.timeout->seconds, 3u);
        ASSERT_EQ(gpus.size(), 3u);
        // The driver's own temperature keeps the Radeon out of the NVIDIA list.
        EXPECT_DOUBLE_EQ(*gpus[1].temperature_c, 50);
        EXPECT_EQ(gpus[0].temperature_c, c.temps[0]);
        EXPECT_EQ(gpus[2].temperature_c, c.temps[1]);
        EXPECT_EQ(state.next_temp_query, c.next_query);
    }
}

TEST_F(GpuReadings, NvidiaQueryScheduleAndCacheAge) {
    probe.nvidia = true;
    set_adapters({{"NVIDIA RTX A2000", 0, 1, 6ull << 30, 0}});
    probe.gpu_counters.engines = std::vector<CounterSample>{{"pid_1_luid_0x0_0x1_phys_0_eng_0", 0.5}};
    answer("61\r\n");
    read(1s);
    EXPECT_TRUE(runner.runs.empty()); // 0.5 % is not busy enough
    probe.gpu_counters.engines = std::vector<CounterSample>{{"pid_1_luid_0x0_0x1_phys_0_eng_0", 30}};
    EXPECT_EQ(read(2s)[0].temperature_c, 61);
    // From here the tool has no temperature to give, so a 61 in the next reads can only come from
    // the cache.
    answer("[N/A]");
    EXPECT_EQ(read(4s)[0].temperature_c, 61); // too early for the next query: the cache
    EXPECT_EQ(runner.runs.size(), 1u);
    // The failed query neither clears the cache nor renews its age, which still counts from 2 s;
    // the pause runs from 5 s to 65 s.
    EXPECT_EQ(read(5s)[0].temperature_c, 61); // the query fails; the cache is 3 s old
    EXPECT_EQ(runner.runs.size(), 2u);
    EXPECT_EQ(read(11s)[0].temperature_c, 61); // 9 s old
    EXPECT_FALSE(read(12s)[0].temperature_c);  // 10 s old: dropped
    EXPECT_EQ(runner.runs.size(), 2u);         // 60 s pause after the failure
    // The tool would answer again now, but at 64 s the pause has one second left, so no run is
    // added until 65 s.
    answer("58");
    read(64s);
    EXPECT_EQ(runner.runs.size(), 2u);
    EXPECT_EQ(read(65s)[0].temperature_c, 58);
    EXPECT_EQ(runner.runs.size(), 3u);
}

TEST_F(GpuReadings, NoToolNoQuery) {
    // The card is busy and state still holds a tool path; the probe's flag alone keeps the query
    // from running.
    probe.nvidia = false;
    set_adapters({{"NVIDIA RTX A2000", 0, 1, 6ull << 30, 0}});
    probe.gpu_counters.engines = std::vector<CounterSample>{{"pid_1_luid_0x0_0x1_phys_0_eng_0", 90}};
    EXPECT_FALSE(read(1s)[0].temperature_c);
    EXPECT_TRUE(runner.runs.empty());
}

} // namespace
} // namespace kes::monitor::gpu_readings
