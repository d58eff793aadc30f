// The probe on Linux answers from this machine's own readings: /proc/stat for processor times,
// /proc/meminfo, the block devices' counters, /sys/class/net and /proc/<pid>. There are no graphics
// engine counters, as on a Windows machine whose counter query cannot be opened; the graphics
// adapters are the simulated PC's.

#include "monitor/probe.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "system/proc.h"

namespace kes::monitor {

namespace {

namespace fs = std::filesystem;

// Windows counts processor time in 100-nanosecond units.
std::uint64_t ticks_to_units(std::uint64_t ticks) {
    static const auto per_second = static_cast<std::uint64_t>(std::max(1L, ::sysconf(_SC_CLK_TCK)));
    return ticks * 10'000'000 / per_second;
}

struct CpuLine {
    std::uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
};

std::optional<CpuLine> read_cpu_line() {
    std::ifstream in("/proc/stat");
    std::string label;
    CpuLine line;
    if (!(in >> label >> line.user >> line.nice >> line.system >> line.idle >> line.iowait >> line.irq >>
          line.softirq >> line.steal) ||
        label != "cpu") {
        return std::nullopt;
    }
    return line;
}

std::optional<SystemTimes> read_system_times() {
    const auto line = read_cpu_line();
    if (!line) return std::nullopt;
    const std::uint64_t idle = line->idle + line->iowait;
    const std::uint64_t busy = line->user + line->nice + line->system + line->irq + line->softirq + line->steal;
    // Windows' kernel time includes the idle time.
    return SystemTimes{ticks_to_units(idle), ticks_to_units(idle + busy)};
}

// A "Key:   1234 kB" line of /proc/meminfo or /proc/<pid>/status, line by line: status files begin with
// lines whose values are not numbers.
std::optional<std::uint64_t> meminfo_bytes(const std::string& text, std::string_view key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ':') continue;
        std::istringstream value(line.substr(key.size() + 1));
        std::uint64_t kib = 0;
        if (value >> kib) return kib * 1024;
        return std::nullopt;
    }
    return std::nullopt;
}

std::string read_all(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::uint64_t read_number(const fs::path& file) {
    std::ifstream in(file);
    std::uint64_t value = 0;
    in >> value;
    return value;
}

// Windows names its loopback interface so, and the sample step leaves it out by that name.
std::string interface_name(const std::string& linux_name) {
    return linux_name == "lo" ? "Loopback Pseudo-Interface 1" : linux_name;
}

std::optional<std::vector<NetCounters>> read_network() {
    std::error_code ec;
    std::vector<std::pair<std::uint64_t, fs::path>> interfaces;
    for (const auto& entry : fs::directory_iterator("/sys/class/net", ec)) {
        interfaces.emplace_back(read_number(entry.path() / "ifindex"), entry.path());
    }
    if (ec) return std::nullopt;
    std::sort(interfaces.begin(), interfaces.end());
    std::vector<NetCounters> list;
    for (const auto& [index, folder] : interfaces) {
        const fs::path stats = folder / "statistics";
        if (!fs::exists(stats / "rx_bytes")) return std::nullopt;
        list.push_back({interface_name(folder.filename().string()), read_number(stats / "rx_bytes"),
                        read_number(stats / "tx_bytes")});
    }
    return list;
}

std::uint64_t boot_time_units() {
    std::ifstream in("/proc/stat");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key) {
        if (key == "btime" && in >> value) return (value + 11'644'473'600ull) * 10'000'000; // since 1601
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

std::optional<ProcessStats> read_process(std::uint64_t pid, std::uint64_t boot_units) {
    const fs::path folder = fs::path("/proc") / std::to_string(pid);
    const std::string stat = read_all(folder / "stat");
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    std::istringstream rest(stat.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    if (fields.size() < 20) return std::nullopt; // utime 12, stime 13, starttime 20 (counted from state)
    ProcessStats stats;
    stats.pid = pid;
    stats.name = stat.substr(open + 1, close - open - 1);
    stats.cpu_time = ticks_to_units(std::stoull(fields[11]) + std::stoull(fields[12]));
    stats.create_time = boot_units + ticks_to_units(std::stoull(fields[19]));
    const std::string status = read_all(folder / "status");
    const auto anon = meminfo_bytes(status, "RssAnon");
    stats.memory = anon && *anon != 0 ? *anon : meminfo_bytes(status, "VmRSS").value_or(0);
    return stats;
}

// Windows lists an idle process 0, holding the idle time, and the kernel as process 4, "System".
std::vector<ProcessStats> synthetic_processes() {
    const auto line = read_cpu_line();
    if (!line) return {{.pid = 0}, {.name = "System", .pid = 4}};
    return {{.pid = 0, .cpu_time = ticks_to_units(line->idle + line->iowait)},
            {.name = "System", .pid = 4, .cpu_time = ticks_to_units(line->irq + line->softirq)}};
}

Result<std::vector<ProcessStats>> read_processes() {
    DIR* proc = ::opendir("/proc");
    if (!proc) return fail(IoError::make(IoErrorKind::Uncategorized, "/proc cannot be read"));
    std::vector<ProcessStats> list = synthetic_processes();
    const std::uint64_t boot_units = boot_time_units();
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::uint64_t pid = std::stoull(name);
        if (pid == 0 || pid == 4) continue; // those ids are Windows' own
        try {
            if (auto stats = read_process(pid, boot_units)) list.push_back(std::move(*stats));
        } catch (const std::exception&) {
            // The process ended, or wrote a field that is not a number, while it was read.
        }
    }
    ::closedir(proc);
    return list;
}

class LinuxProbe final : public SampleProbe {
public:
    LinuxProbe()
        : adapters_(kmt::make_platform_device()), devices_(diskhealth::make_platform_devices()),
          prev_times_(read_system_times()) {
        adapters_.refresh();
        processor_count_ = static_cast<std::uint32_t>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
        nvidia_present_ = platform::exists(system::proc::system32_dir_cached() + "\\nvidia-smi.exe");
    }

    void collect() override {}
    std::optional<double> counter_value() override { return std::nullopt; }
    double system_times() override { return times_percent(prev_times_, read_system_times()); }

    Result<MemoryStatus> memory_status() override {
        const std::string text = read_all("/proc/meminfo");
        const auto total = meminfo_bytes(text, "MemTotal");
        const auto available = meminfo_bytes(text, "MemAvailable");
        if (!total || !available) return fail(IoError::make(IoErrorKind::Uncategorized, "/proc/meminfo cannot be read"));
        return MemoryStatus{*total, *available};
    }

    DiskCounters disk_counters() override { return monitor::disk_counters(*devices_); }
    std::optional<std::vector<NetCounters>> network_counters() override { return read_network(); }
    GpuCounterLists gpu_engines() override { return {}; }
    kmt::GpuAdapters& gpu_adapters() override { return adapters_; }
    ProcessInfo& process_info() override { return platform_process_info(); }
    Result<std::vector<ProcessStats>> process_list() override { return read_processes(); }
    std::uint32_t processor_count() override { return processor_count_; }
    bool nvidia_tool_present() override { return nvidia_present_; }

private:
    kmt::GpuAdapters adapters_;
    std::shared_ptr<diskhealth::DeviceService> devices_;
    std::optional<SystemTimes> prev_times_;
    std::uint32_t processor_count_ = 1;
    bool nvidia_present_ = false;
};

} // namespace

// Linux reads the process list from /proc and needs no buffer.
std::unique_ptr<SampleProbe> make_sample_probe(bool) {
    return std::make_unique<LinuxProbe>();
}

} // namespace kes::monitor
