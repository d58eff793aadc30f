/*
 * Runs the switches of one page: it holds the page's state, turns readings and job results into
 * rows, and copies them to the bridge the UI reads. A switch request marks its row as pending and
 * starts a job; the job's result is stored under the tweak's id and leads to a fresh read, which
 * settles the row. One read runs at a time, and a wish for another meanwhile is kept as a flag
 * that on_states_read handles. Jobs hold the state weakly, so a result that arrives after it is
 * gone is dropped.
 */
#include "bridge/advanced/advanced.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "advanced_bridge_global.h"
#include "globals/shared_globals.h"
#include "jobs/catalogue.h"
#include "shell/diagnostics.h"
#include "shell/window.h"

namespace kes::ui::bridge::advanced {

namespace {

using i18n::Msg;

// Joins a tweak's id to its texts. The English sentence itself is what is handed to i18n::render;
// there is no separate key.
struct TweakTextRow {
    std::string_view id;
    TweakTexts texts;
};

// The size is part of the type: a new row needs the number raised, and a number that is too high
// would add a row with an empty id. An empty third text means that no "Good to know" line is
// shown.
constexpr std::array<TweakTextRow, 16> kTexts{{
    {"visual_effects",
     {"Turn off animations and see-through effects",
      "Menus and windows appear right away, without fades, shadows or transparent panels.", ""}},
    {"responsiveness",
     {"Give games and media more priority",
      "Windows holds back less processing power for background jobs while games and videos play.",
      "Takes effect after a restart."}},
    {"ads",
     {"Turn off ads, tips and suggestions",
      "Hides suggested apps, tips and promotions in Start, on the lock screen, in Settings and in File "
      "Explorer.",
      "Some places update after you sign out."}},
    {"game_mode",
     {"Game Mode", "While you play, Windows puts the game first and holds back updates and background work.",
      ""}},
    {"game_recording",
     {"Turn off background game recording",
      "Windows stops quietly recording your games in case you want to save a clip. Game Bar recording and "
      "screenshots still work when you ask for them.",
      ""}},
    {"windowed_games",
     {"Speed up games in a window",
      "Games running in a window or borderless window react faster, close to full screen.",
      "Windows 11 only · Applies the next time you open a game."}},
    {"power_ac",
     {"Best performance when plugged in (laptops)",
      "Full speed while charging. Battery settings stay as they are.", ""}},
    {"power_plan",
     {"High-performance power setting",
      "Your processor stays ready at full speed instead of saving power. Laptops use more battery.", ""}},
    {"background_apps",
     {"Keep apps from running in the background",
      "Apps from the Microsoft Store stop working in the background when you're not using them, which saves "
      "memory and battery.",
      "Store apps such as WhatsApp or Teams may stop showing notifications while they're closed."}},
    {"file_extensions",
     {"Show file name extensions",
      "File names show their ending, like .pdf or .exe, so it's easier to tell what a file really is.",
      "Folder windows that are already open may need to be reopened."}},
    {"mouse_acceleration",
     {"Turn off mouse acceleration",
      "The pointer moves the same distance for the same hand movement, however fast you move the mouse. "
      "Many players prefer this for aiming.",
      "This is Windows' “Enhance pointer precision” option. The pointer may feel slower at first."}},
    {"game_capture",
     {"Turn off Game Bar recording completely",
      "Game Bar can no longer record clips or take screenshots, so nothing records your games.",
      "The Win+Alt+R and Win+Alt+Print Screen shortcuts stop working too. Print Screen and Snipping Tool "
      "keep working."}},
    {"gpu_scheduling",
     {"Hardware-accelerated GPU scheduling",
      "Your graphics card manages its own work, which can lower delay in some games. Results depend on the "
      "game and the graphics driver.",
      "Takes effect after a restart."}},
    {"fast_startup",
     {"Turn off Fast Startup",
      "Shutting down becomes a full shutdown, so your PC starts fresh every time. This can clear up odd "
      "driver and update problems, but starting the PC may take a few seconds longer.",
      "Takes effect the next time you shut down."}},
    {"end_task",
     {"Show “End task” on the taskbar",
      "Right-click an app on the taskbar to close it at once, even when it stops responding.",
      "Windows 11 only · Anything unsaved in that app is lost."}},
    {"sticky_keys_shortcut",
     {"Turn off the Sticky Keys shortcut",
      "Pressing Shift five times no longer pops up Sticky Keys, which can interrupt games. Sticky Keys "
      "itself stays available in Settings.",
      ""}},
}};

constexpr std::string_view kUnreadable = "We couldn't check this setting on your PC.";
// For a setting that is on without an undo entry of this app: there is nothing to put back, so the
// switch is locked.
constexpr std::string_view kAlreadySet =
    "Already set this way on your PC, so there's nothing for this app to change.";
constexpr std::string_view kNeedsAdmin =
    "Needs administrator permission. Use the button at the top of this page.";
// For a setting that reads as off while this app still has changes of it to undo.
constexpr std::string_view kPartlyOn =
    "Only part of this is on. Turn it off to put back what this app changed.";
// Has no full stop because refresh_page also sets it inside "Copied. {note}.", which brings its
// own.
constexpr std::string_view kStays = "Stays on this PC until you paste it somewhere";

Msg text(std::string_view key) {
    return Msg::text(std::string(key));
}

// For notes that do not come from a failed job. The last flag says the attempt left the setting
// untouched, which lets row_status_note replace the note with the hint for a partly set row.
TweakRowNote note(std::string_view key, std::string_view tone, bool nothing_changed = false) {
    return {text(key), std::string(tone), false, nothing_changed};
}

// One state per thread: on a thread other than the one that called install this is null. It holds
// a strong reference, so the state lives at least until the next install on that thread.
std::shared_ptr<AdvancedPageState>& slot() {
    thread_local std::shared_ptr<AdvancedPageState> state;
    return state;
}

QString rendered(const Msg& msg, i18n::Lang lang) {
    return QString::fromStdString(i18n::render(msg, lang));
}

// A section with no row that applies to this PC is hidden as a whole.
bool section_shown(const std::vector<TweakRowState>& rows, std::uint8_t section) {
    return std::any_of(rows.begin(), rows.end(), [section](const TweakRowState& row) {
        return row.section == section && row.reading.applies;
    });
}

// A list whose length or order of rows changed replaces the model; otherwise only changed rows are
// written.
void sync_rows(globals::RowModel<globals::TweakRowData>& model, const QList<globals::TweakRowData>& rows) {
    // Rows are matched by their index, the place in the state's list, so a row that changes its
    // text or switch is still the same row.
    model.update_rows(rows, [](const globals::TweakRowData& a, const globals::TweakRowData& b) {
        return a.index == b.index;
    });
}

// While a switch job runs, no switch of the page can be used.
void lock_while_in_flight(AdvancedPageState& state) {
    // Clears enabled but not locked, so the rows cannot be used yet show no reason for it, as a
    // permanently locked row does.
    if (!state.toggle_in_flight) return;
    for (TweakRowState& row : state.rows)
        row.enabled = false;
}

void start_toggle_job(const std::shared_ptr<AdvancedPageState>& state, tweaks::TweakState tweak, bool on) {
    // Read before the tweak is moved into the job, after which its id can no longer be relied on.
    const bool visual_effects = tweak.id == "visual_effects";
    // The running job must not keep the page alive, and the callback does nothing if the page is
    // gone.
    const std::weak_ptr<AdvancedPageState> weak = state;
    jobs::start_toggle(*state->shell->tasks, state->provider, std::move(tweak), on,
                       [weak, on, visual_effects](jobs::JobOutcome<ToggleResult> outcome) {
                           if (auto held = weak.lock())
                               on_toggle_result(held, std::move(outcome), visual_effects, on);
                       });
}

std::optional<TweakRowNote> outcome_message(tweaks::TweakOutcome outcome) {
    using tweaks::TweakOutcome;
    switch (outcome) {
    case TweakOutcome::Changed:
    case TweakOutcome::AlreadySet:
        // No note is needed: the read that follows shows the new position.
        return std::nullopt;
    case TweakOutcome::NeedsAdmin:
        return note("Windows needs administrator permission for this one, so nothing was changed.", kWarn,
                    true);
    case TweakOutcome::Refused:
        return note("Windows didn't allow this change, so the setting was left as it was.", kBad, true);
    case TweakOutcome::NotApplicable:
        return note("This setting doesn't apply to your PC.", kRowNote, true);
    case TweakOutcome::PartlyChanged:
        // Leaves the switch instead of returning there, so the function has a return on each path
        // without a default case that would hide a new enumerator from the compiler's warnings.
        break;
    }
    return note("Only part of this could be changed. Turn it off to put those parts back.", kWarn);
}

// The order matters, as one summary can have several problems: missing permission is told first,
// because the user can act on it.
std::optional<TweakRowNote> undo_message(const undo::UndoSummary& summary) {
    if (summary.needs_admin > 0)
        return note(
            "Putting this back needs administrator permission. Use the button at the top of this page.",
            kWarn);
    // When each failure is one of marking, the settings themselves are back: 2 failed with 2
    // unmarked ends here. With 2 failed and 1 unmarked, something was not put back, and the next
    // case answers.
    if (summary.failed > 0 && summary.failed == summary.unmarked)
        return note("This was put back, but your undo list couldn't record that, so it still lists this "
                    "change.",
                    kWarn);
    if (summary.failed > 0)
        return note("This couldn't be put back right now. Please try again in a moment.", kBad);
    return std::nullopt;
}

} // namespace

std::optional<TweakTexts> texts_of(std::string_view id) {
    for (const TweakTextRow& row : kTexts) {
        if (row.id == id) return row.texts;
    }
    // tweak_texts then shows the id itself as the title.
    return std::nullopt;
}

// Included rows come first, then the extra ones that are available. The position in this list is
// the index the UI sends back, so the order must not change while the page's state lives.
std::vector<TweakRowState> build_rows(const tweaks::TweakCatalogue& catalogue, bool has_battery) {
    std::vector<TweakRowState> rows;
    for (tweaks::TweakState& tweak : tweaks::included_tweaks(catalogue, has_battery))
        rows.push_back({.tweak = std::move(tweak), .section = kIncluded});
    for (const tweaks::TweakEntry& entry : catalogue.advanced) {
        if (entry.available) rows.push_back({.tweak = tweaks::clone_tweak(entry), .section = kExtra});
    }
    return rows;
}

// Works out everything a row shows from its last reading, the permission and an optional result.
// It overwrites enabled, so a caller must lock the rows again if a switch job is running. An index
// past the end throws.
void row_status_note(std::vector<TweakRowState>& rows, std::size_t index, bool elevated,
                     std::optional<TweakRowNote> message) {
    TweakRowState& row = rows.at(index);
    if (!row.checked) {
        // Nothing is known of it yet: neither on nor off, and nothing to switch.
        const bool job_failed = message && message->job_failed;
        // Everything except the tweak, message and section falls back to its default. The failure
        // flag was read above because the message is moved away here.
        row = {.tweak = std::move(row.tweak), .message = std::move(message), .section = row.section};
        row.job_failed = job_failed;
        return;
    }
    const TweakReading& reading = row.reading;
    // The setting reads as off, yet this app has something left to undo for it.
    const bool partly_on = !reading.on && reading.undoable && reading.applies;
    const bool already_set = reading.on && !reading.undoable;
    // A partly set row is shown as on, so that the user can turn it off and put the rest back. An
    // unreadable one is shown as off.
    const bool on = reading.on ? !reading.unreadable : partly_on && !reading.unreadable;
    bool usable = false;
    bool admin_marker = false;
    if (reading.unreadable) {
        if (!message) message = note(kUnreadable, kRowNote);
    } else if (already_set) {
        if (!message) message = note(kAlreadySet, kRowNote);
    } else {
        const bool can_change = !row.tweak.needs_admin || elevated;
        if (partly_on && can_change) {
            usable = true;
            // A result that did change something stays visible. One that changed nothing gives way
            // to the partly-on hint, with its failure flag carried over.
            if (!message || message->nothing_changed) {
                const bool job_failed = message && message->job_failed;
                message = note(kPartlyOn, kWarn);
                message->job_failed = job_failed;
            }
        } else {
            // Covers plain on and off rows, and partly set ones that lack permission. Without
            // permission the row is locked and gets the marker that later raises the page's admin
            // notice.
            usable = can_change;
            admin_marker = !can_change;
            if (!message && !usable) message = note(kNeedsAdmin, kRowNote);
        }
    }

    // The status holds the reason for a lock, apart from the message, which may be a result. The
    // cases are tested in the same order as above so that both agree.
    row.status.reset();
    if (reading.unreadable) {
        row.status = text(kUnreadable);
    } else if (already_set) {
        row.status = text(kAlreadySet);
    } else if (!elevated && row.tweak.needs_admin) {
        row.status = text(kNeedsAdmin);
    }
    row.on = on;
    row.enabled = usable;
    // The opposite of enabled at this point; while a job runs, enabled alone is taken away.
    row.locked = !usable;
    row.admin_marker = admin_marker;
    row.job_failed = message && message->job_failed;
    row.message = std::move(message);
}

QList<globals::TweakRowData> tweak_texts(const std::vector<TweakRowState>& rows, std::uint8_t section,
                                         i18n::Lang lang, std::optional<std::size_t> working) {
    QList<globals::TweakRowData> list;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TweakRowState& row = rows[k];
        // Rows that do not apply are left out of the list but still count in k.
        if (row.section != section || !row.reading.applies) continue;
        globals::TweakRowData data;
        if (const auto texts = texts_of(row.tweak.id)) {
            data.title = rendered(text(texts->title), lang);
            data.description = rendered(text(texts->description), lang);
            if (!texts->note.empty())
                data.goodToKnow =
                    rendered(Msg::text("Good to know: {text}").set_msg("text", text(texts->note)), lang);
        } else {
            data.title = QString::fromStdString(row.tweak.id);
        }
        // The reason is shown for locked rows only, so a row that is disabled just for the length
        // of a job has none.
        data.outcome = row.locked && row.status ? rendered(*row.status, lang) : QString();
        data.statusNote = row.message ? rendered(row.message->text, lang) : QString();
        data.statusTone = QString::fromStdString(row.message ? row.message->tone : std::string(kRowNote));
        // The place in the full list, not in this section: with rows 0, 1 and 2 where 1 does not
        // apply, the second row shown has index 2. on_toggle_tweak relies on it.
        data.index = static_cast<int>(k);
        data.on = row.on;
        data.jobFailed = row.job_failed;
        // Drawn above each row but the first one shown.
        data.divider = !list.isEmpty();
        data.canSwitch = row.enabled;
        // An empty optional equals no index, so without a running job no row is marked as working.
        data.working = working == k;
        data.hasOutcome = row.locked;
        data.unchecked = !row.checked;
        list.append(data);
    }
    return list;
}

