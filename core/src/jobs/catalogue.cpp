#include "jobs/catalogue.h"

#include "winget/commands.h"

namespace kes::jobs {

namespace {

constexpr std::uint32_t kVersionLimitSeconds = 30;
constexpr std::uint32_t kStopJunkScanSeconds = 5;
constexpr std::uint32_t kStartupIconPixels = 32;

template <class Work, class T>
void spawn(const jobs::Tasks& tasks, const JobDef& job, std::optional<jobs::ProgressSink> progress, Work work,
           Continuation<T> continuation) {
    tasks.spawn(std::string(job.name), job.kind, std::move(progress), std::move(work),
                std::move(continuation));
}

} // namespace

std::optional<std::string> winget_version(std::string_view output) {
    return winget::find_version(output);
}

AppsScan scan_apps(const bridge::apps::RunnerFactory& make_runner) {
    AppsScan scan;
    const std::shared_ptr<bridge::apps::WingetRunner> runner = make_runner();
    const auto output = runner->run_winget({"--version"}, kVersionLimitSeconds);
    if (!output.ok()) {
        if (output.error().timed_out) scan.check_error = winget::took_too_long().text;
        return scan;
    }
    scan.version = winget_version(*output);
    if (!scan.version) return scan;
    scan.installed = runner->list_upgrades_run("list");
    // A package manager that ran past its limit once would only do so again: the scan ends there, the
    // updates with the same failure.
    if (!*scan.installed && scan.installed->error().timed_out) {
        scan.updates = fail(scan.installed->error());
        return scan;
    }
    scan.updates = runner->list_upgrades();
    return scan;
}

void start_apps_scan(const jobs::Tasks& tasks, bridge::apps::RunnerFactory make_runner,
                     Continuation<AppsScan> continuation) {
    spawn(
        tasks, kAppsScan, std::nullopt, [make_runner](JobContext&) { return scan_apps(make_runner); },
        std::move(continuation));
}

void start_installed_icons(const jobs::Tasks& tasks, std::shared_ptr<reg::Registry> registry,
                           std::vector<appicons::AppRow> rows, std::uint32_t size,
                           Continuation<std::map<std::string, appicons::RgbaIcon>> continuation) {
    spawn(
        tasks, kAppsInstalledIcons, std::nullopt,
        [registry, rows = std::move(rows), size](JobContext&) {
            return appicons::scan_installed(*registry, rows, size);
        },
        std::move(continuation));
}

void start_row_job(const jobs::Tasks& tasks, bridge::apps::RunnerFactory make_runner, RowJob row,
                   Continuation<bridge::apps::InstallOutcome> continuation) {
    const JobDef& job = row.install ? kAppsInstall : kAppsUpdate;
    spawn(
        tasks, job, std::nullopt,
        [make_runner, row](JobContext&) {
            const std::shared_ptr<bridge::apps::WingetRunner> runner = make_runner();
            return row.install ? runner->install(row.id) : runner->upgrade(row.id, row.source);
        },
        std::move(continuation));
}

void start_startup_list(const jobs::Tasks& tasks, std::shared_ptr<bridge::startup::StartupProvider> provider,
                        Continuation<std::vector<bridge::startup::StartupListItem>> continuation) {
    spawn(
        tasks, kStartupList, std::nullopt, [provider](JobContext&) { return provider->list_entries(); },
        std::move(continuation));
}

void start_startup_set_enabled(const jobs::Tasks& tasks,
                               std::shared_ptr<bridge::startup::StartupProvider> provider,
                               startup::StartupEntry entry, bool enabled,
                               Continuation<bridge::startup::SwitchDone> continuation) {
    spawn(
        tasks, kStartupSetEnabled, std::nullopt,
        [provider, entry = std::move(entry), enabled](JobContext&) mutable {
            const startup::StartupSwitchOutcome outcome = provider->set_entry_enabled(entry, enabled);
            return bridge::startup::SwitchDone{outcome, entry};
        },
        std::move(continuation));
}

void start_recycle_bin_info(const jobs::Tasks& tasks, std::shared_ptr<bridge::fixit::FixitProvider> provider,
                            Continuation<std::optional<bridge::fixit::RecycleBinInfo>> continuation) {
    spawn(
        tasks, kFixitRecycleBinInfo, std::nullopt,
        [provider](JobContext&) { return provider->recycle_bin_info(); }, std::move(continuation));
}

void start_fixit_tool(const jobs::Tasks& tasks, std::shared_ptr<repair::RepairActions> actions,
                      std::string id, std::shared_ptr<const repair::Progress::Handler> on_step,
                      Continuation<repair::RepairOutcome> continuation) {
    repair::Progress progress(tasks.poster(), std::move(on_step));
    spawn(
        tasks, kFixitTool, std::nullopt,
        [actions, id = std::move(id), progress](JobContext&) {
            return repair::run_tool(id, *actions, progress);
        },
        std::move(continuation));
}

void start_memory_health_check(const jobs::Tasks& tasks,
                               std::shared_ptr<bridge::fixit::FixitProvider> provider,
                               Continuation<health::memhealth::MemoryHealth> continuation) {
    spawn(
        tasks, kFixitMemoryHealth, std::nullopt,
        [provider](JobContext&) { return provider->memory_health(); }, std::move(continuation));
}

void start_read_states(const jobs::Tasks& tasks, std::shared_ptr<bridge::advanced::AdvancedProvider> provider,
                       std::vector<tweaks::TweakState> tweaks,
                       Continuation<bridge::advanced::StatesRead> continuation) {
    spawn(
        tasks, kAdvancedReadStates, std::nullopt,
        [provider, tweaks = std::move(tweaks)](JobContext&) { return provider->read_states(tweaks); },
        std::move(continuation));
}

void start_toggle(const jobs::Tasks& tasks, std::shared_ptr<bridge::advanced::AdvancedProvider> provider,
                  tweaks::TweakState tweak, bool on,
                  Continuation<bridge::advanced::ToggleResult> continuation) {
    spawn(
        tasks, kAdvancedToggle, std::nullopt,
        [provider, tweak = std::move(tweak), on](JobContext&) { return provider->apply_tweak(tweak, on); },
        std::move(continuation));
}

PathIcons startup_icons(const std::vector<std::string>& paths, const IconExtractor& extract) {
    PathIcons icons;
    for (const std::string& path : paths)
        icons.emplace_back(path, extract(path, 0, kStartupIconPixels));
    return icons;
}

void start_startup_icons(const jobs::Tasks& tasks, std::vector<std::string> paths, IconExtractor extract,
                         Continuation<PathIcons> continuation) {
    spawn(
        tasks, kHomeStartupIcons, std::nullopt,
        [paths = std::move(paths), extract = std::move(extract)](JobContext&) {
            return startup_icons(paths, extract);
        },
        std::move(continuation));
}

void start_stop_junk_scan(const jobs::Tasks& tasks, std::shared_ptr<jobs::HomeTasks> home,
                          Continuation<bool> continuation) {
    spawn(
        tasks, kStopJunkScan, std::nullopt,
        [home](JobContext&) { return home->stop_junk_scan(kStopJunkScanSeconds); }, std::move(continuation));
}

void start_optimization(const jobs::Tasks& tasks, std::shared_ptr<bridge::home::OptimizeProvider> provider,
                        bool restore_point, jobs::ProgressSink progress,
                        Continuation<optimize::OptimizeResult> continuation) {
    spawn(
        tasks, kRunOptimization, std::move(progress),
        [provider, restore_point](JobContext& context) {
            return provider->run_optimization(restore_point,
                                              [&context](unsigned step, const i18n::Msg& text) {
                                                  jobs::report_step_optimize(context, step, text);
                                              });
        },
        std::move(continuation));
}

void start_undo_all(const jobs::Tasks& tasks, std::shared_ptr<bridge::home::OptimizeProvider> provider,
                    jobs::ProgressSink progress, Continuation<undo::UndoSummary> continuation) {
    spawn(
        tasks, kUndoAll, std::move(progress),
        [provider](JobContext& context) {
            return provider->undo_all([&context](std::uint32_t step, const i18n::Msg& text) {
                jobs::report_step_optimize(context, step, text);
            });
        },
        std::move(continuation));
}

void start_undo_count(const jobs::Tasks& tasks, std::shared_ptr<bridge::home::OptimizeProvider> provider,
                      Continuation<std::size_t> continuation) {
    spawn(
        tasks, kUndoCount, std::nullopt, [provider](JobContext&) { return provider->undoable_count(); },
        std::move(continuation));
}

} // namespace kes::jobs
