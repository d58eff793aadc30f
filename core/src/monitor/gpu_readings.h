#pragma once
// The graphics adapters of one live sample: engine activity and memory use from the performance
// counters, joined by LUID to the adapter list, and NVIDIA temperatures from nvidia-smi where the
// driver reports none.

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "monitor/live_sample.h"
#include "monitor/probe.h"
#include "system/proc.h"

namespace kes::monitor::gpu_readings {

using Luid = std::pair<std::uint64_t, std::uint64_t>; // high, low
using LuidMap = std::map<Luid, double>;

// Per LUID, the largest of its engines' utilisation summed over the processes.
LuidMap engine_map(const std::vector<CounterSample>& engines);
// Per LUID, the values summed over the adapter parts.
LuidMap memory_map(const std::vector<CounterSample>& memory);
// The temperatures in nvidia-smi's output, in their order.
std::vector<double> parse_temperatures(std::string_view text);

// The gpus list of a sample at now.
std::vector<GpuReading> read_gpus(SamplerState& state, SampleProbe& probe, Instant now,
                                  system::proc::ProcessRunner& runner);

} // namespace kes::monitor::gpu_readings
