/*
 * Runs the Fix-it page from one shared state that install creates and each callback looks up again
 * through current(). A press passes on_run_tool's checks, then a question if the tool has one, and
 * ends in start_tool, which marks the row and starts the job. Progress and the outcome come back
 * by row index, change the cell and redraw the page through refresh_page. The Recycle Bin and
 * memory readings run beside this, each with a flag that keeps a second one from starting while
 * the first is under way.
 */
#include "bridge/fixit/fixit.h"

#include <QTimer>

#include <algorithm>

#include "base/logging.h"
#include "jobs/catalogue.h"
#include "shell/diagnostics.h"
#include "shell/dialogs.h"

namespace kes::ui::bridge::fixit {

namespace {

using i18n::Msg;

constexpr std::string_view kTarget = "Kestrune::fixit";

// One slot per thread: only the thread that called install finds the state, any other gets null
// from current().
std::shared_ptr<FixitPageState>& slot() {
    thread_local std::shared_ptr<FixitPageState> state;
    return state;
}

// Measured on the monotonic clock, so a change of the PC's time of day doesn't disturb the memory
// check's interval.
double seconds_since_created(const FixitPageState& state) {
    const auto elapsed = state.shell->ctx.clock->monotonic_now() - state.created;
    return std::chrono::duration<double>(elapsed).count();
}

bool change_running(const FixitPageState& state) {
    return state.shell->tasks->registry()->another_change_running();
}

// The answer handler keeps only the row index, and on_confirm_answer looks the state up anew and
// checks again whether the tool may start.
void ask(const std::shared_ptr<FixitPageState>& state, std::size_t row) {
    const FixToolDef& tool = *state->cell.rows[row].tool;
    shell::dialogs::DialogRequest request;
    request.title = Msg::text(std::string(tool.title));
    request.body = tool.confirm == ConfirmKind::RecycleBin
                       ? recycle_bin_confirm_text(state->cell, state->shell->current_language)
                       : Msg::text(std::string(tool.question));
    request.buttons = {
        {Msg::text("Cancel"), "cancel", shell::dialogs::DialogButtonStyle::Outlined},
        {Msg::text(std::string(tool.action)), "go", shell::dialogs::DialogButtonStyle::Filled}};
    // Cancel is both the default and the cancel answer, so the tool starts only when the "go"
    // button is chosen.
    request.default_id = "cancel";
    request.cancel_id = "cancel";
    request.kind = shell::dialogs::DialogKind::Question;
    shell::show_dialog(*state->shell, std::move(request), [row](const std::string& answer) {
        on_confirm_answer(answer, row);
        return shell::dialogs::DialogAnswerOutcome(shell::dialogs::Close{});
    });
}

// The text arrives already rendered by restart_prompt_text, which is why it goes in as raw.
void show_restart_advice(FixitPageState& state, const FixToolDef& tool, const std::string& text) {
    shell::dialogs::DialogRequest request =
        shell::dialogs::message_request(Msg::text(std::string(tool.title)));
    request.body = Msg::raw(text);
    shell::show_dialog(*state.shell, std::move(request), [](const std::string&) {
        return shell::dialogs::DialogAnswerOutcome(shell::dialogs::Close{});
    });
}

} // namespace

void install(const std::shared_ptr<shell::Shell>& shell,
             std::shared_ptr<kes::bridge::fixit::FixitProvider> provider) {
    auto state = std::make_shared<FixitPageState>();
    state->created = shell->ctx.clock->monotonic_now();
    state->shell = shell;
    state->provider = std::move(provider);
    state->cell = new_cell(shell->elevated);
    // The slot is filled before the callbacks and hooks are installed, because they all find the
    // state through current() and do nothing when it is null.
    slot() = state;
    globals::FixitBridge& bridge = shell::guard(*shell).globals->fixitBridge;
    bridge.installRunTool([](const QString& id) { on_run_tool(id.toStdString()); });
    bridge.installCopyDetails([] { on_copy_details(); });
    bridge.installOpenDataFolder([shell] { shell::diagnostics::open_data_folder(*shell); });
    shell::add_language_hook(*shell, [](i18n::Lang) { on_language_changed(); });
    shell::add_page_hook(*shell, shell::Page::Fixit, [] { start_memory_health_check(); });
    refresh_page(*state);
}

std::shared_ptr<FixitPageState> current() {
    return slot();
}

void refresh_page(FixitPageState& state) {
    globals::SharedGlobals* shared = state.shell->window.globals;
    // Without the window's globals there is nothing to draw on; the cell stays up to date all the
    // same.
    if (!shared) return;
    const i18n::Lang lang = state.shell->current_language;
    globals::FixitBridge& bridge = shared->fixitBridge;
    sync_rows(bridge.quickFixesRows(), tool_rows(state.cell, true, lang));
    sync_rows(bridge.deeperRepairsRows(), tool_rows(state.cell, false, lang));
    bridge.writeShowAdminNotice(!state.cell.elevated);
    const Msg hint = Msg::text("Stays on this PC until you paste it somewhere");
    // The "Copied" form stays until the next tool starts, as start_tool clears the flag.
    const Msg note = state.cell.copied ? Msg::text("Copied. {note}.").set_msg("note", hint) : hint;
    bridge.writeCopyNote(QString::fromStdString(i18n::render(note, lang)));
}

// Refusals that the row itself already shows are silent; only a change running elsewhere gets a
// message. The silent ones repeat can_run's conditions in rows.cpp, so the two must be changed
// together.
void on_run_tool(std::string_view id) {
    const auto state = current();
    if (!state) return;
    const auto row = find_tool(state->cell, id);
    if (!row) return;
    const FixitCell& cell = state->cell;
    const FixToolDef& tool = *cell.rows[*row].tool;
    const bool busy = change_running(*state);
    if (cell.running_tool) return;
    if (tool.needs_admin && !cell.elevated) return;
    // Only a bin known to be empty is refused. While its content is not yet read or couldn't be
    // read, the tool may run.
    if (tool.id == "bin" && cell.bin_state == BinState::Known && cell.bin.items == 0) return;
    if (busy) {
        shell::show_message(
            *state->shell,
            Msg::text("Something else is still running. Please wait a moment, then try again."));
        return;
    }
    if (tool.confirm == ConfirmKind::None) {
        start_tool(state, *row);
        return;
    }
    ask(state, *row);
}

// Time has passed since the question opened, so a tool or another change may have started
// meanwhile; both are checked again here.
void on_confirm_answer(const std::string& answer, std::size_t row) {
    const auto state = current();
    if (!state || answer != "go" || state->cell.running_tool || change_running(*state)) return;
    // Starts from the event loop, once the answer handler has returned.
    QTimer::singleShot(0, [state, row] { start_tool(state, row); });
}

void start_tool(const std::shared_ptr<FixitPageState>& state, std::size_t row) {
    FixitCell& cell = state->cell;
    // Tested once more because the start after a question is deferred, and another start may have
    // come first.
    if (cell.running_tool) return;
    FixToolEntry& entry = cell.rows.at(row);
    // The row is marked and drawn before the job is started, so the outcome handler finds a
    // running row to close. The previous result stays in the entry, and tool_row hides it while
    // the tool runs.
    cell.running_tool = row;
    entry.running = true;
    entry.status = Msg::text("Starting…");
    entry.indeterminate = true;
    entry.failed = false;
    entry.progress = 0.0;
    cell.copied = false;
    refresh_page(*state);
    base::logging::info(kTarget, "Started the Fix-it tool \"{}\"", entry.tool->title);
    if (entry.tool->id == "memory" && state->shell->released_by_hand) state->shell->released_by_hand();
    auto on_step = std::make_shared<const repair::Progress::Handler>(
        [row](std::uint32_t n, const std::string& text) { on_tool_progress(row, n, text); });
    // A thread that cannot start comes back as an error outcome, so the row is never left running.
    jobs::start_fixit_tool(*state->shell->tasks, state->provider->repair_actions(),
                           std::string(entry.tool->id), std::move(on_step),
                           [row](jobs::JobOutcome<repair::RepairOutcome> outcome) {
                               on_tool_finished(std::move(outcome), row);
                           });
}

void on_copy_details() {
    const auto state = current();
    if (!state) return;
    shell::diagnostics::copy_details_to_clipboard(*state->shell);
    state->cell.copied = true;
    refresh_page(*state);
}

void on_language_changed() {
    if (const auto state = current()) refresh_page(*state);
}

// The flag and the time are checked separately: the flag covers a reading still on its way, the
// time one that has arrived. A reading that arrived at 100 s makes a showing at 1500 s skip the
// check, and one at 1900 s starts it again.
void start_memory_health_check() {
    const auto state = current();
    if (!state) return;
    spawn_recycle_bin_info(*state);
    FixitCell& cell = state->cell;
    const double now = seconds_since_created(*state);
    const bool recent = cell.last_memory_check && now - *cell.last_memory_check < kMemoryCheckSeconds;
    if (!cell.memory_job_running && !recent) {
        // Set before the start and cleared first thing in on_memory_health, on failure too, or no
        // later showing could read again.
        cell.memory_job_running = true;
        jobs::start_memory_health_check(*state->shell->tasks, state->provider,
                                        [](jobs::JobOutcome<health::memhealth::MemoryHealth> outcome) {
                                            on_memory_health(std::move(outcome));
                                        });
    }
    refresh_page(*state);
}

void spawn_recycle_bin_info(FixitPageState& state) {
    if (state.cell.bin_job_running) return;
    state.cell.bin_job_running = true;
    jobs::start_recycle_bin_info(*state.shell->tasks, state.provider,
                                 [](jobs::JobOutcome<std::optional<repair::RecycleBinInfo>> outcome) {
                                     on_recycle_bin_info(std::move(outcome));
                                 });
}

void on_tool_progress(std::size_t row, std::uint32_t n, const std::string& text) {
    const auto state = current();
    if (!state) return;
    FixitCell& cell = state->cell;
    // A step that arrives after the tool has finished is ignored, since restart_prompt_text has
    // already cleared the running mark.
    if (row < cell.rows.size() && cell.rows[row].running) {
        FixToolEntry& entry = cell.rows[row];
        if (!text.empty()) entry.status = Msg::raw(text);
        // The number is the percentage plus one, and 0 means a text without one. So 1 is 0 % and
        // leaves the moving bar as it is, 43 sets 0.42, and 150 is capped at 1.0. Once a real
        // percentage has shown, a return to 0 % is drawn as well.
        if (n >= 1 && entry.tool->shows_percent) {
            const std::uint32_t percent = n - 1;
            if (!entry.indeterminate || percent > 0) {
                entry.indeterminate = false;
                entry.progress = static_cast<double>(std::min<std::uint32_t>(percent, 100)) / 100.0;
            }
        }
    }
    refresh_page(*state);
}

void on_tool_finished(jobs::JobOutcome<repair::RepairOutcome> outcome, std::size_t row) {
    const auto state = current();
    if (!state) return;
    const i18n::Lang lang = state->shell->current_language;
    const bool ok = outcome.is_ok();
    // This also closes the row and frees the page for the next tool. A job error is first turned
    // into an ordinary result, so both endings take the same path.
    const RestartPrompt prompt = restart_prompt_text(
        state->cell, row, ok ? std::move(outcome.value()) : failure_result(outcome.text()), lang);
    // Set only when the job itself failed; a repair that ran and reported a bad result shows
    // through its tone instead.
    if (!ok) state->cell.rows[row].failed = true;
    finish_tool(*state, row, prompt);
}

void finish_tool(FixitPageState& state, std::size_t row, const RestartPrompt& prompt) {
    refresh_page(state);
    // Emptying the bin makes the known count stale, so it is read again, whether or not the tool
    // succeeded.
    if (prompt.is_bin) spawn_recycle_bin_info(state);
    if (!state.shell->window.globals) return;
    if (prompt.text) show_restart_advice(state, *state.cell.rows[row].tool, *prompt.text);
}

void on_recycle_bin_info(jobs::JobOutcome<std::optional<repair::RecycleBinInfo>> outcome) {
    const auto state = current();
    if (!state) return;
    FixitCell& cell = state->cell;
    cell.bin_job_running = false;
    // Unavailable covers both a failed job and one that came back without a value; is_ok is tested
    // first, so value() is read only from a good outcome.
    const bool known = outcome.is_ok() && outcome.value().has_value();
    cell.bin_state = known ? BinState::Known : BinState::Unavailable;
    // After a failed reading the old numbers stay in the cell, so bin_state must be checked before
    // they are used.
    if (known) cell.bin = *outcome.value();
    refresh_page(*state);
}

void on_memory_health(jobs::JobOutcome<health::memhealth::MemoryHealth> outcome) {
    const auto state = current();
    if (!state) return;
    FixitCell& cell = state->cell;
    cell.memory_job_running = false;
    // A failed reading keeps the last good one and its time, so the throttle counts from that.
    if (!outcome.is_ok()) return;
    cell.memory_health = std::move(outcome.value());
    cell.last_memory_check = seconds_since_created(*state);
    refresh_page(*state);
}

} // namespace kes::ui::bridge::fixit
