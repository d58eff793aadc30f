// The probe on Linux answers from this machine's own readings: /proc/stat for processor times,
// /proc/meminfo, the block devices' counters, /sys/class/net and /proc/<pid>. There are no graphics
// engine counters, as on a Windows machine whose counter query cannot be opened; the graphics
// adapters are the simulated PC's.

#include "monitor/probe.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/linux/proc_read.h"
#include "system/proc.h"

namespace kes::monitor {

namespace {

using platform::sim::FileReader;
using platform::sim::KeptFiles;
using platform::sim::take_number;

// Windows counts processor time in 100-nanosecond units.
std::uint64_t ticks_to_units(std::uint64_t ticks) {
    static const auto per_second = static_cast<std::uint64_t>(std::max(1L, ::sysconf(_SC_CLK_TCK)));
    return ticks * 10'000'000 / per_second;
}

std::uint64_t page_bytes() {
    static const auto bytes = static_cast<std::uint64_t>(std::max(1L, ::sysconf(_SC_PAGESIZE)));
    return bytes;
}

struct CpuLine {
    std::uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
};

// The first line of /proc/stat: "cpu" and the machine's times in clock ticks.
std::optional<CpuLine> read_cpu_line(FileReader& reader) {
    auto text = reader.read("/proc/stat");
    if (!text || !text->starts_with("cpu ")) return std::nullopt;
    std::string_view rest = text->substr(4);
    CpuLine line;
    for (std::uint64_t* field : {&line.user, &line.nice, &line.system, &line.idle, &line.iowait, &line.irq,
                                 &line.softirq, &line.steal}) {
        const auto value = take_number(rest);
        if (!value) return std::nullopt;
        *field = *value;
    }
    return line;
}

std::optional<SystemTimes> read_system_times(FileReader& reader) {
    const auto line = read_cpu_line(reader);
    if (!line) return std::nullopt;
    const std::uint64_t idle = line->idle + line->iowait;
    const std::uint64_t busy =
        line->user + line->nice + line->system + line->irq + line->softirq + line->steal;
    // Windows' kernel time includes the idle time.
    return SystemTimes{ticks_to_units(idle), ticks_to_units(idle + busy)};
}

// A "Key:   1234 kB" line of /proc/meminfo, line by line.
std::optional<std::uint64_t> meminfo_bytes(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ':') continue;
        line.remove_prefix(key.size() + 1);
        const auto kib = take_number(line);
        if (!kib) return std::nullopt;
        return *kib * 1024;
    }
    return std::nullopt;
}

std::uint64_t read_number(FileReader& reader, const std::string& file) {
    auto text = reader.read(file.c_str());
    if (!text) return 0;
    return take_number(*text).value_or(0);
}

// Windows names its loopback interface so, and the sample step leaves it out by that name.
std::string interface_name(const std::string& linux_name) {
    return linux_name == "lo" ? "Loopback Pseudo-Interface 1" : linux_name;
}

std::optional<std::vector<NetCounters>> read_network(FileReader& reader) {
    DIR* folder = ::opendir("/sys/class/net");
    if (!folder) return std::nullopt;
    std::vector<std::pair<std::uint64_t, std::string>> interfaces;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        interfaces.emplace_back(read_number(reader, "/sys/class/net/" + name + "/ifindex"), name);
    }
    ::closedir(folder);
    std::sort(interfaces.begin(), interfaces.end());
    std::vector<NetCounters> list;
    for (const auto& [index, name] : interfaces) {
        const std::string stats = "/sys/class/net/" + name + "/statistics/";
        auto received = reader.read((stats + "rx_bytes").c_str());
        if (!received) return std::nullopt;
        const std::uint64_t in = take_number(*received).value_or(0);
        list.push_back({interface_name(name), in, read_number(reader, stats + "tx_bytes")});
    }
    return list;
}

// The "btime" line of /proc/stat as 100-nanosecond units since 1601.
std::uint64_t boot_time_units(FileReader& reader) {
    const auto text = reader.read("/proc/stat");
    if (!text) return 0;
    const std::size_t at = text->find("\nbtime ");
    if (at == std::string_view::npos) return 0;
    std::string_view rest = text->substr(at + 7);
    const auto seconds = take_number(rest);
    return seconds ? (*seconds + 11'644'473'600ull) * 10'000'000 : 0;
}

// The fields of /proc/<pid>/stat after the name's closing parenthesis, counted from the state (0):
// utime 11, stime 12, starttime 19.
std::optional<ProcessStats> parse_stat(std::string_view stat, std::uint64_t pid, std::uint64_t boot_units) {
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
        close + 2 > stat.size()) {
        return std::nullopt;
    }
    std::string_view rest = stat.substr(close + 2);
    std::uint64_t utime = 0, stime = 0, start = 0;
    for (int field = 0; field <= 19; ++field) {
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (end == 0) return std::nullopt;
        std::string_view value = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (field != 11 && field != 12 && field != 19) continue;
        const auto number = take_number(value);
        if (!number || !value.empty()) return std::nullopt;
        (field == 11 ? utime : field == 12 ? stime : start) = *number;
    }
    ProcessStats stats;
    stats.pid = pid;
    stats.name = std::string(stat.substr(open + 1, close - open - 1));
    stats.cpu_time = ticks_to_units(utime + stime);
    stats.create_time = boot_units + ticks_to_units(start);
    return stats;
}

