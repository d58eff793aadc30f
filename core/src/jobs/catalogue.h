#pragma once
// The job catalogue: every background job by its exact name and the kind the task registry records
// it under, and a starter per job that captures its arguments, runs its work through the page's
// provider and hands the outcome to the page's continuation on the UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appicons/installed.h"
#include "appicons/rgba_icon.h"
#include "bridge/advanced/advanced_provider.h"
#include "bridge/apps/apps_runner.h"
#include "bridge/fixit/fixit_provider.h"
#include "bridge/home/home_providers.h"
#include "bridge/startup/startup_provider.h"
#include "jobs/home_tasks.h"
#include "jobs/tasks.h"
#include "repair/repair.h"

namespace kes::jobs {

struct JobDef {
    std::string_view name;
    jobs::JobKind kind;
};

inline constexpr JobDef kAppsScan{"apps_scan", JobKind::Plain};
inline constexpr JobDef kAppsInstalledIcons{"apps_installed_icons", JobKind::Plain};
inline constexpr JobDef kAppsMakerIcons{"apps_maker_icons", JobKind::Plain};
inline constexpr JobDef kAppsInstall{"apps_install", JobKind::Change};
inline constexpr JobDef kAppsUpdate{"apps_update", JobKind::Change};
inline constexpr JobDef kStartupList{"startup_list", JobKind::Plain};
inline constexpr JobDef kStartupSetEnabled{"startup_set_enabled", JobKind::Change};
inline constexpr JobDef kFixitRecycleBinInfo{"fixit_recycle_bin_info", JobKind::Plain};
inline constexpr JobDef kFixitMemoryHealth{"fixit_memory_health", JobKind::Check};
inline constexpr JobDef kFixitTool{"fixit_tool", JobKind::Change};
inline constexpr JobDef kAdvancedReadStates{"advanced_read_states", JobKind::Plain};
inline constexpr JobDef kAdvancedToggle{"advanced_toggle", JobKind::Change};
inline constexpr JobDef kHomeStartupIcons{"home.startup_icons", JobKind::Check};
inline constexpr JobDef kStopJunkScan{"home_data.stop_junk_scan", JobKind::Change};
inline constexpr JobDef kRunOptimization{"optimizer.run_optimization", JobKind::Change};
inline constexpr JobDef kUndoAll{"optimizer.undo_all", JobKind::Change};
inline constexpr JobDef kUndoCount{"optimizer.undo_count", JobKind::Check};
inline constexpr JobDef kAutoFreeMemory{"auto_free_memory", JobKind::Change};
inline constexpr JobDef kStartWithWindows{"auto_free_memory.start_with_windows", JobKind::Change};

// Every job of the system, the five Home readings last (the coordinator starts those itself).
inline constexpr std::array<JobDef, 24> kCatalogue = {
    kAppsScan,
    kAppsInstalledIcons,
    kAppsMakerIcons,
    kAppsInstall,
    kAppsUpdate,
    kStartupList,
    kStartupSetEnabled,
    kFixitRecycleBinInfo,
    kFixitMemoryHealth,
    kFixitTool,
    kAdvancedReadStates,
    kAdvancedToggle,
    kHomeStartupIcons,
    kStopJunkScan,
    kRunOptimization,
    kUndoAll,
    kUndoCount,
    kAutoFreeMemory,
    kStartWithWindows,
    JobDef{"home_data.speed", JobKind::Check},
    JobDef{"home_data.startup", JobKind::Check},
    JobDef{"home_data.junk", JobKind::Check},
    JobDef{"home_data.disk", JobKind::Check},
    JobDef{"home_data.mem", JobKind::Check},
};

template <class T> using Continuation = std::function<void(jobs::JobOutcome<T>)>;

// The package manager's version and, when it is there, both listings (each its rows or its error).
// A version check that ran past its limit found nothing missing: it says why nothing could be checked.
struct AppsScan {
    std::optional<std::string> version;
    std::optional<bridge::apps::Listing> installed;
    std::optional<bridge::apps::Listing> updates;
    std::optional<i18n::Msg> check_error = std::nullopt;
};

// The work of "apps_scan".
AppsScan scan_apps(const bridge::apps::RunnerFactory& make_runner);
// The first version-like text ("v1.9.25200", "1.2") of the output.
std::optional<std::string> winget_version(std::string_view output);

struct RowJob {
    std::string id;
    std::string source;
    bool install = true;
};

void start_apps_scan(const jobs::Tasks& tasks, bridge::apps::RunnerFactory make_runner,
                     Continuation<AppsScan> continuation);
// "apps_installed_icons": the installed programs' icons for the update list's rows, by package id.
void start_installed_icons(const jobs::Tasks& tasks, std::shared_ptr<reg::Registry> registry,
                           std::vector<appicons::AppRow> rows, std::uint32_t size,
                           Continuation<std::map<std::string, appicons::RgbaIcon>> continuation);
// "apps_install" for an install, "apps_update" otherwise.
void start_row_job(const jobs::Tasks& tasks, bridge::apps::RunnerFactory make_runner, RowJob row,
                   Continuation<bridge::apps::InstallOutcome> continuation);

void start_startup_list(const jobs::Tasks& tasks, std::shared_ptr<bridge::startup::StartupProvider> provider,
                        Continuation<std::vector<bridge::startup::StartupListItem>> continuation);
// Switches the job's own copy of the entry.
void start_startup_set_enabled(const jobs::Tasks& tasks,
                               std::shared_ptr<bridge::startup::StartupProvider> provider,
                               startup::StartupEntry entry, bool enabled,
                               Continuation<bridge::startup::SwitchDone> continuation);

void start_recycle_bin_info(const jobs::Tasks& tasks, std::shared_ptr<bridge::fixit::FixitProvider> provider,
                            Continuation<std::optional<bridge::fixit::RecycleBinInfo>> continuation);
void start_memory_health_check(const jobs::Tasks& tasks,
                               std::shared_ptr<bridge::fixit::FixitProvider> provider,
                               Continuation<health::memhealth::MemoryHealth> continuation);

// Runs one Fix-it tool; its steps go to on_step on the UI thread.
void start_fixit_tool(const jobs::Tasks& tasks, std::shared_ptr<repair::RepairActions> actions,
                      std::string id, std::shared_ptr<const repair::Progress::Handler> on_step,
                      Continuation<repair::RepairOutcome> continuation);

void start_read_states(const jobs::Tasks& tasks, std::shared_ptr<bridge::advanced::AdvancedProvider> provider,
                       std::vector<tweaks::TweakState> tweaks,
                       Continuation<bridge::advanced::StatesRead> continuation);
void start_toggle(const jobs::Tasks& tasks, std::shared_ptr<bridge::advanced::AdvancedProvider> provider,
                  tweaks::TweakState tweak, bool on,
                  Continuation<bridge::advanced::ToggleResult> continuation);

// Extracts the icon at an index of a program file at a size in pixels (the installed-icons engine).
using IconExtractor = std::function<std::optional<appicons::RgbaIcon>(
    std::string_view path, std::int64_t index, std::uint32_t size)>;
using PathIcons = std::vector<std::pair<std::string, std::optional<appicons::RgbaIcon>>>;

// The 32-pixel icon of every path, in the order given; a path whose icon can't be had keeps its place.
PathIcons startup_icons(const std::vector<std::string>& paths, const IconExtractor& extract);
void start_startup_icons(const jobs::Tasks& tasks, std::vector<std::string> paths, IconExtractor extract,
                         Continuation<PathIcons> continuation);

// Waits up to 5 s for the Home junk scan to stop; the outcome tells whether it has.
void start_stop_junk_scan(const jobs::Tasks& tasks, std::shared_ptr<jobs::HomeTasks> home,
                          Continuation<bool> continuation);
void start_optimization(const jobs::Tasks& tasks, std::shared_ptr<bridge::home::OptimizeProvider> provider,
                        bool restore_point, jobs::ProgressSink progress,
                        Continuation<optimize::OptimizeResult> continuation);
void start_undo_all(const jobs::Tasks& tasks, std::shared_ptr<bridge::home::OptimizeProvider> provider,
                    jobs::ProgressSink progress, Continuation<undo::UndoSummary> continuation);
// Counts the undo log's entries an undo of the optimisation would put back; reading the log waits for
// its lock, which another process may hold.
void start_undo_count(const jobs::Tasks& tasks, std::shared_ptr<bridge::home::OptimizeProvider> provider,
                      Continuation<std::size_t> continuation);

} // namespace kes::jobs
