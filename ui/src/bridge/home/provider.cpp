/*
 * Answers the Home page's requests by calling the engine, undo log, clean-up, startup and disk
 * health code with this machine's context. Counting and undoing an optimisation both go through
 * pending_optimize_entries, so they select entries by the same rule. The choices that need care
 * sit in two free functions, newest_optimization and home_drives, which get their time conversion
 * and disk check as parameters. Failed reads are mostly softened here: an unreadable log counts as
 * empty, and an unreadable disk description is passed on as absent.
 */
#include "bridge/home/provider.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "base/paths.h"
#include "bridge/home/home.h"
#include "cleanup/run.h"
#include "health/memhealth.h"
#include "platform/timezone.h"
#include "startup/startup.h"
#include "tweaks/allowlist.h"
#include "tweaks/apply.h"
#include "tweaks/catalogue.h"
#include "undo/history.h"

namespace kes::ui::bridge::home {

namespace {

// The source value that marks an undo log entry as coming from an optimisation. Both the undo and
// the last-run time match on it, so entries logged under another value drop out of both.
constexpr std::string_view kOptimizeSource = "optimize";

// USB, iSCSI, SD, MMC, virtual, file-backed virtual and Storage Spaces disks.
bool outside_bus(std::uint32_t bus_type) {
    static constexpr std::uint32_t kLeftOut[] = {7, 9, 12, 13, 14, 15, 16};
    return std::find(std::begin(kLeftOut), std::end(kLeftOut), bus_type) != std::end(kLeftOut);
}

// Changes a to z only and leaves every other char as it is, whatever the locale.
char upper_ascii(char letter) {
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// A log that can't be read holds nothing to undo here; the notice it leaves is what the page shows.
std::vector<base::pyjson::JsonObject> pending_optimize_entries(History& history) {
    auto pending = undo::history::pending_entries(history, std::nullopt, kOptimizeSource);
    return pending ? std::move(*pending) : std::vector<base::pyjson::JsonObject>{};
}

} // namespace

Result<optimize::OptimizeResult, std::string>
MachineOptimizeProvider::run_optimization(bool restore_point,
                                          const kes::bridge::home::RunProgress& progress) {
    // The engine's own step lines are kept in English: the results view renders them later.
    const optimize::OptimizeHooks hooks = optimize::machine_hooks(ctx_, i18n::Lang::En);
    return optimize::run(tweaks::machine_catalogue(), hooks, progress, restore_point);
}

// The log is read again at this moment, so the entries undone can differ from what an earlier
// undoable_count() found.
undo::UndoSummary MachineOptimizeProvider::undo_all(const undo::UndoProgress& progress) {
    Ctx ctx = ctx_;
    return undo::undo_entries(ctx, pending_optimize_entries(*ctx.history), tweaks::allowlist::check_op,
                              progress);
}

std::size_t MachineOptimizeProvider::undoable_count() {
    return pending_optimize_entries(*ctx_.history).size();
}

MachineHomeData::MachineHomeData(Ctx ctx, std::shared_ptr<health::diskhealth::DeviceService> devices)
    : ctx_(std::move(ctx)), devices_(std::move(devices)) {}

// Settings that don't apply or can't be read are left out of both numbers, so they don't hold the
// share down. For example, ten settings with two not applicable and one unreadable, four of the
// rest being on, count as 4 of 7.
Result<std::uint64_t, std::string> MachineHomeData::speed_settings() {
    Ctx ctx = ctx_;
    const tweaks::TweakCatalogue& catalogue = tweaks::machine_catalogue();
    const auto items = tweaks::included_tweaks(catalogue, ctx.machine->has_battery());
    common::SpeedCount count;
    for (const tweaks::TweakStatus& status : tweaks::tweak_states(ctx, catalogue.gpu_probe, items)) {
        if (!status.applies || status.unreadable) continue;
        ++count.total;
        if (status.on) ++count.on;
    }
    return common::speed_summary(count);
}

// Reads entries() rather than the pending ones used for undo. When the log can't be read the given
// time stands alone; with no time from either source the result is {false, 0}.
std::pair<bool, double> MachineHomeData::last_run_data(bool found, double time) {
    const auto entries = undo::history::entries(*ctx_.history);
    const auto newest =
        newest_optimization(found ? std::optional(time) : std::nullopt,
                            entries ? *entries : std::vector<base::pyjson::JsonObject>{},
                            [](std::int64_t seconds) { return platform::local_time_of(seconds); });
    return {newest.has_value(), newest.value_or(0)};
}

Result<std::vector<startup::StartupEntry>, std::string> MachineHomeData::startup_programs() {
    return startup::list_entries(*ctx_.registry, startup::sources());
}

Result<std::optional<std::uint64_t>, std::string>
MachineHomeData::junk_probe(const std::atomic<bool>& cancel) {
    // The engine polls the coordinator's own stop flag, so no relay between the two is needed.
    Ctx ctx = ctx_;
    const cleanup::CleanupResult measured = cleanup::run(ctx, cleanup::CleanupMode::measure(&cancel));
    // A measurement without a result is reported as a success holding no size, not as an error, so
    // the caller must check the inner optional.
    if (!measured) return std::optional<std::uint64_t>();
    return std::optional<std::uint64_t>(measured->bytes);
}

Result<std::vector<health::diskhealth::DriveEntry>, std::string> MachineHomeData::drive_health() {
    system::proc::ProcessRunner& runner = *ctx_.runner;
    health::diskhealth::DeviceService& devices = *devices_;
    // The lambda captures local references, which is fine only while home_drives calls the check
    // before it returns and doesn't keep it.
    return home_drives(
        devices, base::paths::windows_dir(),
        [&](std::uint32_t disk, const std::optional<health::diskhealth::DeviceDescriptor>& descriptor) {
            return health::diskhealth::check_disk(runner, devices, disk, descriptor);
        });
}

Result<health::memhealth::MemoryHealth, std::string> MachineHomeData::memory_health() {
    return health::memhealth::report(*ctx_.runner);
}

// Keeps a running maximum, so the entries may come in any order. With a start of 1000 and
// optimisation entries at 900 and 2000 the result is 2000; with a start of 0 and no usable entry
// it is empty.
std::optional<double> newest_optimization(std::optional<double> start,
                                          const std::vector<base::pyjson::JsonObject>& entries,
                                          const health::home_data::LocalTimeOf& local_time_of) {
    std::optional<double> newest = start && *start > 0 ? start : std::nullopt;
    for (const base::pyjson::JsonObject& entry : entries) {
        if (undo::history::entry_source(entry) != kOptimizeSource) continue;
        const base::pyjson::JsonValue* time = entry.find("time");
        const base::pyjson::JsonStr* text = time ? time->as_str() : nullptr;
        // An entry whose time is missing, isn't a string or can't be parsed is skipped, and the
        // rest still count.
        if (!text) continue;
        const auto local = health::home_data::parse_entry_time(text->text());
        if (!local) continue;
        // Entry times are local wall-clock times, so they are converted to seconds before being
        // compared with start.
        const double seconds = health::home_data::local_timestamp(*local, local_time_of);
        if (!newest || seconds > *newest) newest = seconds;
    }
    return newest;
}

std::vector<health::diskhealth::DriveEntry> home_drives(health::diskhealth::DeviceService& devices,
                                                        std::string_view windows_dir,
                                                        const DiskCheck& check) {
    const auto windows_disk = health::diskhealth::system_disk_number(devices, windows_dir);
    const auto lettered = health::diskhealth::fixed_drive_disks(devices);
    // The set drops duplicates, as a disk can be found by its number, by several letters and as
    // the Windows disk.
    std::set<std::uint32_t> candidates;
    for (std::uint32_t disk : health::diskhealth::physical_disks(devices))
        candidates.insert(disk);
    for (const auto& [letter, disk] : lettered)
        candidates.insert(disk);
    if (windows_disk) candidates.insert(*windows_disk);

    std::vector<health::diskhealth::DriveEntry> drives;
    for (std::uint32_t disk : candidates) {
        const auto read = health::diskhealth::query_device_descriptor(devices, disk);
        const auto descriptor = read ? std::optional(*read) : std::nullopt;
        const bool holds_windows = windows_disk && *windows_disk == disk;
        // The Windows disk skips both tests. For the others, an unreadable description rules out
        // only the bus test, and such a disk stays unless it is removable.
        if (!holds_windows && ((descriptor && outside_bus(descriptor->bus_type)) ||
                               health::diskhealth::is_removable(devices, disk)))
            continue;
        // The check runs only for disks that are kept, and gets an empty descriptor when the
        // description couldn't be read.
        health::diskhealth::DriveEntry entry{check(disk, descriptor), {}, disk, holds_windows};
        for (const auto& [letter, on_disk] : lettered)
            if (on_disk == disk) entry.letters.push_back(upper_ascii(letter));
        // Letters are upper-cased first and sorted next, because unique removes only neighbouring
        // equals: d, C and D end as C, D.
        std::sort(entry.letters.begin(), entry.letters.end());
        entry.letters.erase(std::unique(entry.letters.begin(), entry.letters.end()), entry.letters.end());
        drives.push_back(std::move(entry));
    }
    health::diskhealth::sort_drives(drives);
    return drives;
}

} // namespace kes::ui::bridge::home
