#pragma once
// The busiest programs of a process reading: processor shares since the previous reading, the
// processes of one program grouped, friendly names for Windows' own processes, and the top five by
// processor and by memory.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "monitor/live_sample.h"
#include "monitor/probe.h"

namespace kes::monitor::proctable {

// The processes of one program within one reading, before naming.
struct ProcessGroup {
    std::string name; // as the first process of the group writes it
    double cpu_percent = 0;
    double memory_bytes = 0;
    std::uint32_t process_count = 0;
};

enum class ListKind { Processor, Memory };

inline constexpr std::size_t kRowsKept = 5;
inline constexpr std::size_t kGroupsNamed = 10;

// The program path of each process met, by id and creation time: a reused id is asked again.
using ImagePaths = std::map<ProcessKey, std::optional<std::string>>;

// Names and merges the groups, in their order, and keeps the first five of the list's order.
// representatives maps a lower-case process name to the process whose program path names the group.
std::vector<ProcessRow> build_rows(ImagePaths& image_paths, const std::vector<ProcessGroup>& groups,
                                   const std::map<std::string, ProcessKey>& representatives, ListKind kind,
                                   ProcessInfo& info);

// The label of a program by its process name and, when known, its program path.
i18n::Msg label_for(const std::string& name, const std::optional<std::string>& path, ProcessInfo& info);

// One process reading at now: renews the cached rows in the state, or leaves everything as it was
// when the process list can't be read.
void read_processes(SamplerState& state, SampleProbe& probe, Instant now);

} // namespace kes::monitor::proctable
