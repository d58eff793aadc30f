/*
 * Holds the rules of the Apps and updates page as plain functions over one cell: the two lists,
 * the queue, the row being run and the status line. A check goes through begin_scan and then
 * apply_scan; an install or update goes through enqueue_row, start_next_row and apply_row_outcome,
 * after which start_next_row is needed again to take the next row or settle the summary. The queue
 * names rows by list and index, so the update list may be replaced only while no update is queued
 * or running. Both begin_scan and enqueue_row guard that, while the popular list keeps its rows
 * and order.
 */
#include "bridge/apps/state.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utf.h"
#include "bridge/apps/popular_apps.h"
#include "shell/busy_texts.h"
#include "winget/commands.h"

namespace kes::ui::bridge::apps {

namespace {

using i18n::Msg;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::size_t kShownUpdates = 6;
constexpr std::size_t kShortestCutEntry = 5; // characters, the ellipsis included

// A failed row may be tried again. Waiting and running rows are refused, so a second click can't
// queue a row twice, and done or not updatable rows have nothing left to run.
bool queueable(AppRowStatus status) {
    return status == AppRowStatus::Idle || status == AppRowStatus::Failed;
}

bool in_list(const AppsCell& cell, const RowRef& row) {
    return row.second < rows_of(cell, row.first).size();
}

bool cut_short(std::string_view id) {
    return id.size() >= 3 && id.ends_with(kEllipsis);
}

// Counts code points rather than bytes, since the ellipsis alone takes three bytes: "vide…" is 7
// bytes but 5 characters.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        base::utf::decode_utf8(text, pos, true);
    return count;
}

void set_label(AppEntry& entry, std::optional<Msg> label, RowTone tone, bool button) {
    entry.label = std::move(label);
    entry.tone = tone;
    entry.action_enabled = button;
}

// A popular row a check may relabel: neither installed nor queued or installing meanwhile.
bool relabelled_by_scan(const AppEntry& entry) {
    // A row installed while the check ran is already Done. The check may have read its list before
    // that install, so its answer must not undo the label.
    return entry.status != AppRowStatus::Done && entry.status != AppRowStatus::Waiting &&
           entry.status != AppRowStatus::Running;
}

// The popular rows the scan has not marked installed: a label (or none) and the button.
void relabel_popular(AppsCell& cell, std::optional<Msg> label, bool button) {
    for (AppEntry& entry : cell.popular)
        if (relabelled_by_scan(entry)) set_label(entry, label, RowTone::Note, button);
}

// While a check runs the known updates stay shown, but none can be queued: the check's list may
// replace them.
void hold_updates(AppsCell& cell, bool held) {
    // Only the buttons change here, not the statuses, so releasing the hold can work out from each
    // status which buttons come back. A row that can't be updated stays without one.
    for (AppEntry& entry : cell.updates)
        entry.action_enabled = !held && queueable(entry.status);
    cell.update_all_enabled = !held && std::any_of(cell.updates.begin(), cell.updates.end(),
                                                   [](const AppEntry& e) { return queueable(e.status); });
}

// A check ended: the rows it left are usable again, and the page is idle unless an install runs.
void end_scan(AppsCell& cell) {
    cell.scanning = false;
    // A popular app may have been queued or started during the check, so its end alone doesn't
    // make the page idle.
    cell.idle = !cell.running && cell.queue.empty();
    hold_updates(cell, false);
}

std::optional<std::string> installed_version(const std::string& column) {
    // No value here is what makes the row read "unknown version" in place of a number.
    if (column.empty() || base::unicode::ascii_lower(column) == "unknown") return std::nullopt;
    return column;
}

// An id cut short by the table, or an id or source that could not go back to the package manager as
// the one value it stands for, can't be updated from here.
bool updatable(const kes::bridge::apps::UpdateRow& row) {
    if (cut_short(row.id) || !winget::is_safe_argument(row.id)) return false;
    // An empty source is allowed; the row is then updated by its id alone.
    return row.source.empty() || winget::is_safe_argument(row.source);
}

AppEntry update_entry(const kes::bridge::apps::UpdateRow& row, std::size_t rows_before) {
    AppEntry entry = new_row(row.name, row.id, row.source,
                             Versions{row.available, installed_version(row.installed)}, Msg::text("Update"));
    if (!updatable(row)) {
        entry.status = AppRowStatus::NotUpdatable;
        set_label(entry, Msg::text("Update it from the app itself"), RowTone::Note, false);
    }
    // With 6 updates none is collapsed; with 8, the last two are, until the user asks for all of
    // them.
    entry.collapsed = rows_before >= kShownUpdates;
    return entry;
}

// Sets each popular row from the installed list. A match counts even when the list was only partly
// read, but a missing id proves nothing then, so that row says "Couldn't check" and keeps its
// button. When the list failed altogether, every row still open to relabelling says so.
void mark_popular(AppsCell& cell, const Listed& listed) {
    for (AppEntry& entry : cell.popular) {
        if (!relabelled_by_scan(entry)) continue;
        const bool installed = counts_installed(base::unicode::to_lower(entry.id), cell.installed_ids);
        if (listed.list_error || (!installed && listed.installed_rest_unread)) {
            set_label(entry, Msg::text("Couldn't check"), RowTone::Note, true);
        } else if (installed) {
            entry.status = AppRowStatus::Done;
            set_label(entry, Msg::text("Installed"), RowTone::Good, false);
        } else {
            entry.status = AppRowStatus::Idle;
            set_label(entry, std::nullopt, RowTone::Note, true);
        }
    }
}

// After an update, the status counts the rows that still have a newer version.
void count_newer_versions(AppsCell& cell) {
    // Rows that failed, wait or can't be updated from here still have a newer version, so they are
    // counted too. The finished row must be marked Done before this runs, or it would be counted
    // as well.
    const auto left = static_cast<std::uint64_t>(
        std::count_if(cell.updates.begin(), cell.updates.end(),
                      [](const AppEntry& e) { return e.status != AppRowStatus::Done; }));
    if (left == 0) {
        cell.page_status = Msg::text("All updates are done.");
        cell.page_tone = RowTone::Good;
        return;
    }
    cell.page_status = Msg::counted("{n} app has a newer version.", "{n} apps have a newer version.", left);
    cell.page_tone = RowTone::Status;
}

void apply_listed(AppsCell& cell, const Listed& listed) {
    cell.winget_available = true;
    cell.installer_available = true;
    // Drops ids added by installs during the check as well. Their rows stay "Installed" all the
    // same, because mark_popular skips rows that are Done.
    cell.installed_ids.clear();
    for (const auto& row : listed.installed)
        cell.installed_ids.insert(base::unicode::to_lower(row.id));
    if (listed.upgrade_error) {
        // The updates the last good check found stay until a check lists them again.
        cell.page_status =
            Msg::text("Couldn't check for updates. {reason}").set_msg("reason", *listed.upgrade_error);
        cell.page_tone = RowTone::Bad;
        mark_popular(cell, listed);
        return;
    }
    // No queued or running row can point into this list now, since updates are neither queued nor
    // run during a check. Otherwise an index kept from before could name a different app
    // afterwards.
    cell.updates.clear();
    cell.update_all_shown = false;
    cell.show_all_shown = false;
    if (listed.upgrades.empty()) {
        cell.page_status = Msg::text("Everything is up to date.");
        cell.page_tone = RowTone::Good;
    } else {
        cell.page_status = Msg::counted("{n} app has a newer version.", "{n} apps have a newer version.",
                                        listed.upgrades.size());
        cell.page_tone = RowTone::Status;
        for (const auto& row : listed.upgrades)
            cell.updates.push_back(update_entry(row, cell.updates.size()));
        cell.show_all_shown = listed.upgrades.size() > kShownUpdates;
        cell.update_all_shown = true;
    }
    // Must follow the status set above, which it wraps: "3 apps have a newer version." stays and
    // the note is added after it. With no updates found, "Everything is up to date." would claim
    // too much for a partly read list, so that text is replaced first.
    if (listed.upgrades_rest_unread) {
        if (listed.upgrades.empty())
            cell.page_status = Msg::text("None of the apps read has a newer version.");
        cell.page_status = Msg::text("{status} {note}")
                               .set_msg("status", std::move(cell.page_status))
                               .set_msg("note", winget::rest_unread_note());
        cell.page_tone = RowTone::Warn;
    }
    mark_popular(cell, listed);
}

void show_outcome(AppsCell& cell, const ScanOutcome& outcome) {
    // The check gave no answer, so the known updates stay, and the popular rows lose "Checking…"
    // but can still be installed.
    if (std::holds_alternative<ScanFailed>(outcome)) {
        cell.installer_available = true;
        cell.error_shown = true;
        cell.page_status = Msg::text("Something went wrong while checking. Please try again.");
        cell.page_tone = RowTone::Bad;
        relabel_popular(cell, std::nullopt, true);
        return;
    }
    if (std::holds_alternative<InstallerMissing>(outcome)) {
        cell.winget_available = false;
        cell.installer_missing = true;
        cell.installer_available = false;
        // Nothing can be updated without it.
        cell.updates.clear();
        cell.update_all_shown = false;
        cell.show_all_shown = false;
        cell.page_status =
            Msg::text("Can't check for updates or install apps without Windows' App Installer.");
        cell.page_tone = RowTone::Status;
        relabel_popular(cell, std::nullopt, false);
        return;
    }
    apply_listed(cell, std::get<Listed>(outcome));
}

} // namespace

