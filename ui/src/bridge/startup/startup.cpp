/*
 * Holds the page's list of startup programs and publishes it to the bridge as texts and rows.
 * Handlers find the one shared state through current(), change it, and refresh_page then rewrites
 * what is shown from it, so install has to run first. Showing the page leads through spawn_list to
 * a list job that ends in on_list_loaded; a press leads through on_set_enabled and start_switch to
 * a job that ends in finish_toggle. Rows are known by their position in entries, so the list is
 * not replaced while switches are pending; reload_wanted keeps the request until the last one
 * ends.
 */
#include "bridge/startup/startup.h"

#include <algorithm>
#include <utility>

#include "base/unicode.h"
#include "bridge/common/letter_tile.h"
#include "bridge/common/picture.h"
#include "bridge/common/search_fold.h"
#include "globals/shared_globals.h"
#include "jobs/catalogue.h"
#include "shell/busy_texts.h"

namespace kes::ui::bridge::startup {

namespace {

using globals::StartupRowData;
using i18n::Msg;
using kes::bridge::startup::StartupListItem;
using kes::startup::StartupSwitchOutcome;

// Compared with the full list, not the matches: 7 entries show the search box, 6 do not, and
// typing never makes it vanish.
constexpr std::size_t kSearchFromEntries = 7;
constexpr int kBusyWatchMs = 250;

// The page's state on the UI thread.
std::shared_ptr<StartupPageState>& slot() {
    // Each thread would get its own empty pointer here, so current() finds the page only on the
    // thread that ran install.
    thread_local std::shared_ptr<StartupPageState> state;
    return state;
}

bool for_everyone(const StartupPageEntry& entry) {
    return entry.entry.scope != 0;
}

// Elevation unlocks every row; without it, only entries of scope 0 can be switched.
bool locked(const StartupPageState& state, const StartupPageEntry& entry) {
    return !state.elevated && for_everyone(entry);
}

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

// The row's parts that follow from the entry and the language alone.
void make_row_texts(StartupPageEntry& page_entry, i18n::Lang lang) {
    const kes::startup::StartupEntry& entry = page_entry.entry;
    std::string detail =
        i18n::render(Msg::text("Starts with: {command}").set_str("command", entry.command), lang);
    if (for_everyone(page_entry))
        detail += "\n" + i18n::render(Msg::text("Starts for everyone who uses this PC."), lang);
    // An entry without a display name falls back to its plain name, and the letter, hue and label
    // below all follow that choice.
    const std::string& name = entry.display_name.empty() ? entry.name : entry.display_name;
    // The name is one line and the publisher wraps at words only: their control characters show. The
    // name goes into the label as it came, marked there once.
    const std::string shown = base::unicode::single_line(base::unicode::isolate_bidi(name));

    StartupRowData& row = page_entry.row;
    row.detail = qtext(detail);
    row.switchLabel = qtext(base::unicode::single_line(
        i18n::render(Msg::text("Start {app} with Windows").set_str("app", name), lang)));
    row.letter = common::initial_letter(name);
    // The icon is copied into the cached row only here, so it must be set on the entry before its
    // texts are first made.
    row.icon = page_entry.icon;
    row.hasIcon = !row.icon.isEmpty();
    row.publisher = qtext(base::unicode::single_line(base::unicode::isolate_bidi(entry.publisher)));
    row.name = qtext(shown);
    row.hue = common::name_hue(name);
    // Marks the cached row as current: build_rows makes the texts again only when the language
    // differs from this.
    page_entry.row_language = lang;
}

// Copies the cached row and sets on the copy what can change between refreshes. With entries 0, 3
// and 5 visible, the rows carry index 0, 3 and 5, and only the first has no divider.
StartupRowData build_row(const StartupPageState& state, std::size_t i, bool after_first, i18n::Lang lang) {
    const StartupPageEntry& page_entry = state.entries[i];
    StartupRowData row = page_entry.row;
    row.note = page_entry.note ? qtext(i18n::render(*page_entry.note, lang)) : QString();
    row.index = static_cast<int>(i);
    row.divider = after_first;
    row.locked = locked(state, page_entry);
    // While the list is read again, an unlocked row has canSwitch off and working on; a locked row
    // has both off.
    row.canSwitch = !row.locked && !state.loading && !page_entry.pending;
    // Off while the list is read again too: a switch that holds the keys keeps them until it is back.
    row.working = page_entry.pending || (state.loading && !row.locked);
    // Uses shown_on, so a pending row shows the state asked for before the job has confirmed it.
    row.enabled = page_entry.shown_on;
    return row;
}

QList<StartupRowData> build_rows(StartupPageState& state, i18n::Lang lang) {
    QList<StartupRowData> rows;
    for (std::size_t i = 0; i < state.entries.size(); ++i) {
        StartupPageEntry& entry = state.entries[i];
        // Hidden entries are skipped before their texts are made, so an entry costs no rendering
        // until it is shown.
        if (!entry.visible) continue;
        if (entry.row_language != lang) make_row_texts(entry, lang);
        rows.push_back(build_row(state, i, !rows.isEmpty(), lang));
    }
    return rows;
}

Msg summary(const StartupPageState& state) {
    // Comes first because a failed load keeps the earlier entries, whose count would otherwise be
    // shown as if just read. It holds until a list is accepted.
    if (state.load_failed) return Msg::text("We couldn't read the list of startup programs.");
    const std::size_t total = state.entries.size();
    if (total == 0) {
        // loads == 0 tells a list that was never read from one that was read and found empty.
        return state.loading || state.loads == 0 ? Msg::text("Looking for programs…")
                                                 : Msg::text("No programs start with Windows on this PC.");
    }
    if (total == 1) {
        return state.entries[0].entry.enabled
                   ? Msg::text("The only program found starts with Windows")
                   : Msg::text("The only program found doesn't start with Windows");
    }
    // Counts the confirmed state, not shown_on, so a pending switch leaves the summary alone until
    // it succeeds. Entries hidden by the search count too: 2 enabled among 5 gives "2 of 5"
    // whatever is typed.
    const auto on =
        static_cast<std::uint64_t>(std::count_if(state.entries.begin(), state.entries.end(),
                                                 [](const StartupPageEntry& e) { return e.entry.enabled; }));
    return Msg::counted("{n} of {total} programs starts with Windows",
                        "{n} of {total} programs start with Windows", on)
        .set_u64("total", total);
}

Msg empty_text(const StartupPageState& state) {
    const bool none_visible = std::none_of(state.entries.begin(), state.entries.end(),
                                           [](const StartupPageEntry& e) { return e.visible; });
    // none_of is also true for an empty list, so the entries are checked first; otherwise an empty
    // list would be blamed on the search text.
    if (!state.entries.empty() && none_visible)
        return Msg::text("No programs match “{text}”.").set_str("text", base::unicode::trim(state.filter));
    if (state.load_failed) return Msg::text("Try opening this page again in a moment.");
    return Msg();
}

// The admin note wins when both apply: a shared entry whose program is missing shows the missing
// note only in an elevated app.
std::optional<Msg> list_note(const StartupPageState& state, const kes::startup::StartupEntry& entry) {
    if (!state.elevated && entry.scope != 0)
        return Msg::text("Starts for everyone on this PC — reopen this app as administrator to change it.");
    if (!entry.program_found)
        return Msg::text("The program for this entry can't be found. It may have been removed.");
    return std::nullopt;
}

// A job that failed has no result and gets the last text, as does any outcome kind not named here.
Msg toggle_error_text(const std::optional<SwitchDone>& result) {
    if (result && result->outcome.kind == StartupSwitchOutcome::Kind::UndoLogError)
        return result->outcome.undo_error;
    if (result && result->outcome.kind == StartupSwitchOutcome::Kind::NeedsAdmin)
        return Msg::text("Windows needs admin permission to change this one.");
    if (result && result->outcome.kind == StartupSwitchOutcome::Kind::Gone)
        return Msg::text("This program is no longer in the startup list.");
    return Msg::text("This one couldn't be changed right now. Nothing was changed.");
}

// Expects a valid row that is neither pending nor locked, with no list job running; on_set_enabled
// checks this. The flags and the count are set before the refresh so that the row is drawn as
// working at once.
void start_switch(StartupPageState& state, std::size_t row, bool on) {
    StartupPageEntry& entry = state.entries[row];
    entry.pending = true;
    entry.shown_on = on;
    entry.refused_busy = false;
    ++state.pending_switches;
    kes::startup::StartupEntry copy = entry.entry;
    refresh_page(state);
    // Together with the row this identifies the entry: if a list is accepted meanwhile, loads goes
    // from 3 to 4, say, and finish_toggle leaves the new entry at that position alone.
    const std::uint64_t loads_then = state.loads;
    jobs::start_startup_set_enabled(*state.shell->tasks, state.provider, std::move(copy), on,
                                    [row, loads_then](jobs::JobOutcome<SwitchDone> outcome) {
                                        // The state is looked up again when the job ends, as the
                                        // reference used to start it may no longer be valid by
                                        // then.
                                        const auto state = current();
                                        if (!state) return;
                                        std::optional<SwitchDone> result;
                                        if (outcome.is_ok()) result = std::move(outcome.value());
                                        finish_toggle(*state, row, loads_then, result);
                                    });
}

} // namespace

std::shared_ptr<StartupPageState> current() {
    return slot();
}

void install(const std::shared_ptr<shell::Shell>& shell, std::shared_ptr<StartupProvider> provider) {
    auto state = std::make_shared<StartupPageState>();
    state->shell = shell;
    state->provider = std::move(provider);
    state->elevated = shell->elevated;
    // Must come before the handlers and hooks below, which reach the state through current() and
    // do nothing without it.
    slot() = state;
    globals::StartupBridge& bridge = shell::guard(*shell).globals->startupBridge;
    bridge.installSearchChanged([](const QString& text) { on_search_changed(text.toStdString()); });
    bridge.installSetEnabled([](int row, bool on) { on_set_enabled(row, on); });
    refresh_page(*state);
    shell::add_language_hook(*shell, [](i18n::Lang) { on_language_changed(); });
    shell::add_page_hook(*shell, shell::Page::Startup, [] { on_page_shown(); });
}

void apply_filter(StartupPageState& state) {
    std::string needle = common::needle_of(state.filter);
    // Going from "fir" to "fire" narrows, so hidden entries stay hidden unasked; going back to
    // "fir" does not, so every entry is matched again. A reset needle, as after a load, also has
    // every entry matched.
    const bool narrowing = state.needle && needle.find(*state.needle) != std::string::npos;
    for (StartupPageEntry& entry : state.entries) {
        if (entry.visible || !narrowing) entry.visible = matches(entry.folded, needle);
    }
    state.needle = std::move(needle);
}

void refresh_page(StartupPageState& state) {
    globals::StartupBridge& bridge = shell::guard(*state.shell).globals->startupBridge;
    const i18n::Lang lang = state.shell->current_language;
    // Looks at the whole list, so the notice stays even when the search hides the shared entries.
    const bool admin_notice =
        !state.elevated && std::any_of(state.entries.begin(), state.entries.end(), for_everyone);
    bridge.writeEmptyText(qtext(i18n::render(empty_text(state), lang)));
    bridge.writeSummary(qtext(i18n::render(summary(state), lang)));
    bridge.writeShowAdminNotice(admin_notice);
    bridge.writeShowSearch(state.entries.size() >= kSearchFromEntries);
    // A row is its entry's place in the full list, so a search keeps the rows that still match as they are.
    bridge.rowsRows().merge_rows(build_rows(state, lang),
                                 [](const StartupRowData& row) { return row.index; });
}

void spawn_list(StartupPageState& state) {
    if (state.loading) return;
    // A new list would replace the entries that pending switches refer to by row, so the reload
    // waits for finish_toggle to start it.
    if (state.pending_switches > 0) {
        state.reload_wanted = true;
        return;
    }
    // Set before the refresh so that the rows stop taking switches before the job starts.
    state.loading = true;
    refresh_page(state);
    jobs::start_startup_list(*state.shell->tasks, state.provider, on_list_loaded);
}

void on_search_changed(const std::string& text) {
    const auto state = current();
    if (!state) return;
    state->filter = text;
    apply_filter(*state);
    refresh_page(*state);
}

namespace {

// A refusal holds only while the other change runs: the rows that say so go back to their own notes
// once it has ended.
void watch_other_change(const std::shared_ptr<StartupPageState>& shared) {
    if (!shared->busy_watch) {
        shared->busy_watch = std::make_unique<QTimer>();
        shared->busy_watch->setInterval(kBusyWatchMs);
        // The state owns the timer, so the handler holds it weakly; a shared pointer here would
        // keep both alive forever.
        QObject::connect(
            shared->busy_watch.get(), &QTimer::timeout, [weak = std::weak_ptr<StartupPageState>(shared)] {
                const auto state = weak.lock();
                if (!state ||
                    state->shell->tasks->registry()->another_change_running(state->pending_switches))
                    return;
                state->busy_watch->stop();
                for (StartupPageEntry& entry : state->entries) {
                    // Clears the mark and tests it in one step. Rows without it keep their notes,
                    // such as the error of a failed switch.
                    if (!std::exchange(entry.refused_busy, false)) continue;
                    entry.note = list_note(*state, entry.entry);
                }
                refresh_page(*state);
            });
    }
    shared->busy_watch->start();
}

} // namespace

// Each refusal ends in a refresh, because the control may already have flipped on screen and has
// to be set back from the state.
void on_set_enabled(int row, bool on) {
    const auto state = current();
    if (!state || row < 0) return;
    const auto index = static_cast<std::size_t>(row);
    // The row number comes from the page and may be older than the list, so one past the end only
    // redraws.
    if (index >= state->entries.size()) {
        refresh_page(*state);
        return;
    }
    StartupPageEntry& entry = state->entries[index];
    if (state->loading || locked(*state, entry)) {
        entry.shown_on = entry.entry.enabled;
        refresh_page(*state);
        return;
    }
    // A switch on its way keeps showing the state it was asked for; the refresh puts a flipped control back.
    if (entry.pending) {
        refresh_page(*state);
        return;
    }
    if (state->shell->tasks->registry()->another_change_running(state->pending_switches)) {
        entry.shown_on = entry.entry.enabled;
        entry.note = Msg::text(shell::busy_texts::kAnotherChange);
        entry.refused_busy = true;
        watch_other_change(state);
        refresh_page(*state);
        return;
    }
    start_switch(*state, index, on);
}

void on_page_shown() {
    if (const auto state = current()) spawn_list(*state);
}

void on_language_changed() {
    // A refresh is enough: notes are kept as messages, and build_rows remakes the texts of visible
    // rows whose language differs.
    if (const auto state = current()) refresh_page(*state);
}

namespace {

// The entry's picture as an image source of this window, put in its image store once per program.
QString entry_icon(StartupPageState& state, const std::string& program,
                   const std::optional<appicons::RgbaIcon>& icon) {
    if (!icon) return {};
    // Entries that start the same program share one image source, also across reloads.
    if (const auto known = state.icon_sources.find(program); known != state.icon_sources.end())
        return known->second;
    globals::SharedGlobals* g = shell::guard(*state.shell).globals;
    const QImage image = common::picture(*icon);
    // A failure is not remembered, so the next load tries this program's picture again.
    if (!g || image.isNull()) return {};
    return state.icon_sources[program] = g->images->put(image);
}

} // namespace

void on_list_loaded(jobs::JobOutcome<std::vector<StartupListItem>> outcome) {
    const auto state = current();
    if (!state) return;
    state->loading = false;
    if (!outcome.is_ok()) {
        state->load_failed = true;
        refresh_page(*state);
        return;
    }
    // The result is dropped, not kept: finish_toggle asks for a fresh list once the last switch
    // has ended.
    if (state->pending_switches > 0) {
        state->reload_wanted = true;
        refresh_page(*state);
        return;
    }
    state->load_failed = false;
    ++state->loads;
    state->entries.clear();
    // Every new entry starts visible, so the old needle must go or apply_filter could take the
    // search as narrowing from a list that no longer exists.
    state->needle.reset();
    for (StartupListItem& item : outcome.value()) {
        // The values follow the field order of StartupPageEntry, so a field added in between
        // shifts them.
        StartupPageEntry entry{std::move(item.entry), std::nullopt, false, false, true, {}, {}, {},
                               std::nullopt};
        entry.folded = search_texts(entry.entry);
        entry.shown_on = entry.entry.enabled;
        entry.note = list_note(*state, entry.entry);
        entry.icon = entry_icon(*state, entry.entry.program, item.icon);
        state->entries.push_back(std::move(entry));
    }
    apply_filter(*state);
    refresh_page(*state);
}

void finish_toggle(StartupPageState& state, std::size_t row, std::uint64_t loads_then,
                   const std::optional<SwitchDone>& result) {
    // Taken before the count drops, so below 2 means this was the last switch. With two pending,
    // the first to end sees 2 and only refreshes; the second sees 1 and may reload.
    const std::uint64_t pending_before = state.pending_switches;
    if (state.pending_switches > 0) --state.pending_switches;
    if (loads_then == state.loads && row < state.entries.size()) {
        StartupPageEntry& entry = state.entries[row];
        entry.pending = false;
        if (result && result->outcome.kind == StartupSwitchOutcome::Kind::Switched) {
            entry.entry.enabled = result->entry.enabled;
            // A successful switch clears an earlier error, but a missing program stays missing, so
            // its note is kept.
            if (entry.entry.program_found) entry.note.reset();
        } else {
            entry.note = toggle_error_text(result);
            // The list no longer is what Windows starts: read it again.
            if (result && result->outcome.kind == StartupSwitchOutcome::Kind::Gone)
                state.reload_wanted = true;
        }
        // After a failure this puts the control back to the last confirmed state.
        entry.shown_on = entry.entry.enabled;
    }
    if (pending_before < 2 && state.reload_wanted) {
        // Cleared before spawn_list, which may set it again. The refresh comes first because
        // spawn_list returns without one if a list job already runs.
        state.reload_wanted = false;
        refresh_page(state);
        spawn_list(state);
        return;
    }
    refresh_page(state);
}

} // namespace kes::ui::bridge::startup
