// health disks: every physical disk's check, sorted as the drive list shows them.
// health memory: the memory modules, the last memory test, the memory errors and the verdict.
// sysinfo: the Windows version text and the processor and graphics names.

#include <string>

#include <fmt/format.h>

#include "base/paths.h"
#include "commands.h"
#include "health/diskhealth.h"
#include "health/memhealth.h"
#include "health/sysinfo.h"
#include "i18n/msg.h"
#include "i18n/numbers.h"
#include "monitor/sampler.h"
#include "reg/registry.h"

namespace kes::driver {

namespace {

// Args after the command words: nothing, or "--lang en|pt-BR".
std::optional<i18n::Lang> lang_option(const Args& args, std::size_t first) {
    // `first` is the index just past the command words, and a bare command defaults to English.
    // With `first` 2, `sysinfo --lang pt-BR` has four args: 4 == 2 + 2, the flag is at 2 and its
    // value at 3. Any other count, flag or language name gives nullopt, which the callers turn
    // into the usage text.
    if (args.size() == first) return i18n::Lang::En;
    if (args.size() != first + 2 || args[first] != "--lang") return std::nullopt;
    if (args[first + 1] == "en") return i18n::Lang::En;
    if (args[first + 1] == "pt-BR") return i18n::Lang::PtBr;
    return std::nullopt;
}

// Both members point at string literals, so nothing here owns memory. The English text doubles as
// the message key that print_entry renders into the chosen language.
struct VerdictTexts {
    const char* name;
    const char* sentence;
};

// There is no default case: Unknown breaks out to the final return, which also catches a value
// outside the enumerators, so a result is returned on every path.
VerdictTexts verdict_texts(health::diskhealth::DriveVerdict verdict) {
    switch (verdict) {
    case health::diskhealth::DriveVerdict::Good:
        return {"Good", "Your drive reports no problems."};
    case health::diskhealth::DriveVerdict::NeedsAttention:
        return {"Needs attention", "Worth keeping a backup."};
    case health::diskhealth::DriveVerdict::AtRisk:
        return {"At risk", "Back up your files soon — Windows reports this drive may fail."};
    case health::diskhealth::DriveVerdict::Unknown:
        break;
    }
    return {"Not available", "Windows doesn't report this drive's health."};
}

// "SSD" is the same in both languages and skips the message lookup. A media kind other than these
// two gives an empty string, so the disk line then simply ends after the drive letters.
std::string media_text(health::diskhealth::MediaKind media, i18n::Lang lang) {
    if (media == health::diskhealth::MediaKind::Ssd) return "SSD";
    if (media == health::diskhealth::MediaKind::Hdd) return i18n::render(i18n::Msg::text("Hard disk"), lang);
    return "";
}

// Digits come off the low end and are inserted at the front: 305 builds "5", "05", "305". The
// do-while runs once even for 0, which therefore prints as "0" and not as an empty string.
std::string u128_text(health::diskhealth::u128 value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

// Keeps a missing reading apart from a real zero: an empty optional prints "absent", a held 0
// prints "0". The choice between u128_text and fmt is made at compile time, so the fmt call is
// never instantiated for u128.
template <class T> std::string reading(const std::optional<T>& value) {
    if (!value) return "absent";
    if constexpr (std::is_same_v<T, health::diskhealth::u128>)
        return u128_text(*value);
    else
        return fmt::format("{}", *value);
}

// Prints four lines for one disk. The name, media and verdict texts follow `lang`; the two lines
// of readings keep their English labels whatever the language.
void print_entry(const health::diskhealth::DriveEntry& entry, i18n::Lang lang) {
    const health::diskhealth::DiskHealth& h = entry.health;
    const VerdictTexts texts = verdict_texts(h.verdict);
    const std::string letters = monitor::sampler::join_drive_letters(entry.letters);
    const std::string name = i18n::render(monitor::sampler::disk_display_name(entry), lang);
    fmt::print("disk {}{}: {} [{}] {}\n", entry.disk_number, entry.is_system ? " (Windows)" : "", name,
               letters, media_text(h.media, lang));
    fmt::print("  {} — {}\n", i18n::render(i18n::Msg::text(texts.name), lang),
               i18n::render(i18n::Msg::text(texts.sentence), lang));
    // The warning value is not an optional, so it is printed even when the health log was not
    // read; check the first field before relying on it. The width of 4 in its format includes the
    // "0x", so 4 prints as 0x04.
    fmt::print("  health log {}, status {}, life {}%, spare {}/{}, temperature {} C, warning {:#04x}\n",
               h.has_health_log ? "read" : "not read", h.health_status.value_or("absent"),
               reading(h.life_percent), reading(h.available_spare), reading(h.spare_threshold),
               reading(h.temperature_c), h.critical_warning);
    fmt::print("  power-on hours {}, bytes written {}, unsafe shutdowns {}, media errors {}\n",
               reading(h.power_on_hours), reading(h.bytes_written), reading(h.unsafe_shutdowns),
               reading(h.media_errors));
}

// The system disk and the letter-to-disk pairs are looked up once, before the loop, and then
// matched against each disk number. Entries are collected first and printed last because the sort
// needs the whole list.
int disks_command(i18n::Lang lang) {
    const auto devices = health::diskhealth::make_platform_devices();
    const auto runner = system::proc::make_platform_runner();
    const auto system_disk = health::diskhealth::system_disk_number(*devices, base::paths::windows_dir());
    const auto fixed = health::diskhealth::fixed_drive_disks(*devices);
    std::vector<health::diskhealth::DriveEntry> drives;
    for (std::uint32_t disk : health::diskhealth::physical_disks(*devices)) {
        health::diskhealth::DriveEntry entry;
        entry.disk_number = disk;
        // When the system disk can't be determined the optional is empty, and no disk gets the
        // "(Windows)" mark.
        entry.is_system = system_disk && *system_disk == disk;
        // One disk can carry several letters, kept in the order of `fixed`. A disk without a match
        // keeps an empty list and is still shown.
        for (const auto& [letter, on_disk] : fixed) {
            if (on_disk == disk) entry.letters.push_back(letter);
        }
        // A failed descriptor query doesn't drop the disk: check_disk still runs, with nullopt in
        // place of the descriptor.
        const auto descriptor = health::diskhealth::query_device_descriptor(*devices, disk);
        entry.health = health::diskhealth::check_disk(*runner, *devices, disk,
                                                      descriptor ? std::optional(*descriptor) : std::nullopt);
        drives.push_back(std::move(entry));
    }
    health::diskhealth::sort_drives(drives);
    // Finding no disk is reported but is not a failure; the command still returns kOk.
    if (drives.empty()) fmt::print("no physical disk found\n");
    for (const auto& entry : drives)
        print_entry(entry, lang);
    return kOk;
}

std::string speed_text(std::uint32_t speed) {
    return fmt::format("{} MT/s", speed);
}

// Builds the line from the parts that are known, so an empty type or maker leaves no stray
// separator. The size is added unconditionally, so the list is never empty.
std::string module_line(const health::memhealth::MemoryModule& module, i18n::Lang lang) {
    std::vector<std::string> parts;
    if (!module.memory_type.empty()) parts.push_back(module.memory_type);
    if (!module.manufacturer.empty()) parts.push_back(module.manufacturer);
    parts.push_back(health::memhealth::format_gb(module.size_mb, lang));
    // The configured speed wins and the rated one is the fallback. The rated speed is added in
    // brackets only if both are known and differ: configured 2666 and rated 3200 give "2666 MT/s
    // (rated 3200 MT/s)", while 3200 and 3200 give just "3200 MT/s".
    const auto shown = module.configured_speed ? module.configured_speed : module.speed;
    if (shown) {
        std::string speed = speed_text(*shown);
        if (module.speed && module.configured_speed && *module.speed != *module.configured_speed) {
            speed +=
                " " +
                i18n::render(
                    i18n::Msg::text("(rated {speed})").set_string("speed", speed_text(*module.speed)), lang);
        }
        parts.push_back(speed);
    }
    return fmt::format("{}", fmt::join(parts, " · "));
}

std::string last_test_text(const health::memhealth::MemoryHealth& health, i18n::Lang lang) {
    // Checked first so that last_test_time is read only when a test is on record. After this, any
    // value other than kTestNoErrors is worded as errors found.
    if (health.last_test == health::memhealth::kTestNone) return i18n::render(i18n::Msg::text("Never"), lang);
    const std::string key =
        health.last_test == health::memhealth::kTestNoErrors ? "{date} · no errors" : "{date} · errors found";
    return i18n::render(
        i18n::Msg::text(key).set_string("date", i18n::format_date(health.last_test_time, lang)), lang);
}

// Zero counts are left out and uncorrected errors come first: 0 uncorrected and 3 corrected give
// only "3 corrected". The early return for two zeros means the list built below has at least one
// item.
std::string errors_text(const health::memhealth::MemoryHealth& health, i18n::Lang lang) {
    if (health.corrected == 0 && health.uncorrected == 0) return i18n::render(i18n::Msg::text("None"), lang);
    std::vector<i18n::Msg> counts;
    if (health.uncorrected > 0)
        counts.push_back(i18n::Msg::text("{n} not corrected").set_u32("n", health.uncorrected));
    if (health.corrected > 0)
        counts.push_back(i18n::Msg::text("{n} corrected").set_u32("n", health.corrected));
    return i18n::render(i18n::Msg::list(std::move(counts)), lang);
}

int memory_command(i18n::Lang lang) {
    const auto runner = system::proc::make_platform_runner();
    // An unreadable table doesn't end the command. The result is handed to report() as it is,
    // error included, and the error text is printed below along with whatever the report still
    // holds.
    const auto smbios = health::memhealth::read_smbios();
    const health::memhealth::MemoryHealth health = health::memhealth::report(*runner, smbios);
    const auto label = [&](const char* key) { return i18n::render(i18n::Msg::text(key), lang); };
    // The sum is kept in 64 bits, and format_gb then words the total the same way as each module's
    // size.
    std::uint64_t total_mb = 0;
    for (const auto& module : health.modules)
        total_mb += module.size_mb;
    fmt::print("{}\n", label("Memory health"));
    if (!smbios) fmt::print("SMBIOS table not readable: {}\n", smbios.error());
    fmt::print("{}: {} · {}\n", label("Modules"), health.modules.size(),
               health::memhealth::format_gb(total_mb, lang));
    for (const auto& module : health.modules)
        fmt::print("  {}\n", module_line(module, lang));
    fmt::print("{}: {}\n", label("Last full test"), last_test_text(health, lang));
    fmt::print("{}: {}\n", label("Errors, last 30 days"), errors_text(health, lang));
    // The raw values behind the translated lines, printed untranslated so that output in either
    // language can be compared.
    fmt::print("verdict {}, last test {}, corrected {}, not corrected {}\n", health.verdict, health.last_test,
               health.corrected, health.uncorrected);
    // The unreadable-log verdict gets its own sentence here; verdict_text is called only for the
    // other verdicts.
    const std::string sentence =
        health.verdict == health::memhealth::kVerdictLogUnreadable
            ? label("Windows' event log couldn't be read.")
            : i18n::render(health::memhealth::verdict_text(health.last_test, health.verdict), lang);
    fmt::print("{}\n", sentence);
    return kOk;
}

} // namespace

// health disks|memory [--lang en|pt-BR]
int health_command(const Args& args) {
    // The size test must come before args[2] is read. An unknown subcommand leaves `lang` empty,
    // so it shares the usage exit with a bad --lang option, and by the final return args[2] can
    // only be "disks" or "memory".
    const bool known = args.size() >= 3 && (args[2] == "disks" || args[2] == "memory");
    const auto lang = known ? lang_option(args, 3) : std::nullopt;
    if (!lang) return usage();
    return args[2] == "disks" ? disks_command(*lang) : memory_command(*lang);
}

// sysinfo [--lang en|pt-BR]
int sysinfo_command(const Args& args) {
    // Options start at index 2 here, not 3, because sysinfo has no subcommand.
    const auto lang = lang_option(args, 2);
    if (!lang) return usage();
    const auto registry = reg::make_platform_registry();
    fmt::print("Windows: {}\n", health::sysinfo::windows_version(*registry));
    fmt::print("processor: {}\n", i18n::render(health::sysinfo::cpu_name(*registry), *lang));
    fmt::print("graphics: {}\n", i18n::render(health::sysinfo::gpu_name(*registry), *lang));
    return kOk;
}

} // namespace kes::driver