AppEntry new_row(std::string name, std::string id, std::string source, AppDetail detail, i18n::Msg action) {
    AppEntry entry;
    entry.name = std::move(name);
    entry.id = std::move(id);
    entry.source = std::move(source);
    entry.action = std::move(action);
    entry.detail = std::move(detail);
    return entry;
}

AppsCell new_cell() {
    AppsCell cell;
    cell.page_status = Msg::text("Looking for updates…");
    for (const PopularApp& app : kPopularApps) {
        AppEntry entry = new_row(std::string(app.name), std::string(app.package_id), {},
                                 Msg::text(std::string(app.description)), Msg::text("Install"));
        // Installable while the first check runs, as during any later one: the install itself tells
        // whether the app was there already.
        set_label(entry, Msg::text("Checking…"), RowTone::Note, true);
        cell.popular.push_back(std::move(entry));
    }
    return cell;
}

std::vector<AppEntry>& rows_of(AppsCell& cell, AppList list) {
    return list == AppList::Updates ? cell.updates : cell.popular;
}

const std::vector<AppEntry>& rows_of(const AppsCell& cell, AppList list) {
    return list == AppList::Updates ? cell.updates : cell.popular;
}

bool begin_scan(AppsCell& cell) {
    // Refused while anything is queued or running, because the check may replace the update rows
    // those entries point at.
    if (cell.scanning || cell.running || !cell.queue.empty()) return false;
    cell.scanning = true;
    // Numbers this check, so that a late call meant for an earlier one can be told apart.
    ++cell.scan_generation;
    cell.installer_missing = false;
    cell.error_shown = false;
    cell.idle = false;
    cell.page_status = Msg::text("Looking for updates… this can take up to a minute.");
    cell.page_tone = RowTone::Status;
    // What the last check found stays shown, and a popular app known not installed can still be
    // installed meanwhile.
    hold_updates(cell, true);
    return true;
}