// The private working set from /proc/<pid>/statm: resident pages less the file and shared-memory
// ones (the status file's RssAnon), else all resident pages.
std::uint64_t private_bytes(std::string_view statm) {
    const auto size = take_number(statm);
    const auto resident = size ? take_number(statm) : std::nullopt;
    const auto shared = resident ? take_number(statm) : std::nullopt;
    if (!resident) return 0;
    const std::uint64_t anonymous = shared && *shared < *resident ? *resident - *shared : 0;
    return (anonymous != 0 ? anonymous : *resident) * page_bytes();
}

// Windows lists an idle process 0, holding the idle time, and the kernel as process 4, "System".
std::vector<ProcessStats> synthetic_processes(const std::optional<CpuLine>& line) {
    if (!line) return {{.pid = 0}, {.name = "System", .pid = 4}};
    return {{.pid = 0, .cpu_time = ticks_to_units(line->idle + line->iowait)},
            {.name = "System", .pid = 4, .cpu_time = ticks_to_units(line->irq + line->softirq)}};
}

// Each process's stat and statm stay open between readings, and close once it is no longer listed.
Result<std::vector<ProcessStats>> read_processes(FileReader& reader, KeptFiles& files,
                                                 std::uint64_t boot_units) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return fail(IoError::make(IoErrorKind::Uncategorized, "/proc cannot be read"));
    std::vector<ProcessStats> list = synthetic_processes(read_cpu_line(reader));
    std::string path;
    while (const dirent* entry = ::readdir(proc)) {
        std::string_view name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
        const auto pid = take_number(name);
        if (!pid || *pid == 0 || *pid == 4) continue; // those ids are Windows' own
        path.assign("/proc/").append(entry->d_name).append("/stat");
        // A process that ended while it was read is left out.
        const auto stat = files.read(*pid * 2, path.c_str());
        auto stats = stat ? parse_stat(*stat, *pid, boot_units) : std::nullopt;
        if (!stats) continue;
        path.append("m");
        const auto statm = files.read(*pid * 2 + 1, path.c_str());
        if (!statm) continue;
        stats->memory = private_bytes(*statm);
        list.push_back(std::move(*stats));
    }
    ::closedir(proc);
    files.sweep();
    return list;
}

class LinuxProbe final : public SampleProbe {
public:
    LinuxProbe()
        : adapters_(kmt::make_platform_device()), devices_(health::diskhealth::make_platform_devices()),
          prev_times_(read_system_times(reader_)), boot_units_(boot_time_units(reader_)) {
        adapters_.refresh();
        processor_count_ = static_cast<std::uint32_t>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
        nvidia_present_ = platform::exists(system::proc::system32_dir_cached() + "\\nvidia-smi.exe");
    }

    void collect() override {}
    std::optional<double> counter_value() override { return std::nullopt; }
    double system_times() override { return times_percent(prev_times_, read_system_times(reader_)); }

    Result<MemoryStatus> memory_status() override {
        const auto text = reader_.read("/proc/meminfo");
        const auto total = text ? meminfo_bytes(*text, "MemTotal") : std::nullopt;
        const auto available = text ? meminfo_bytes(*text, "MemAvailable") : std::nullopt;
        if (!total || !available)
            return fail(IoError::make(IoErrorKind::Uncategorized, "/proc/meminfo cannot be read"));
        return MemoryStatus{*total, *available};
    }

    DiskCounters disk_counters() override { return monitor::disk_counters(*devices_); }
    std::optional<std::vector<NetCounters>> network_counters() override { return read_network(reader_); }
    GpuCounterLists gpu_engines() override { return {}; }
    kmt::GpuAdapters& gpu_adapters() override { return adapters_; }
    ProcessInfo& process_info() override { return platform_process_info(); }
    Result<std::vector<ProcessStats>> process_list() override {
        return read_processes(reader_, process_files_, boot_units_);
    }
    std::uint32_t processor_count() override { return processor_count_; }
    bool nvidia_tool_present() override { return nvidia_present_; }

private:
    // Declared first: the constructor reads through it.
    FileReader reader_;
    KeptFiles process_files_;
    kmt::GpuAdapters adapters_;
    std::shared_ptr<health::diskhealth::DeviceService> devices_;
    std::optional<SystemTimes> prev_times_;
    std::uint64_t boot_units_ = 0;
    std::uint32_t processor_count_ = 1;
    bool nvidia_present_ = false;
};

} // namespace

// Linux reads the process list from /proc and needs no buffer.
std::unique_ptr<SampleProbe> make_sample_probe(bool) {
    return std::make_unique<LinuxProbe>();
}

} // namespace kes::monitor
