// One live sample: a sample on this machine's own probe (processes included), as it is and with 5,000
// more sleeping processes, beside its floor, every process's /proc stat file read bare;
// sample_once over a probe with 300 processes beside the probe's own list alone; and the resident
// memory after 3,600 samples (an hour of the Live monitor) against after 10.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <fmt/format.h>

#include "monitor/sampler.h"
#include "paired.h"
#include "platform/process.h"

namespace {

using namespace kes;
using namespace kes::monitor;

constexpr std::uint64_t kProcesses = 300;

class BenchInfo final : public ProcessInfo {
public:
    std::optional<std::string> image_path(std::uint64_t pid) override {
        return fmt::format("C:\\Program Files\\App{}\\app{}.exe", pid % 40, pid % 40);
    }
    std::string file_description(const std::string& path) override {
        return "Application " + path.substr(17, 5);
    }
};

// 300 processes of 60 programs; every tick each uses a little processor time, and every 30th tick a
// tenth of them end and new ones start with new ids, as on a busy desktop.
class BenchProbe final : public SampleProbe {
public:
    BenchProbe() : adapters_(nullptr) { respawn(); }

    void collect() override { ++tick_; }
    std::optional<double> counter_value() override { return 12.5; }
    double system_times() override { return 12.5; }
    Result<monitor::MemoryStatus> memory_status() override {
        return monitor::MemoryStatus{16ull << 30, 5ull << 30};
    }
    DiskCounters disk_counters() override { return {{0, tick_ * 4096, tick_ * 8192}}; }
    std::optional<std::vector<NetCounters>> network_counters() override {
        return std::vector<NetCounters>{{"Ethernet", tick_ * 1500, tick_ * 500},
                                        {"Loopback Pseudo-Interface 1", 0, 0}};
    }
    GpuCounterLists gpu_engines() override { return {}; }
    kmt::GpuAdapters& gpu_adapters() override { return adapters_; }
    Result<std::vector<ProcessStats>> process_list() override {
        if (tick_ % 30 == 0) respawn();
        for (std::size_t i = 0; i < list_.size(); ++i)
            list_[i].cpu_time += (i % 7) * 10'000;
        return list_;
    }
    ProcessInfo& process_info() override { return info_; }
    std::uint32_t processor_count() override { return 8; }
    bool nvidia_tool_present() override { return false; }

private:
    void respawn() {
        if (list_.empty()) {
            for (std::uint64_t i = 0; i < kProcesses; ++i)
                list_.push_back(process(1000 + i * 4));
            return;
        }
        for (std::size_t i = 0; i < list_.size(); i += 10)
            list_[i] = process(next_pid_ += 4);
    }

    ProcessStats process(std::uint64_t pid) {
        return {.name = fmt::format("program{}.exe", pid % 60),
                .pid = pid,
                .create_time = pid * 7,
                .cpu_time = 0,
                .memory = (pid % 97 + 1) * 1'000'000};
    }

    std::uint64_t tick_ = 0;
    std::uint64_t next_pid_ = 100'000;
    std::vector<ProcessStats> list_;
    kmt::GpuAdapters adapters_;
    BenchInfo info_;
};

class NoRunner final : public system::proc::ProcessRunner {
public:
    Result<system::proc::CapturedOutput, system::proc::RunError>
    run_capture(const system::proc::Cmd&) override {
        return system::proc::CapturedOutput{};
    }
    Result<system::proc::CapturedOutput, system::proc::RunError>
    run_with_timeout(const system::proc::Cmd&, const system::proc::OutputSink&) override {
        return system::proc::CapturedOutput{};
    }
    Result<void> run_simple(const system::proc::Cmd&) override { return {}; }
};

using namespace std::chrono_literals;

// Sleeping children, so the machine's own probe meets as many more processes; they end with it.
class SleepingChildren {
public:
    explicit SleepingChildren(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::pause();
                ::_exit(0);
            }
            if (child > 0) children_.push_back(child);
        }
    }
    ~SleepingChildren() {
        for (const pid_t child : children_)
            ::kill(child, SIGKILL);
        for (const pid_t child : children_)
            ::waitpid(child, nullptr, 0);
    }
    SleepingChildren(const SleepingChildren&) = delete;
    SleepingChildren& operator=(const SleepingChildren&) = delete;

