// monitor [--ticks N]: the live sampler on this machine's probe, one line per published sample and,
// from the second sample on, the five busiest programs by processor and by memory.

#include <charconv>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "commands.h"
#include "i18n/msg.h"
#include "monitor/sampler.h"
#include "platform/services.h"

namespace kes::driver {

namespace {

std::string rate_text(const std::optional<double>& rate) {
    return rate ? fmt::format("{:.0f}", *rate) : "measuring";
}

std::string optional_text(const std::optional<double>& value, std::string_view format) {
    return value ? fmt::format(fmt::runtime(format), *value) : "none";
}

std::string gpu_text(const monitor::GpuReading& gpu) {
    return fmt::format("{} (usage {}, memory {} of {} bytes, temperature {})",
                       i18n::render(gpu.name, i18n::Lang::En), optional_text(gpu.usage_percent, "{:.1f}%"),
                       optional_text(gpu.memory_used, "{:.0f}"), optional_text(gpu.memory_total, "{:.0f}"),
                       optional_text(gpu.temperature_c, "{:.1f}"));
}

void print_rows(std::string_view title, const std::optional<std::vector<monitor::ProcessRow>>& rows) {
    if (!rows) {
        fmt::print("  {}: measuring\n", title);
        return;
    }
    fmt::print("  {}:{}\n", title, rows->empty() ? " none" : "");
    for (const monitor::ProcessRow& row : *rows) {
        fmt::print("    {}: {:.1f}%, {:.0f} bytes, {} {}\n", i18n::render(row.label, i18n::Lang::En),
                   row.cpu_percent, row.memory_bytes, row.process_count,
                   row.process_count == 1 ? "process" : "processes");
    }
}

void print_sample(const monitor::LiveSample& s) {
    std::string graphics;
    for (const monitor::GpuReading& gpu : s.gpus)
        graphics += (graphics.empty() ? "" : "; ") + gpu_text(gpu);
    fmt::print("sample {}: processor {}, memory {:.0f} of {:.0f} bytes ({:.1f}%), disk read {} write {} "
               "bytes/s, network received {} sent {} bytes/s, graphics {}\n",
               s.sequence, s.cpu_percent ? fmt::format("{:.1f}%", *s.cpu_percent) : "measuring",
               s.memory_used, s.memory_total, s.memory_percent, rate_text(s.disk_read_per_sec),
               rate_text(s.disk_write_per_sec), rate_text(s.net_received_per_sec),
               rate_text(s.net_sent_per_sec), graphics.empty() ? "none" : graphics);
    if (s.sequence < 2) return;
    print_rows("using the processor", s.cpu_rows);
    print_rows("using memory", s.memory_rows);
}

std::optional<std::uint64_t> parse_ticks(const Args& args) {
    if (args.size() == 2) return std::uint64_t{0};
    if (args.size() != 4 || args[2] != "--ticks") return std::nullopt;
    std::uint64_t ticks = 0;
    const std::string& text = args[3];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    if (error != std::errc{} || end != text.data() + text.size() || ticks == 0) return std::nullopt;
    return ticks;
}

} // namespace

int monitor_command(const Args& args) {
    const auto ticks = parse_ticks(args); // 0: until the sampler ends
    if (!ticks) return usage();
    const platform::Services services = platform::make_services();
    std::mutex lock;
    std::condition_variable woken;
    bool wake = false;
    monitor::sampler::Sampler sampler({"pc-monitor", std::chrono::seconds(1), 1, true}, services.runner,
                                      services.clock, [&] {
                                          {
                                              std::lock_guard guard(lock);
                                              wake = true;
                                          }
                                          woken.notify_one();
                                      });
    sampler.start();
    const auto& shared = sampler.shared();
    std::uint64_t shown = 0;
    while (*ticks == 0 || shown < *ticks) {
        {
            std::unique_lock guard(lock);
            woken.wait_for(guard, std::chrono::seconds(3), [&] { return wake; });
            wake = false;
        }
        if (const auto sample = shared->latest_sample(); sample && sample->sequence != shown) {
            print_sample(*sample);
            std::fflush(stdout);
            shown = sample->sequence;
        }
        if (!shared->running.load()) break;
    }
    sampler.stop_and_join();
    if (const auto failure = shared->failure_text()) {
        fmt::print(stderr, "monitor: the sampler stopped: {}\n", *failure);
        return kFailed;
    }
    return kOk;
}

} // namespace kes::driver