// Copies the whole state to the bridge in the current language. Texts are rendered here and not
// stored, so calling it again is enough after a language change.
void refresh_page(AdvancedPageState& state) {
    auto& bridge = shell::guard(*state.shell).globals->advancedBridge;
    const i18n::Lang lang = state.shell->current_language;
    // A row counts as working from the click until its settling read: first as pending while the
    // job runs, then as settling.
    const std::optional<std::size_t> working = state.pending_row ? state.pending_row : state.settling;
    sync_rows(bridge.includedRowsRows(), tweak_texts(state.rows, kIncluded, lang, working));
    sync_rows(bridge.extraRowsRows(), tweak_texts(state.rows, kExtra, lang, working));
    bridge.writeShowIncluded(section_shown(state.rows, kIncluded));
    bridge.writeShowExtra(section_shown(state.rows, kExtra));
    bridge.writeShowAdminNotice(state.admin_notice);
    bridge.writePageNote(state.page_note ? rendered(*state.page_note, lang) : QString());
    const Msg stays = text(kStays);
    bridge.writeCopyNote(
        rendered(state.copied ? Msg::text("Copied. {note}.").set_msg("note", stays) : stays, lang));
}

// Opening the page starts a new read unless one is running or a job will bring one.
void on_page_shown(const std::shared_ptr<AdvancedPageState>& state) {
    state->copied = false;
    // The job's result starts its own read, and the stored results must stay until then.
    if (state->toggle_in_flight) {
        refresh_page(*state);
        return;
    }
    // Results of earlier attempts are forgotten once the page is opened again.
    state->outcomes.clear();
    if (state->reading) {
        state->reread_requested = true;
        refresh_page(*state);
        return;
    }
    // Set here because spawn_read_states does not set it; each caller claims the read first, which
    // keeps two from running at once.
    state->reading = true;
    spawn_read_states(state);
}

