#pragma once
// The Apps and updates page's rows and the rules that move them: a check for updates and its
// outcome, the first-in, first-out queue of installs and updates of which one row runs at a time,
// each row's outcome and the summary line once the queue is empty. Only the UI thread touches it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/apps/apps_runner.h"
#include "i18n/msg.h"

namespace kes::ui::bridge::apps {

enum class RowTone : std::uint8_t { Status, Note, Good, Warn, Bad };
enum class AppRowStatus : std::uint8_t { Idle, Waiting, Running, Done, Failed, NotUpdatable };
enum class AppList : std::uint8_t { Updates, Popular };

// An update's version line: the installed version (none when the package manager gave none) and the
// available one.
struct Versions {
    std::string available;
    std::optional<std::string> installed;
};
// A popular app's description, or an update's versions.
using AppDetail = std::variant<i18n::Msg, Versions>;

struct AppEntry {
    std::string name;
    std::string id;
    std::string source; // an update's package source; empty for a popular app
    i18n::Msg action;
    AppDetail detail;
    std::optional<i18n::Msg> label;
    RowTone tone = RowTone::Note;
    std::optional<i18n::Msg> note;
    bool action_enabled = true;
    bool error_details = false;
    bool collapsed = false;
    AppRowStatus status = AppRowStatus::Idle;
};

using RowRef = std::pair<AppList, std::size_t>;

struct AppsCell {
    std::deque<RowRef> queue;
    std::vector<AppEntry> updates;
    std::vector<AppEntry> popular;
    i18n::Msg page_status;
    RowTone page_tone = RowTone::Status;
    std::string query;
    std::optional<RowRef> running;
    std::set<std::string> installed_ids; // lower case
    std::uint64_t scan_generation = 0;
    bool first_scan_requested = false;
    bool scanning = false;
    bool winget_available = false;
    bool installer_missing = false;
    bool installer_available = true;
    bool idle = true;
    bool update_all_shown = false;
    bool update_all_enabled = false;
    bool error_shown = false;
    bool show_all_shown = false;
};

// The outcome of one check for updates.
struct InstallerMissing {};
struct ScanFailed {};
struct Listed {
    std::vector<kes::bridge::apps::UpdateRow> installed;
    std::vector<kes::bridge::apps::UpdateRow> upgrades;
    std::optional<i18n::Msg> list_error;
    std::optional<i18n::Msg> upgrade_error;
    // Rows past the bound were left unread: an app not among those read may still be there.
    bool installed_rest_unread = false;
    bool upgrades_rest_unread = false;
};
using ScanOutcome = std::variant<InstallerMissing, ScanFailed, Listed>;

// How one install or update ended: the row's new note, and whether it worked.
struct RowOutcome {
    std::optional<i18n::Msg> message;
    bool success = false;
};

// What the queue starts: the row and the package id and source its job gets.
struct RowStart {
    RowRef row;
    std::string id;
    std::string source;
};

AppEntry new_row(std::string name, std::string id, std::string source, AppDetail detail, i18n::Msg action);
// The page before its first check: no updates, the popular apps "Checking…" with their Install button.
AppsCell new_cell();
std::vector<AppEntry>& rows_of(AppsCell& cell, AppList list);
const std::vector<AppEntry>& rows_of(const AppsCell& cell, AppList list);

// Starts a check unless one runs or a row waits or runs; false when refused. The rows stay as they are
// until the check's outcome, the updates without their buttons.
bool begin_scan(AppsCell& cell);
// The check of that generation still runs past the minute its status spoke of: the status stops
// promising one.
void note_long_scan(AppsCell& cell, std::uint64_t generation);
void apply_scan(AppsCell& cell, const ScanOutcome& outcome);
// Whether a lower-cased package id is among the installed ids, also as one the package manager cut
// short with "…".
bool counts_installed(std::string_view id_lower, const std::set<std::string>& installed_ids);

// Queues an idle or failed row (a popular one also while a check runs); while another change runs it
// only gets the busy note.
void enqueue_row(AppsCell& cell, AppList list, std::size_t index, bool busy);
// Every update row that can be queued, or the busy text on the page's status line.
void enqueue_all_updates(AppsCell& cell, bool busy);
// Makes the oldest queued row the running one; none while a row runs or when nothing waits.
std::optional<RowStart> start_next_row(AppsCell& cell);
void apply_row_outcome(AppsCell& cell, AppList list, std::size_t index, const RowOutcome& outcome);
// The job itself failed: a failed row that shows its error panel.
void apply_row_failure(AppsCell& cell, AppList list, std::size_t index);
// The update bars' rule: each button can be pressed exactly while a press would do something (the
// check while no check, row job or queued row is under way; "Update all" while some update is idle
// or failed), and "Update all" stays from a check that found updates until every one is done.
void update_summary(AppsCell& cell);
void show_all_updates(AppsCell& cell);

} // namespace kes::ui::bridge::apps