private:
    std::vector<pid_t> children_;
};

// The floor of a sample's process list: each process's stat file, which holds its name, times and
// memory, read and nothing made of it.
std::size_t read_proc_bare() {
    std::size_t bytes = 0;
    char buffer[4096];
    DIR* folder = ::opendir("/proc");
    if (!folder) return 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        const std::string path = fmt::format("/proc/{}/stat", entry->d_name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes += std::size_t(n);
        ::close(fd);
    }
    ::closedir(folder);
    return bytes;
}

// The resident memory after 10 and after 3,600 published samples, each kept until the next one
// replaces it, as the shared slot does.
void resident_after_an_hour() {
    BenchProbe probe;
    NoRunner runner;
    SamplerState sampler_state(8, "C:\\Windows\\System32\\nvidia-smi.exe");
    std::shared_ptr<const LiveSample> latest;
    double after_10 = 0;
    for (int n = 1; n <= 3600; ++n) {
        auto sample =
            sampler::sample_once(sampler_state, probe, Instant(std::chrono::seconds(n)), true, runner);
        latest = std::make_shared<const LiveSample>(std::move(*sample));
        if (n == 10) after_10 = static_cast<double>(platform::resident_bytes());
    }
    const double after_3600 = static_cast<double>(platform::resident_bytes());
    std::printf(
        "resident after 10 samples %.0f KiB, after 3,600 %.0f KiB: %+.0f KiB, ratio %.3f (%zu image paths)\n",
        after_10 / 1024, after_3600 / 1024, (after_3600 - after_10) / 1024, after_3600 / after_10,
        sampler_state.image_paths.size());
}

} // namespace

int main() {
    // The Linux probe's graphics adapters come from the simulated PC; keep it in a folder of its own.
    if (!std::getenv("KESTRUNE_SIM_ROOT")) {
        static const std::string root =
            (std::filesystem::temp_directory_path() / "kes_sampler_bench_sim").string();
        setenv("KESTRUNE_SIM_ROOT", root.c_str(), 1);
    }
    const auto runner = system::proc::make_platform_runner();
    for (const int more : {0, 5000}) {
        const SleepingChildren children(more);
        const auto probe = make_sample_probe(true);
        SamplerState sampler_state(probe->processor_count(), "C:\\Windows\\System32\\nvidia-smi.exe");
        Instant now = 0s;
        bool sampled = true;
        bench::paired(fmt::format("a sample of this machine, {} processes", probe->process_list()->size()),
                      {"sample_once",
                       [&] {
                           now += 1s;
                           auto sample = sampler::sample_once(sampler_state, *probe, now, true, *runner);
                           sampled = sampled && sample.ok();
                           bench::keep(sample);
                       }},
                      {"/proc read bare", [] { bench::keep(read_proc_bare()); }});
        if (!sampled) std::printf("a sample failed\n");
    }
    BenchProbe probe;
    NoRunner no_runner;
    SamplerState sampler_state(8, "C:\\Windows\\System32\\nvidia-smi.exe");
    Instant now = 0s;
    bench::paired("sample_once over 300 processes",
                  {"sample_once",
                   [&] {
                       now += 1s;
                       auto sample = sampler::sample_once(sampler_state, probe, now, true, no_runner);
                       bench::keep(sample);
                   }},
                  {"the probe's list alone", [&] {
                       probe.collect();
                       bench::keep(probe.process_list());
                   }});
    resident_after_an_hour();
    return 0;
}