void spawn_read_states(const std::shared_ptr<AdvancedPageState>& state) {
    refresh_page(*state);
    std::vector<tweaks::TweakState> tweaks;
    tweaks.reserve(state->rows.size());
    // Copied in row order. The readings carry no id here, so on_states_read pairs them with the
    // rows by position.
    for (const TweakRowState& row : state->rows)
        tweaks.push_back(row.tweak);
    const std::weak_ptr<AdvancedPageState> weak = state;
    jobs::start_read_states(*state->shell->tasks, state->provider, std::move(tweaks),
                            [weak](jobs::JobOutcome<StatesRead> outcome) {
                                if (auto held = weak.lock()) on_states_read(held, std::move(outcome));
                            });
}

namespace {

// The row rule over the first COUNT rows with their readings and stored results.
void apply_row_rule(AdvancedPageState& page, std::size_t count) {
    for (std::size_t i = 0; i < std::min(count, page.rows.size()); ++i) {
        // Results are kept by tweak id and looked up on each pass, so a note survives later reads
        // until the page is reopened or the switch is used again.
        const auto stored = page.outcomes.find(page.rows[i].tweak.id);
        row_status_note(page.rows, i, page.elevated,
                        stored == page.outcomes.end() ? std::nullopt : std::optional(stored->second));
    }
}

} // namespace

