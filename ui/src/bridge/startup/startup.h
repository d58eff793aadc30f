#pragma once
// The Startup apps page's bridge: the page's own list of startup programs, turned into StartupBridge's
// rows and texts, and the answers to its search and its on/off switches. Reading the list and
// switching a program run as background jobs through the startup provider; everything else runs on
// the UI thread.

#include <QString>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/startup/search.h"
#include "bridge/startup/startup_provider.h"
#include "i18n/msg.h"
#include "jobs/tasks.h"
#include "shell/shell.h"
#include "startup/startup_entry.h"
#include "startup_bridge_global.h"

namespace kes::ui::bridge::startup {

using kes::bridge::startup::StartupProvider;
using kes::bridge::startup::SwitchDone;

struct StartupPageEntry {
    kes::startup::StartupEntry entry;
    std::optional<i18n::Msg> note; // kept as a message so it follows a language change
    bool pending = false;          // its switch job runs
    bool shown_on = false;         // the enabled state, or the requested one while pending
    bool visible = true;           // passes the filter
    QString icon;                  // its picture's image source; empty where it has none
    SearchTexts folded;            // its texts as the search compares them
    // Its row's texts, letter and hue, made from the entry once per language it is shown in; a key or
    // a switch only sets the row's state on a copy.
    globals::StartupRowData row;
    std::optional<i18n::Lang> row_language; // the language row was made in; none before
    bool refused_busy = false;              // its note is the refusal while another change runs
};

struct StartupPageState {
    std::shared_ptr<shell::Shell> shell;
    std::shared_ptr<StartupProvider> provider;
    std::vector<StartupPageEntry> entries;
    std::string filter; // as last typed
    // The needle the entries' visibility was last worked out for; none for a list not filtered yet.
    std::optional<std::string> needle;
    std::uint64_t pending_switches = 0;
    std::uint64_t loads = 0; // list results accepted so far
    bool elevated = false;
    bool loading = false;
    bool reload_wanted = false; // a reload was asked for while switches were pending
    bool load_failed = false;
    // Program path to image source, kept for the window's life so a reload puts no picture twice.
    std::map<std::string, QString> icon_sources;
    // Runs while a row says another change is being made, to take that note away once it has ended.
    std::unique_ptr<QTimer> busy_watch;
};

// Makes the page state, answers StartupBridge's search-changed and set-enabled, shows the first
// summary and registers the language-change and page-shown hooks.
void install(const std::shared_ptr<shell::Shell>& shell, std::shared_ptr<StartupProvider> provider);
// The state install made; none before.
std::shared_ptr<StartupPageState> current();

// Works out which entries the filter shows. A needle that holds the last one can only match entries
// that matched it, so a search that grows looks at those alone.
void apply_filter(StartupPageState& state);
void refresh_page(StartupPageState& state);
// Starts the list job unless one runs; while switches are pending it only asks for a reload later.
void spawn_list(StartupPageState& state);

void on_search_changed(const std::string& text);
void on_set_enabled(int row, bool on);
void on_page_shown();
void on_language_changed();
void on_list_loaded(jobs::JobOutcome<std::vector<kes::bridge::startup::StartupListItem>> outcome);
// Applies one switch's result (none when its job failed) if the list it was asked on is still shown.
void finish_toggle(StartupPageState& state, std::size_t row, std::uint64_t loads_then,
                   const std::optional<SwitchDone>& result);

} // namespace kes::ui::bridge::startup
