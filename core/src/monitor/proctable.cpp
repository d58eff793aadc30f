/*
 * Turns one reading of the process list into the two short tables of the busiest programs and
 * leaves them in the sampler state. read_processes drives the work: it drops cache entries of
 * ended processes, replaces the stored processor times with the new ones, and groups the processes
 * by lower-case name. The largest groups go through build_rows, which finds a program path, gets a
 * label from label_for and merges groups whose labels come out equal. A processor share is the
 * difference between two readings, so the first reading gives memory rows only.
 */
#include "monitor/proctable.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <unordered_map>

#include "base/unicode.h"

namespace kes::monitor::proctable {

namespace {

// In percent of all processors together. It lies below kMinRowShare because groups can still merge
// under one label: two groups of 0.06 pass here and make a row of 0.12, which is kept.
constexpr double kMinGroupShare = 0.05;
constexpr double kMinRowShare = 0.1;
constexpr std::size_t kMaxDescription = 48;

// process must be written in lower case, since label_for compares it with the folded name. raw
// chooses between Msg::raw and Msg::text for the label.
struct KnownName {
    std::string_view process;
    std::string_view label;
    bool raw;
};

constexpr std::array<KnownName, 10> kKnownNames{{
    {"system", "Windows (system)", false},
    {"registry", "Windows registry", false},
    {"memory compression", "Windows memory compression", false},
    {"svchost.exe", "Windows services", false},
    {"dwm.exe", "Windows screen drawing", false},
    {"explorer.exe", "File Explorer and taskbar", false},
    {"searchhost.exe", "Windows Search", false},
    {"msmpeng.exe", "Microsoft Defender", true},
    {"mpdefendercoreservice.exe", "Microsoft Defender", true},
    {"msedgewebview2.exe", "Microsoft Edge WebView2", true},
}};

bool ends_with_exe_no_case(std::string_view text) {
    // Without this check size() - 4 would wrap for a short text and substr would throw.
    if (text.size() < 4) return false;
    const std::string_view tail = text.substr(text.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' && (tail[3] | 0x20) == 'e';
}

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once against kMaxDescription.
std::size_t char_count(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A failed lookup is cached as well, so a process without a readable path is asked about once, not
// at each reading. The entry goes when read_processes no longer sees the process.
std::optional<std::string> program_path(ImagePaths& image_paths, const ProcessKey& process,
                                        ProcessInfo& info) {
    if (const auto hit = image_paths.find(process); hit != image_paths.end()) return hit->second;
    std::optional<std::string> path = info.image_path(process.first);
    if (path && path->empty()) path.reset();
    image_paths.emplace(process, path);
    return path;
}

double sort_value(const ProcessRow& row, ListKind kind) {
    return kind == ListKind::Processor ? row.cpu_percent : row.memory_bytes;
}

double group_value(const ProcessGroup& group, ListKind kind) {
    return kind == ListKind::Processor ? group.cpu_percent : group.memory_bytes;
}

void sort_descending(std::vector<ProcessGroup>& groups, ListKind kind) {
    std::stable_sort(groups.begin(), groups.end(), [kind](const ProcessGroup& a, const ProcessGroup& b) {
        return group_value(a, kind) > group_value(b, kind);
    });
}

// groups keeps the order of first appearance; representatives is keyed by the folded name, the
// same key build_rows looks up.
struct Grouping {
    std::vector<ProcessGroup> groups;
    std::map<std::string, ProcessKey> representatives;
};

// The process's name folded to lower case, from the fold kept for it while its name stays the same.
const std::string& folded_name(SamplerState& state, const ProcessStats& process) {
    auto& [name, folded] = state.folded_names[{process.pid, process.create_time}];
    // An empty fold marks an entry that operator[] has just created.
    if (folded.empty() || name != process.name) {
        name = process.name;
        folded = base::unicode::to_lower(process.name);
    }
    return folded;
}

Grouping group_processes(SamplerState& state, const std::vector<ProcessStats>& list,
                         const std::optional<std::map<ProcessKey, std::uint64_t>>& previous,
                         double capacity) {
    Grouping grouping;
    std::unordered_map<std::string, std::size_t> index;
    for (const ProcessStats& process : list) {
        // Id 0 is the system's idle process on Windows; its time is unused capacity and would top
        // the list.
        if (process.pid == 0 || process.name.empty()) continue;
        double share = 0;
        if (capacity != 0 && previous) {
            // A process that was not in the previous reading has no starting point and counts with
            // a share of 0 this time.
            if (const auto before = previous->find({process.pid, process.create_time});
                before != previous->end()) {
                // The signed cast turns a time that went down into a negative number, which max
                // lifts to 0: 500 after 800 gives -300, not a huge unsigned value.
                const auto delta = static_cast<std::int64_t>(process.cpu_time - before->second);
                share = std::max(0.0, static_cast<double>(delta) / capacity * 100);
            }
        }
        const std::string& key = folded_name(state, process);
        // Overwritten by each further process, so the last one listed supplies the path while the
        // first one supplies the written name.
        grouping.representatives[key] = {process.pid, process.create_time};
        const auto [slot, added] = index.try_emplace(key, grouping.groups.size());
        if (added) {
            grouping.groups.push_back({process.name, share, static_cast<double>(process.memory), 1});
            continue;
        }
        ProcessGroup& group = grouping.groups[slot->second];
        group.cpu_percent += share;
        group.memory_bytes += static_cast<double>(process.memory);
        group.process_count += 1;
    }
    return grouping;
}

} // namespace

// Tries the fixed table first, then the file's description, then the process name without its
// ending. The table comes first so that its programs need no file read.
i18n::Msg label_for(const std::string& name, const std::optional<std::string>& path, ProcessInfo& info) {
    const std::string lower = base::unicode::to_lower(name);
    for (const KnownName& known : kKnownNames) {
        if (lower == known.process)
            return known.raw ? i18n::Msg::raw(std::string(known.label))
                             : i18n::Msg::text(std::string(known.label));
    }
    if (path) {
        std::string description = info.file_description(*path);
        // A description that is too long or is itself a file name is passed over for the process
        // name.
        if (!description.empty() && char_count(description) <= kMaxDescription &&
            !base::unicode::to_lower(description).ends_with(".exe")) {
            return i18n::Msg::raw(std::move(description));
        }
    }
    std::string_view stem = name;
    if (ends_with_exe_no_case(stem)) stem.remove_suffix(4);
    if (stem.empty()) return i18n::Msg::text("Unknown program");
    return i18n::Msg::raw(std::string(stem));
}

std::vector<ProcessRow> build_rows(ImagePaths& image_paths, const std::vector<ProcessGroup>& groups,
                                   const std::map<std::string, ProcessKey>& representatives, ListKind kind,
                                   ProcessInfo& info) {
    std::vector<ProcessRow> rows;
    std::vector<std::string> row_keys;
    for (const ProcessGroup& group : groups) {
        const std::string lower = base::unicode::to_lower(group.name);
        std::optional<std::string> path;
        if (const auto id = representatives.find(lower); id != representatives.end()) {
            path = program_path(image_paths, id->second, info);
        }
        i18n::Msg label = label_for(group.name, path, info);
        // The merge key is always the English text, so merging does not depend on the display
        // language. msmpeng.exe and mpdefendercoreservice.exe both become "microsoft defender" and
        // share one row.
        const std::string key = base::unicode::to_lower(i18n::render(label, i18n::Lang::En));
        const auto same = std::find(row_keys.begin(), row_keys.end(), key);
        if (same != row_keys.end()) {
            ProcessRow& row = rows[static_cast<std::size_t>(same - row_keys.begin())];
            row.cpu_percent += group.cpu_percent;
            row.memory_bytes += group.memory_bytes;
            row.process_count += group.process_count;
            continue;
        }
        row_keys.push_back(key);
        rows.push_back({std::move(label), group.cpu_percent, group.memory_bytes, group.process_count});
    }
    // Merging can lift a row past earlier ones: with 4, 3 and 2, joining the last two gives 5,
    // which belongs first. Equal rows keep their order.
    std::stable_sort(rows.begin(), rows.end(), [kind](const ProcessRow& a, const ProcessRow& b) {
        return sort_value(a, kind) > sort_value(b, kind);
    });
    // Cut only after merging; this is why more groups are named than rows are kept.
    if (rows.size() > kRowsKept) rows.resize(kRowsKept);
    return rows;
}

void read_processes(SamplerState& state, SampleProbe& probe, Instant now) {
    auto listed = probe.process_list();
    // The previous times and instant stay too, so the next successful reading measures over the
    // whole longer interval.
    if (!listed) return;
    const std::vector<ProcessStats>& list = *listed;

    std::set<ProcessKey> alive;
    for (const ProcessStats& process : list)
        alive.insert({process.pid, process.create_time});
    std::erase_if(state.image_paths, [&](const auto& entry) { return !alive.contains(entry.first); });
    std::erase_if(state.folded_names, [&](const auto& entry) { return !alive.contains(entry.first); });

    // Must be taken before the new times are stored below, or each process would be compared with
    // itself.
    const std::optional<std::map<ProcessKey, std::uint64_t>> previous = std::move(state.prev_cpu_times);
    double capacity = 0;
    if (previous) {
        const double elapsed = std::max(
            0.001, std::max(0.0, std::chrono::duration<double>(now - state.prev_process_instant).count()));
        // Processor time counts 10,000,000 units a second per processor. With 4 processors and 1
        // second the capacity is 40,000,000, so a process that used 2,000,000 has a share of 5
        // percent.
        capacity = elapsed * 10'000'000.0 * state.processor_count;
    }
    std::map<ProcessKey, std::uint64_t> times;
    for (const ProcessStats& process : list)
        times[{process.pid, process.create_time}] = process.cpu_time;
    state.prev_cpu_times = std::move(times);
    state.prev_process_instant = now;

    Grouping grouping = group_processes(state, list, previous, capacity);
    ProcessInfo& info = probe.process_info();

    std::vector<ProcessGroup> by_memory = grouping.groups;
    sort_descending(by_memory, ListKind::Memory);
    if (by_memory.size() > kGroupsNamed) by_memory.resize(kGroupsNamed);
    state.cached_memory_rows =
        build_rows(state.image_paths, by_memory, grouping.representatives, ListKind::Memory, info);

    if (!previous) {
        // None means not measured yet, unlike an empty list, which means that nothing was busy
        // enough.
        state.cached_cpu_rows.reset();
        return;
    }
    std::vector<ProcessGroup> by_cpu = std::move(grouping.groups);
    // The measured interval can be slightly shorter than the one the times cover, which could push
    // a full load above 100.
    for (ProcessGroup& group : by_cpu)
        group.cpu_percent = std::min(group.cpu_percent, 100.0);
    sort_descending(by_cpu, ListKind::Processor);
    std::vector<ProcessGroup> busy;
    for (const ProcessGroup& group : by_cpu) {
        if (busy.size() == kGroupsNamed) break;
        if (group.cpu_percent >= kMinGroupShare) busy.push_back(group);
    }
    std::vector<ProcessRow> rows =
        build_rows(state.image_paths, busy, grouping.representatives, ListKind::Processor, info);
    std::erase_if(rows, [](const ProcessRow& row) { return row.cpu_percent < kMinRowShare; });
    state.cached_cpu_rows = std::move(rows);
}

} // namespace kes::monitor::proctable