void on_states_read(const std::shared_ptr<AdvancedPageState>& state, jobs::JobOutcome<StatesRead> outcome) {
    AdvancedPageState& page = *state;
    page.reading = false;
    // Two kinds of failure: the job itself failed, or it ran and returned a message in place of
    // readings.
    const Msg* log_error = outcome.is_ok() ? std::get_if<Msg>(&outcome.value()) : nullptr;
    if (!outcome.is_ok() || log_error) {
        // Without the undo log nothing is known of what this app changed: the rows stay as they were.
        page.page_note =
            log_error ? *log_error
                      : text("We couldn't check your settings right now. Try opening this page again.");
        // A switch job's rows were waiting for this read: they settle on what was last read.
        if (std::exchange(page.settling, std::nullopt)) apply_row_rule(page, page.rows.size());
        refresh_page(page);
        return;
    }
    // A switch job began during this read, so its readings may be out of date already. They are
    // dropped, and the pending reread with them, because the job's end starts a read of its own.
    if (page.toggle_in_flight) {
        page.reread_requested = false;
        refresh_page(page);
        return;
    }
    // A read that began before a switch job ended may predate its change: only the next one settles.
    if (page.settling && page.reread_requested) {
        page.reread_requested = false;
        page.reading = true;
        spawn_read_states(state);
        return;
    }
    // From here the readings are new enough to decide the position of each switch.
    page.settling.reset();
    const auto& readings = std::get<std::vector<TweakReading>>(outcome.value());
    // If the lengths differ, only the rows that have a reading are updated; the others keep what
    // they had.
    const std::size_t paired = std::min(readings.size(), page.rows.size());
    for (std::size_t i = 0; i < paired; ++i) {
        page.rows[i].reading = readings[i];
        page.rows[i].checked = true;
    }
    apply_row_rule(page, paired);
    // Looks at rows that apply and that permission alone would unlock, so the notice does not show
    // for a row that is hidden or locked for another reason.
    page.admin_notice =
        !page.elevated && std::any_of(page.rows.begin(), page.rows.end(), [](const TweakRowState& row) {
            return row.reading.applies && row.admin_marker;
        });
    page.page_note.reset();
    // With another read requested the new rows still count: spawn_read_states draws them before it
    // starts the next read.
    if (!page.reread_requested) {
        refresh_page(page);
        return;
    }
    page.reread_requested = false;
    page.reading = true;
    spawn_read_states(state);
}