void note_long_scan(AppsCell& cell, std::uint64_t generation) {
    // Ignores a timer whose check is over. If check 1 ended quickly and check 2 is running when
    // the first timer fires, generation 1 doesn't match 2 and the newer promise of a minute stays.
    if (!cell.scanning || cell.scan_generation != generation) return;
    cell.page_status = Msg::text("Looking for updates…");
}

void apply_scan(AppsCell& cell, const ScanOutcome& outcome) {
    // The outcome goes in first: end_scan then sets the buttons of the rows that are in the list
    // now, not of those just replaced.
    show_outcome(cell, outcome);
    end_scan(cell);
}

// Expects a lower-case id, as the set holds lower-case ids. An exact match is tried first, then
// entries the table cut short, by the part before the ellipsis: "vide…" matches "videolan.vlc". An
// entry of fewer than 5 characters, such as "vid…", is passed over, since so short a start could
// fit many apps.
bool counts_installed(std::string_view id_lower, const std::set<std::string>& installed_ids) {
    if (installed_ids.contains(std::string(id_lower))) return true;
    for (const std::string& entry : installed_ids) {
        if (!cut_short(entry) || char_count(entry) < kShortestCutEntry) continue;
        if (id_lower.starts_with(std::string_view(entry).substr(0, entry.size() - kEllipsis.size())))
            return true;
    }
    return false;
}

void enqueue_row(AppsCell& cell, AppList list, std::size_t index, bool busy) {
    // Updates can't be queued during a check but popular apps can. An index outside the list, for
    // instance from a row shown before the list shrank, is ignored.
    if ((cell.scanning && list == AppList::Updates) || !in_list(cell, {list, index})) return;
    AppEntry& entry = rows_of(cell, list)[index];
    if (!queueable(entry.status)) return;
    // The row only gets a note and keeps its status and button, so the user can press it again
    // later; nothing is queued.
    if (busy) {
        entry.note = Msg::text(shell::busy_texts::kAnotherChange);
        return;
    }
    entry.status = AppRowStatus::Waiting;
    set_label(entry, Msg::text("Waiting"), RowTone::Note, false);
    entry.note.reset();
    entry.error_details = false;
    cell.queue.emplace_back(list, index);
    update_summary(cell);
}

