// probe: two readings of every probe slot, one second apart, so the rates show.
// drives: the fixed drives and physical disks with their storage facts.

#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "base/paths.h"
#include "commands.h"
#include "health/diskhealth.h"
#include "i18n/msg.h"
#include "monitor/probe.h"
#include "platform/services.h"

namespace kes::driver {

namespace {

std::string optional_number(const std::optional<double>& value) {
    return value ? fmt::format("{:.1f}", *value) : "none";
}

template <class List> std::string list_size(const std::optional<List>& list) {
    return list ? fmt::format("{} instances", list->size()) : "none";
}

void print_reading(monitor::SampleProbe& probe) {
    probe.collect();
    fmt::print("processor counter: {}\n", optional_number(probe.counter_value()));
    fmt::print("processor by system times: {:.1f}%\n", probe.system_times());
    if (const auto memory = probe.memory_status()) {
        fmt::print("memory: {} of {} bytes available\n", memory->available, memory->total);
    } else {
        fmt::print("memory: {}\n", memory.error().text);
    }
    const monitor::DiskCounters disks = probe.disk_counters();
    std::string listed;
    for (const monitor::DriveCounters& disk : disks)
        listed += fmt::format("{}{} {} bytes read, {} bytes written", listed.empty() ? "" : "; ", disk.disk,
                              disk.bytes_read, disk.bytes_written);
    fmt::print("disks: {}\n", listed.empty() ? "no drive answered" : listed);
    if (const auto network = probe.network_counters()) {
        for (const monitor::NetCounters& n : *network) {
            fmt::print("network {}: {} bytes in, {} bytes out\n", n.name, n.in_octets, n.out_octets);
        }
    } else {
        fmt::print("network: none\n");
    }
    const monitor::GpuCounterLists engines = probe.gpu_engines();
    fmt::print("graphics counters: engines {}, dedicated {}, shared {}\n", list_size(engines.engines),
               list_size(engines.dedicated), list_size(engines.shared));
    monitor::kmt::GpuAdapters& adapters = probe.gpu_adapters();
    for (std::size_t i = 0; i < adapters.adapters().size(); ++i) {
        const monitor::kmt::GpuAdapter& a = adapters.adapters()[i];
        fmt::print(
            "graphics adapter {}: luid {:#x}:{:#x}, {:.0f} bytes dedicated, {:.0f} shared, temperature {}\n",
            i18n::render(a.name, i18n::Lang::En), a.luid_high, a.luid_low, a.dedicated_bytes, a.shared_bytes,
            optional_number(adapters.temperature(i)));
    }
    if (const auto processes = probe.process_list()) {
        fmt::print("processes: {}\n", processes->size());
    } else {
        fmt::print("processes: {}\n", processes.error().text);
    }
    fmt::print("logical processors: {}\n", probe.processor_count());
    fmt::print("nvidia-smi.exe: {}\n", probe.nvidia_tool_present() ? "present" : "absent");
}

std::string_view seek_text(health::diskhealth::SeekPenalty penalty) {
    switch (penalty) {
    case health::diskhealth::SeekPenalty::Yes:
        return "yes";
    case health::diskhealth::SeekPenalty::No:
        return "no";
    case health::diskhealth::SeekPenalty::Unknown:
        break;
    }
    return "unknown";
}

void print_disk(health::diskhealth::DeviceService& devices, system::proc::ProcessRunner& runner,
                std::uint32_t disk) {
    fmt::print("disk {}:", disk);
    if (const auto descriptor = health::diskhealth::query_device_descriptor(devices, disk)) {
        fmt::print(" product \"{}\", bus type {},", descriptor->product, descriptor->bus_type);
    } else {
        fmt::print(" descriptor: {},", descriptor.error().text);
    }
    fmt::print(" removable {}, seek penalty {},",
               health::diskhealth::is_removable(devices, disk) ? "yes" : "no",
               seek_text(health::diskhealth::seek_penalty(devices, disk)));
    const auto log = health::diskhealth::nvme_health_log(devices, disk);
    fmt::print(" health log {},", log ? "read" : log.error().text);
    const health::diskhealth::PowershellHealth health = health::diskhealth::powershell_health(runner, disk);
    fmt::print(" health status {}, media {}\n", health.health_status.value_or("none"),
               health.media_type.value_or("none"));
}

} // namespace

int probe_command(const Args& args) {
    if (args.size() != 2) return usage();
    const auto probe = monitor::make_sample_probe(true);
    print_reading(*probe);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    fmt::print("-- one second later\n");
    print_reading(*probe);
    return kOk;
}

int drives_command(const Args& args) {
    if (args.size() != 2) return usage();
    const auto devices = health::diskhealth::make_platform_devices();
    const auto runner = system::proc::make_platform_runner();
    for (const auto& [letter, disk] : health::diskhealth::fixed_drive_disks(*devices)) {
        fmt::print("drive {}: on disk {}\n", letter, disk);
    }
    const auto system_disk = health::diskhealth::system_disk_number(*devices, base::paths::windows_dir());
    fmt::print("Windows is on disk {}\n",
               system_disk ? std::to_string(*system_disk) : system_disk.error().text);
    for (std::uint32_t disk : health::diskhealth::physical_disks(*devices))
        print_disk(*devices, *runner, disk);
    return kOk;
}

} // namespace kes::driver