void on_toggle_tweak(const std::shared_ptr<AdvancedPageState>& state, int row, bool on) {
    // Tested before the conversion, which would turn a negative row into a huge index.
    if (row < 0) return;
    AdvancedPageState& page = *state;
    const bool busy = page.shell->tasks->registry()->another_change_running();
    const auto index = static_cast<std::size_t>(row);
    std::optional<tweaks::TweakState> started;
    // An index past the end starts nothing; the page is just drawn again.
    if (index < page.rows.size()) {
        TweakRowState& target = page.rows[index];
        if (busy || page.toggle_in_flight) {
            // The rule also puts the switch back to its last known position, and it may enable the
            // row, so the lock has to follow.
            row_status_note(page.rows, index, page.elevated,
                            note("Another task is still running. Please try again in a moment.", kRowNote));
            lock_while_in_flight(page);
        } else if (!target.enabled) {
            // The switch cannot be used, so the rule is applied again to show its real position
            // and the stored note.
            const auto stored = page.outcomes.find(target.tweak.id);
            row_status_note(page.rows, index, page.elevated,
                            stored == page.outcomes.end() ? std::nullopt : std::optional(stored->second));
        } else {
            page.toggle_in_flight = true;
            // The earlier result must go, or the next read would show it again after a change that
            // brings no message of its own.
            page.outcomes.erase(target.tweak.id);
            page.pending_row = index;
            lock_while_in_flight(page);
            // The switch shows the requested position at once; the read after the job confirms or
            // corrects it.
            target.on = on;
            target.job_failed = false;
            target.message = note(on ? "Turning on…" : "Putting it back…", kRowNote);
            started = target.tweak;
        }
    }
    page.copied = false;
    refresh_page(page);
    // Started last, when the state already says a job is running and the page shows it.
    if (started) start_toggle_job(state, std::move(*started), on);
}

