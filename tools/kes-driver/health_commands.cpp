// health disks: every physical disk's check, sorted as the drive list shows them.
// sysinfo: the Windows version text and the processor and graphics names.

#include <string>

#include <fmt/format.h>

#include "commands.h"
#include "diskhealth.h"
#include "i18n/msg.h"
#include "reg/registry.h"
#include "sysinfo.h"
#include "system/paths.h"

namespace kes::driver {

namespace {

// Args after the command words: nothing, or "--lang en|pt-BR".
std::optional<i18n::Lang> lang_option(const Args& args, std::size_t first) {
    if (args.size() == first) return i18n::Lang::En;
    if (args.size() != first + 2 || args[first] != "--lang") return std::nullopt;
    if (args[first + 1] == "en") return i18n::Lang::En;
    if (args[first + 1] == "pt-BR") return i18n::Lang::PtBr;
    return std::nullopt;
}

struct VerdictTexts {
    const char* name;
    const char* sentence;
};

VerdictTexts verdict_texts(diskhealth::DriveVerdict verdict) {
    switch (verdict) {
    case diskhealth::DriveVerdict::Good:
        return {"Good", "Your drive reports no problems."};
    case diskhealth::DriveVerdict::NeedsAttention:
        return {"Needs attention", "Worth keeping a backup."};
    case diskhealth::DriveVerdict::AtRisk:
        return {"At risk", "Back up your files soon — Windows reports this drive may fail."};
    case diskhealth::DriveVerdict::Unknown:
        break;
    }
    return {"Not available", "Windows doesn't report this drive's health."};
}

std::string media_text(diskhealth::MediaKind media, i18n::Lang lang) {
    if (media == diskhealth::MediaKind::Ssd) return "SSD";
    if (media == diskhealth::MediaKind::Hdd) return i18n::render(i18n::Msg::text("Hard disk"), lang);
    return "";
}

std::string u128_text(diskhealth::u128 value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

template <class T> std::string reading(const std::optional<T>& value) {
    if (!value) return "absent";
    if constexpr (std::is_same_v<T, diskhealth::u128>) return u128_text(*value);
    else return fmt::format("{}", *value);
}

void print_entry(const diskhealth::DriveEntry& entry, i18n::Lang lang) {
    const diskhealth::DiskHealth& h = entry.health;
    const VerdictTexts texts = verdict_texts(h.verdict);
    std::string letters;
    for (char letter : entry.letters) letters += fmt::format("{}{}:", letters.empty() ? "" : " ", letter);
    const std::string name = h.model.empty()
                                 ? i18n::render(i18n::Msg::text("Disk {n}").set_u32("n", entry.disk_number), lang)
                                 : h.model;
    fmt::print("disk {}{}: {} [{}] {}\n", entry.disk_number, entry.is_system ? " (Windows)" : "", name, letters,
               media_text(h.media, lang));
    fmt::print("  {} — {}\n", i18n::render(i18n::Msg::text(texts.name), lang),
               i18n::render(i18n::Msg::text(texts.sentence), lang));
    fmt::print("  health log {}, status {}, life {}%, spare {}/{}, temperature {} C, warning {:#04x}\n",
               h.has_health_log ? "read" : "not read", h.health_status.value_or("absent"), reading(h.life_percent),
               reading(h.available_spare), reading(h.spare_threshold), reading(h.temperature_c), h.critical_warning);
    fmt::print("  power-on hours {}, bytes written {}, unsafe shutdowns {}, media errors {}\n",
               reading(h.power_on_hours), reading(h.bytes_written), reading(h.unsafe_shutdowns),
               reading(h.media_errors));
}

int disks_command(i18n::Lang lang) {
    const auto devices = diskhealth::make_platform_devices();
    const auto runner = system::proc::make_platform_runner();
    const auto system_disk = diskhealth::system_disk_number(*devices, system::paths::windows_dir());
    const auto fixed = diskhealth::fixed_drive_disks(*devices);
    std::vector<diskhealth::DriveEntry> drives;
    for (std::uint32_t disk : diskhealth::physical_disks(*devices)) {
        diskhealth::DriveEntry entry;
        entry.disk_number = disk;
        entry.is_system = system_disk && *system_disk == disk;
        for (const auto& [letter, on_disk] : fixed) {
            if (on_disk == disk) entry.letters.push_back(letter);
        }
        const auto descriptor = diskhealth::query_device_descriptor(*devices, disk);
        entry.health = diskhealth::check_disk(*runner, *devices, disk,
                                              descriptor ? std::optional(*descriptor) : std::nullopt);
        drives.push_back(std::move(entry));
    }
    diskhealth::sort_drives(drives);
    if (drives.empty()) fmt::print("no physical disk found\n");
    for (const auto& entry : drives) print_entry(entry, lang);
    return kOk;
}

} // namespace

// health disks [--lang en|pt-BR]
int health_command(const Args& args) {
    const auto lang = args.size() >= 3 && args[2] == "disks" ? lang_option(args, 3) : std::nullopt;
    if (!lang) return usage();
    return disks_command(*lang);
}

// sysinfo [--lang en|pt-BR]
int sysinfo_command(const Args& args) {
    const auto lang = lang_option(args, 2);
    if (!lang) return usage();
    const auto registry = reg::make_platform_registry();
    fmt::print("Windows: {}\n", sysinfo::windows_version(*registry));
    fmt::print("processor: {}\n", i18n::render(sysinfo::cpu_name(*registry), *lang));
    fmt::print("graphics: {}\n", i18n::render(sysinfo::gpu_name(*registry), *lang));
    return kOk;
}

} // namespace kes::driver
