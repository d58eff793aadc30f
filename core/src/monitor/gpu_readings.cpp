/*
 * Builds the graphics list of one sample by joining counter values to the listed adapters by LUID.
 * read_gpus turns the counter samples into maps, refreshes the adapter list when a busy LUID is
 * missing from it, and makes one reading per listed adapter, or readings from the counters alone
 * when the list is empty. Temperatures come from the adapter list first, then from the NVIDIA tool
 * for readings still without one. SamplerState carries the pauses and the last temperatures
 * between calls, so successive samples need the same state.
 */
#include "monitor/gpu_readings.h"

#include <algorithm>
#include <charconv>
#include <regex>
#include <set>
#include <string>

#include "base/unicode.h"

namespace kes::monitor::gpu_readings {

namespace {

using namespace std::chrono_literals;

// 512 MiB in bytes. From this size on a reading shows dedicated memory, below it shared memory.
constexpr double kLargeDedicated = 536'870'912;
constexpr double kBusyForQuery = 1.0;
constexpr Instant kRefreshPause = 15s;
constexpr Instant kQueryEvery = 3s;
constexpr Instant kQueryPauseAfterFailure = 60s;
// Ages are cut to whole seconds and compared with >=, so 9.9 s still counts as fresh and 10 s does
// not.
constexpr std::int64_t kTempsFreshSeconds = 10;
// Counter instance names are short; the patterns' matcher recurses once per repeated character, so a
// longer name is not one of ours and never reaches it.
constexpr std::size_t kMaxInstanceName = 1024;

// The search matches anywhere in the name, so text before and after is ignored:
// "pid_12_luid_0x0_0xC8A1_phys_0_eng_3_engtype_3D" gives high 0, low C8A1, part 0 and engine 3.
const std::regex& engine_pattern() {
    static const std::regex pattern("luid_0x([0-9a-fA-F]+)_0x([0-9a-fA-F]+)_phys_(\\d+)_eng_(\\d+)");
    return pattern;
}

const std::regex& memory_pattern() {
    static const std::regex pattern("luid_0x([0-9a-fA-F]+)_0x([0-9a-fA-F]+)");
    return pattern;
}

// The whole text must be hexadecimal and fit into 64 bits; "C8A1" gives 51361, while a value with
// 17 significant digits gives none.
std::optional<std::uint64_t> parse_hex(const std::string& digits) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<Luid> luid_of(const std::smatch& match) {
    const auto high = parse_hex(match[1].str());
    const auto low = parse_hex(match[2].str());
    if (!high || !low) return std::nullopt;
    return Luid{*high, *low};
}

template <class Map> std::optional<double> lookup(const Map& map, const Luid& luid) {
    const auto found = map.find(luid);
    return found == map.end() ? std::nullopt : std::optional<double>(found->second);
}

// A busy adapter in the counters that the list does not hold.
bool missing_busy_adapter(const LuidMap& engines, const LuidMap& dedicated, const std::set<Luid>& known) {
    // Both maps are walked because a LUID may occur in just one of them. An unknown adapter with 0
    // in both is idle and does not ask for a refresh.
    const auto busy_unknown = [&](const LuidMap& map) {
        return std::any_of(map.begin(), map.end(), [&](const auto& entry) {
            if (known.contains(entry.first)) return false;
            return lookup(engines, entry.first).value_or(0) > 0 ||
                   lookup(dedicated, entry.first).value_or(0) > 0;
        });
    };
    return busy_unknown(engines) || busy_unknown(dedicated);
}

GpuReading listed_reading(const kmt::GpuAdapter& adapter, bool engines_read, const LuidMap& engines,
                          const LuidMap& dedicated, const LuidMap& shared) {
    const Luid luid{adapter.luid_high, adapter.luid_low};
    GpuReading reading{.name = adapter.name, .luid_high = adapter.luid_high, .luid_low = adapter.luid_low};
    // A listed adapter without engine samples reads 0 %, but when the engine counters could not be
    // read the usage stays empty. Summed samples can exceed 100, hence the cap.
    if (engines_read) reading.usage_percent = std::min(100.0, lookup(engines, luid).value_or(0));
    if (adapter.dedicated_bytes >= kLargeDedicated) {
        reading.memory_total = adapter.dedicated_bytes;
        reading.memory_used = lookup(dedicated, luid);
        reading.large_dedicated_memory = true;
    } else {
        // A size of 0 leaves the total empty, while the used amount is still taken from the shared
        // counters.
        if (adapter.shared_bytes != 0) reading.memory_total = adapter.shared_bytes;
        reading.memory_used = lookup(shared, luid);
        reading.uses_shared_memory = true;
    }
    return reading;
}

std::vector<GpuReading> counter_only_readings(const LuidMap& engines, const LuidMap& dedicated) {
    std::vector<GpuReading> readings;
    std::uint64_t n = 0;
    // The numbering follows this order, so the names stay the same from sample to sample while the
    // set of LUIDs does: (0, 5) and (0, 9) become "Graphics 1" and "Graphics 2".
    for (const auto& [luid, activity] : engines) { // std::map orders by high, then low
        readings.push_back({.usage_percent = std::min(100.0, activity),
                            .memory_used = lookup(dedicated, luid),
                            .name = i18n::Msg::text("Graphics {n}").set_u64("n", ++n),
                            .luid_high = luid.first,
                            .luid_low = luid.second});
    }
    return readings;
}

// The name is rendered in English whatever the UI language, so the search always runs on the same
// text.
bool is_nvidia_without_temperature(const GpuReading& reading) {
    return !reading.temperature_c &&
           base::unicode::to_lower(i18n::render(reading.name, i18n::Lang::En)).find("nvidia") !=
               std::string::npos;
}

void query_nvidia(SamplerState& state, Instant now, system::proc::ProcessRunner& runner) {
    system::proc::Cmd cmd(state.nvidia_tool);
    cmd.arg("--query-gpu=temperature.gpu").arg("--format=csv,noheader,nounits");
    cmd.timeout = system::proc::TimeLimit{3, 0};
    const auto run = runner.run_capture(cmd);
    if (!run) {
        // Replaces the 3 s pause that the caller has just set. Temperatures cached earlier are
        // kept and go out of use by their age.
        state.next_temp_query = now + kQueryPauseAfterFailure;
        return;
    }
    const std::vector<double> temps =
        parse_temperatures(system::proc::decode_code_page(system::proc::kAnsiCodePage, run->stdout_bytes));
    // Output without one usable number counts as a failure, just like a non-zero exit code.
    if (run->exit_code != 0 || temps.empty()) {
        state.next_temp_query = now + kQueryPauseAfterFailure;
        return;
    }
    state.cached_temps = temps;
    state.temps_read_at = now;
}

void fill_nvidia_temperatures(std::vector<GpuReading>& readings, SamplerState& state, Instant now,
                              system::proc::ProcessRunner& runner) {
    // The pointers refer into readings, which must not grow or shrink while they are in use.
    std::vector<GpuReading*> nvidia;
    for (GpuReading& reading : readings) {
        if (is_nvidia_without_temperature(reading)) nvidia.push_back(&reading);
    }
    if (nvidia.empty()) return;
    const bool busy = std::any_of(nvidia.begin(), nvidia.end(), [](const GpuReading* reading) {
        return reading->usage_percent.value_or(0) >= kBusyForQuery;
    });
    // The tool runs only while one of these adapters is at 1 % or more; otherwise the cached
    // temperatures serve until they are too old. The short pause is set before the query so that a
    // failure can overwrite it with the long one.
    if (busy && now >= state.next_temp_query) {
        state.next_temp_query = now + kQueryEvery;
        query_nvidia(state, now, runner);
    }
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - state.temps_read_at).count();
    if (state.cached_temps.empty() || age >= kTempsFreshSeconds) return;
    // Temperatures are matched by position, and the shorter list sets the limit: with two readings
    // and one temperature, the second reading stays without.
    for (std::size_t k = 0; k < nvidia.size() && k < state.cached_temps.size(); ++k) {
        nvidia[k]->temperature_c = state.cached_temps[k];
    }
}

} // namespace