// Turns a job's outcome into the note for its row; an empty one means that it worked and needs no
// words.
std::optional<TweakRowNote> toggle_message(const jobs::JobOutcome<ToggleResult>& outcome, bool turning_on) {
    // The third value marks the job as failed. The fourth is true only when turning on, so after a
    // failed undo of a partly set row this note is kept instead of the partly-on hint.
    if (!outcome.is_ok())
        return TweakRowNote{text("Something went wrong, so the setting was left as it was."),
                            std::string(kBad), true, turning_on};
    const ToggleResult& result = outcome.value();
    // Otherwise the result is one of three types: an error message, the code of a change or the
    // summary of an undo.
    if (const auto* error = std::get_if<Msg>(&result)) return TweakRowNote{*error, std::string(kBad)};
    if (const auto* code = std::get_if<tweaks::TweakOutcome>(&result)) return outcome_message(*code);
    return undo_message(std::get<undo::UndoSummary>(result));
}

void on_toggle_result(const std::shared_ptr<AdvancedPageState>& state, jobs::JobOutcome<ToggleResult> outcome,
                      bool visual_effects, bool turning_on) {
    shell::Shell& shell = *state->shell;
    // This app's own motion follows the same Windows setting, so it is refreshed at once instead
    // of after a restart.
    if (outcome.is_ok() && visual_effects)
        shell::window::refresh_animation_setting(*shell.ctx.spi, shell::guard(shell).globals->motion);
    const bool read = update_row(*state, toggle_message(outcome, turning_on));
    // update_row has already claimed the read. If it returns false, a read is still running and
    // on_states_read will start the next one.
    if (read) {
        spawn_read_states(state);
        return;
    }
    refresh_page(*state);
}

