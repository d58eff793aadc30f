#pragma once
// The Apps and updates page's bridge: its state on the UI thread, the answers to the page's
// callbacks, the page refresh, the jobs it starts (the check for updates, one install or update at a
// time, the two icon jobs) and their continuations.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "appicons/http_fetch.h"
#include "appicons/rgba_icon.h"
#include "bridge/apps/rows.h"
#include "bridge/apps/state.h"
#include "jobs/catalogue.h"
#include "jobs/tasks.h"
#include "shell/shell.h"

namespace kes::ui::bridge::apps {

using IconJobOutcome = jobs::JobOutcome<std::map<std::string, appicons::RgbaIcon>>;

struct AppsPageState {
    std::shared_ptr<shell::Shell> shell;
    kes::bridge::apps::RunnerFactory runner_factory;
    std::shared_ptr<appicons::HttpFetch> icon_client; // none: the platform's HTTPS client
    AppsCell cell;
    IconMap maker_icons;     // popular apps, downloaded from their makers
    IconMap installed_icons; // update rows, from the installed programs
    bool maker_icons_requested = false;
    std::chrono::milliseconds long_scan = std::chrono::minutes(1); // what the check's status promises
};

// Makes the page's state with the popular apps "Checking…", answers AppsBridge's callbacks,
// registers the language and page-shown hooks and fills the page once.
void install(const std::shared_ptr<shell::Shell>& shell, kes::bridge::apps::RunnerFactory runner_factory,
             std::shared_ptr<appicons::HttpFetch> icon_client = nullptr);
// The state install made; none before.
std::shared_ptr<AppsPageState> current();

void refresh_page(AppsPageState& state);

void on_check_updates();
void on_install_row(int index);
void on_update_row(int index);
void on_update_all();
void on_show_all_updates();
void on_search_changed(const QString& text);
void on_open_store_page();
// Whether the clipboard took the details.
bool on_copy_details();
void on_language_changed();
// The page-shown hook: the first showing starts the first check; the makers' icons are fetched until
// every one with an address has arrived.
void start_maker_icons();

void spawn_scan(AppsPageState& state);
void queue_row_action(AppList list, int index);
void run_queue(AppsPageState& state);

void on_scan_result(jobs::JobOutcome<jobs::AppsScan> outcome);
// The check of that generation has run for the minute its status spoke of.
void on_long_scan(std::uint64_t generation);
void on_row_job_finished(jobs::JobOutcome<kes::bridge::apps::InstallOutcome> outcome, RowRef row);
void on_maker_icons(IconJobOutcome outcome);
void on_installed_icons(IconJobOutcome outcome, std::uint64_t generation);

// The check's job outcome as the page reads it.
ScanOutcome scan_outcome(const jobs::JobOutcome<jobs::AppsScan>& outcome);

} // namespace kes::ui::bridge::apps