LuidMap engine_map(const std::vector<CounterSample>& engines) {
    // The first pass sums one engine over its samples, the second keeps the busiest engine of each
    // LUID. Samples of 20 and 30 on engine 3 and one of 40 on engine 0 give 50, not 90.
    std::map<std::pair<Luid, std::pair<std::string, std::string>>, double> sums;
    for (const CounterSample& sample : engines) {
        std::smatch match;
        if (sample.instance.size() > kMaxInstanceName) continue;
        if (!std::regex_search(sample.instance, match, engine_pattern())) continue;
        const auto luid = luid_of(match);
        if (!luid) continue;
        sums[{*luid, {match[3].str(), match[4].str()}}] += sample.value;
    }
    LuidMap map;
    for (const auto& [key, sum] : sums) {
        // try_emplace leaves an existing entry as it is, so the maximum builds up over the
        // engines.
        auto [slot, added] = map.try_emplace(key.first, 0.0);
        slot->second = std::max(slot->second, sum);
    }
    return map;
}

LuidMap memory_map(const std::vector<CounterSample>& memory) {
    LuidMap map;
    for (const CounterSample& sample : memory) {
        std::smatch match;
        if (sample.instance.size() > kMaxInstanceName) continue;
        if (!std::regex_search(sample.instance, match, memory_pattern())) continue;
        // A name without a readable LUID is skipped. Parts of one adapter share the LUID, so
        // values of 100 and 50 become 150.
        if (const auto luid = luid_of(match)) map[*luid] += sample.value;
    }
    return map;
}