// Takes in a finished switch job and returns whether the caller must start the read that settles
// its row.
bool update_row(AdvancedPageState& state, std::optional<TweakRowNote> message) {
    const std::optional<std::size_t> pending = std::exchange(state.pending_row, std::nullopt);
    if (pending) {
        TweakRowState& row = state.rows.at(*pending);
        // Stored and not shown yet: the row's message is cleared below, and the rule brings this
        // one back with the fresh reading.
        if (message) state.outcomes.insert_or_assign(row.tweak.id, *message);
        // The switch keeps the requested position, and like every row stays unusable, until the
        // read that follows applies the rule with the fresh reading and this result.
        row.message.reset();
        row.enabled = false;
        state.settling = pending;
    }
    state.toggle_in_flight = false;
    if (state.reading) {
        // The running read may have begun before the change. The flag together with settling makes
        // on_states_read discard its readings and read again.
        state.reread_requested = true;
        return false;
    }
    state.reading = true;
    return true;
}

void on_copy_details(AdvancedPageState& state) {
    (void)shell::diagnostics::copy_details_to_clipboard(*state.shell);
    state.copied = true;
    refresh_page(state);
}

// Null until install has run on this thread, so the callbacks below test it.
std::shared_ptr<AdvancedPageState> current() {
    return slot();
}

std::shared_ptr<AdvancedPageState> install(const std::shared_ptr<shell::Shell>& shell,
                                           std::shared_ptr<AdvancedProvider> provider,
                                           std::vector<TweakRowState> rows) {
    auto state = std::make_shared<AdvancedPageState>();
    state->shell = shell;
    state->provider = std::move(provider);
    state->rows = std::move(rows);
    // Copied once; the page works with this value for as long as the state lives.
    state->elevated = shell->elevated;
    // Set before the callbacks are installed, because they find the state through the slot. A
    // second install replaces it, and callbacks from the first then reach the new state.
    slot() = state;

    auto& bridge = shell::guard(*shell).globals->advancedBridge;
    bridge.installToggleTweak([](int row, bool on) {
        if (const auto held = current()) on_toggle_tweak(held, row, on);
    });
    bridge.installCopyDetails([] {
        if (const auto held = current()) on_copy_details(*held);
    });
    // Needs the shell alone, and holds it weakly so that the bridge does not keep it alive.
    bridge.installOpenDataFolder([weak = std::weak_ptr<shell::Shell>(shell)] {
        if (const auto held = weak.lock()) shell::diagnostics::open_data_folder(*held);
    });
    shell::add_language_hook(*shell, [](i18n::Lang) {
        if (const auto held = current()) refresh_page(*held);
    });
    shell::add_page_hook(*shell, shell::Page::Advanced, [] {
        if (const auto held = current()) on_page_shown(held);
    });
    // Draws the rows as they were handed in. The first read waits until the page is shown.
    refresh_page(*state);
    return state;
}

} // namespace kes::ui::bridge::advanced