// Takes collapsed rows along with the shown ones, in list order, and failed ones again. When
// another change is under way the reason goes to the page's status, as it concerns no single row.
void enqueue_all_updates(AppsCell& cell, bool busy) {
    if (busy) {
        cell.page_status = Msg::text(shell::busy_texts::kAnotherChange);
        cell.page_tone = RowTone::Warn;
        return;
    }
    for (std::size_t i = 0; i < cell.updates.size(); ++i)
        if (queueable(cell.updates[i].status)) enqueue_row(cell, AppList::Updates, i, false);
}

// Gives the next row to run, or none while one is running, which keeps it to one at a time. With
// the queue empty it settles the summary, so it has to be called after each outcome even when
// nothing is left.
std::optional<RowStart> start_next_row(AppsCell& cell) {
    if (cell.running) return std::nullopt;
    if (cell.queue.empty()) {
        update_summary(cell);
        return std::nullopt;
    }
    const RowRef row = cell.queue.front();
    cell.queue.pop_front();
    // Set before update_summary, which would otherwise take the page for idle once the last row
    // has left the queue.
    cell.running = row;
    AppEntry& entry = rows_of(cell, row.first)[row.second];
    entry.status = AppRowStatus::Running;
    const bool popular = row.first == AppList::Popular;
    set_label(entry, Msg::text(popular ? "Installing…" : "Updating…"), RowTone::Warn, false);
    update_summary(cell);
    return RowStart{row, entry.id, entry.source};
}

void apply_row_outcome(AppsCell& cell, AppList list, std::size_t index, const RowOutcome& outcome) {
    // Freed before the index is checked, so an outcome for a row that is no longer listed can't
    // block the queue. An outcome for some other row leaves the running one in place.
    if (cell.running == RowRef{list, index}) cell.running.reset();
    if (!in_list(cell, {list, index})) return;
    AppEntry& entry = rows_of(cell, list)[index];
    entry.note = outcome.message;
    const bool popular = list == AppList::Popular;
    if (outcome.success) {
        entry.status = AppRowStatus::Done;
        set_label(entry, Msg::text(popular ? "Installed" : "Updated"), RowTone::Good, false);
        // Kept in lower case like the ids from a check, since counts_installed compares them as
        // they are.
        if (popular) cell.installed_ids.insert(base::unicode::to_lower(entry.id));
        if (!popular) count_newer_versions(cell);
        return;
    }
    entry.status = AppRowStatus::Failed;
    // The button stays on and the status is queueable, so the same row can go through the queue
    // again. The page's status waits for update_summary, once the queue is empty.
    set_label(entry, Msg::text(popular ? "Couldn't install" : "Couldn't update"), RowTone::Bad, true);
    entry.action = Msg::text("Try again");
}

void apply_row_failure(AppsCell& cell, AppList list, std::size_t index) {
    apply_row_outcome(cell, list, index, {Msg::text("Something went wrong. Please try again."), false});
    // Set after the outcome, for jobs that broke off without a result of their own; queueing the
    // row again clears it.
    if (in_list(cell, {list, index})) rows_of(cell, list)[index].error_details = true;
}

void update_summary(AppsCell& cell) {
    const bool busy = cell.scanning || cell.running || !cell.queue.empty();
    cell.idle = !busy;
    std::size_t pending = 0;
    std::size_t underway = 0;
    std::size_t failed = 0;
    std::size_t done = 0;
    for (const AppEntry& entry : cell.updates) {
        pending += queueable(entry.status) ? 1 : 0;
        underway += entry.status == AppRowStatus::Waiting || entry.status == AppRowStatus::Running ? 1 : 0;
        failed += entry.status == AppRowStatus::Failed ? 1 : 0;
        done += entry.status == AppRowStatus::Done ? 1 : 0;
    }
    cell.update_all_enabled = pending > 0 && !cell.scanning;
    // Hidden only when no row could be queued, now or after a failure. A failed row counts as
    // pending and so keeps the button for another try.
    if (!cell.updates.empty() && pending == 0 && underway == 0) cell.update_all_shown = false;
    // While work goes on, the status line belongs to the check or to the count after each update,
    // so the closing summary must not replace it.
    if (busy || cell.updates.empty()) return;
    if (failed > 0) {
        cell.page_status =
            Msg::counted("{n} app couldn't be updated. See the reason next to it.",
                         "{n} apps couldn't be updated. See the reason next to each one.", failed);
        cell.page_tone = RowTone::Warn;
    } else if (done == cell.updates.size()) {
        cell.page_status = Msg::text("All updates are done.");
        cell.page_tone = RowTone::Good;
    }
}

void show_all_updates(AppsCell& cell) {
    for (AppEntry& entry : cell.updates)
        entry.collapsed = false;
    cell.show_all_shown = false;
}

} // namespace kes::ui::bridge::apps