std::vector<double> parse_temperatures(std::string_view text) {
    std::vector<double> temps;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\r\n\v\f", at);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \t\r\n\v\f", start);
        if (end == std::string_view::npos) end = text.size();
        std::string piece(text.substr(start, end - start));
        at = end;
        // With one dot taken out, the rest must be digits only. This keeps out signs, exponents,
        // "inf" and "nan", which from_chars would accept: "45 [N/A] 52.5" gives 45 and 52.5, and
        // "1.2.3" is dropped for its second dot.
        if (const auto dot = piece.find('.'); dot != std::string::npos) piece.erase(dot, 1);
        if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string_view number = text.substr(start, end - start);
        double value = 0;
        const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error == std::errc{} && stop == number.data() + number.size()) temps.push_back(value);
    }
    return temps;
}

std::vector<GpuReading> read_gpus(SamplerState& state, SampleProbe& probe, Instant now,
                                  system::proc::ProcessRunner& runner) {
    const GpuCounterLists counters = probe.gpu_engines();
    const bool engines_read = counters.engines.has_value();
    const LuidMap engines = engines_read ? engine_map(*counters.engines) : LuidMap{};
    const LuidMap dedicated = counters.dedicated ? memory_map(*counters.dedicated) : LuidMap{};
    const LuidMap shared = counters.shared ? memory_map(*counters.shared) : LuidMap{};

    // A reference, so the loop over the readings sees the list as refresh leaves it.
    kmt::GpuAdapters& adapters = probe.gpu_adapters();
    std::set<Luid> known;
    for (const kmt::GpuAdapter& adapter : adapters.adapters())
        known.insert({adapter.luid_high, adapter.luid_low});
    // An adapter that refresh filters out stays unknown however often the list is rebuilt; the
    // pause limits such rebuilds to one in 15 s.
    if (now >= state.next_adapter_refresh && missing_busy_adapter(engines, dedicated, known)) {
        state.next_adapter_refresh = now + kRefreshPause;
        adapters.refresh();
    }

    std::vector<GpuReading> readings;
    for (std::size_t i = 0; i < adapters.adapters().size(); ++i) {
        readings.push_back(listed_reading(adapters.adapters()[i], engines_read, engines, dedicated, shared));
        // The index must be that of the same entry in the adapter list, so nothing may reorder the
        // list within this loop.
        readings.back().temperature_c = adapters.temperature(i);
    }
    // Counters that were read but hold no samples leave the result empty.
    if (readings.empty() && engines_read && !counters.engines->empty()) {
        readings = counter_only_readings(engines, dedicated);
    }
    if (probe.nvidia_tool_present()) fill_nvidia_temperatures(readings, state, now, runner);
    return readings;
}

} // namespace kes::monitor::gpu_readings
