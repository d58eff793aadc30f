/*
 * Holds the Home page's state and turns readings and run reports into the texts and numbers that
 * the page shows. Readings arrive through the observer set in install, pass to on_home_event and
 * end in refresh_page, which renders from a snapshot. A run reports through the RunReporter
 * overrides, which move the page between progress, a notice and the results view. Page writes go
 * through live_globals, so state can still change while there is no window to write to. Handlers
 * and hooks look the state up with page_state, which is per thread, so install has to run on the
 * UI thread. Notices are kept as messages and rendered on writing, which lets a language change
 * redo them.
 */
#include "bridge/home/home.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "appicons/extract.h"
#include "base/settings.h"
#include "bridge/result/result.h"
#include "health/sysinfo.h"
#include "i18n/numbers.h"
#include "jobs/catalogue.h"
#include "platform/timezone.h"
#include "shell/diagnostics.h"
#include "shell/window.h"
#include "undo/history.h"

namespace kes::ui::bridge::home {

namespace {

using i18n::Lang;
using i18n::Msg;
using jobs::HomeKind;
using jobs::HomeState;

// Each thread has its own copy of this pointer, and install_page_state sets the one of the calling
// thread. On any other thread page_state gives null, so work from elsewhere must be posted to the
// UI thread before it can reach the page.
thread_local std::shared_ptr<HomePageState> g_page_state;

constexpr int kDriveHealthMilliseconds = 600'000;
constexpr int kMemoryHealthMilliseconds = 1'800'000;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Home is the page on screen: its page, not the results view, in a window neither hidden nor covered.
bool home_on_screen(const globals::WindowBridge& window) {
    // The four conditions together decide whether live readings are worth running. Install uses
    // the result for the first value of live and again on each hidden or covered change.
    return window.currentPage() == static_cast<quint8>(shell::Page::Home) && !window.resultsShown() &&
           !window.windowHidden() && !window.windowCovered();
}

// Gives the local calendar date of a moment, or none for a time that is not finite, lies outside
// the zone range, cannot be converted or yields an impossible date.
std::optional<std::chrono::sys_days> local_day(double unix_seconds,
                                               const health::home_data::LocalTimeOf& local_time_of) {
    if (!std::isfinite(unix_seconds)) return std::nullopt;
    // Floor, not truncation, so times before 1970 stay in their own second: -0.5 becomes -1, not
    // 0. The range is compared as a double because converting an out-of-range double to an integer
    // is undefined.
    const double whole = std::floor(unix_seconds);
    if (whole < static_cast<double>(platform::kZoneFirstSecond) ||
        whole > static_cast<double>(platform::kZoneLastSecond))
        return std::nullopt;
    const auto local = local_time_of(static_cast<std::int64_t>(whole));
    if (!local) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(local->year), std::chrono::month(local->month),
                                           std::chrono::day(local->day)};
    if (!date.ok()) return std::nullopt;
    // As sys_days two dates can be subtracted to count whole days, with month lengths and leap
    // years taken care of.
    return std::chrono::sys_days(date);
}

// Chooses one message by precedence: missing permission first, then full success, then part or
// complete failure. With needs_admin 1 and failed 2 the text speaks of the one setting alone, as
// that is the case the user can act on at once.
Msg undo_notice_message(const undo::UndoSummary& summary) {
    if (summary.needs_admin > 0)
        return Msg::counted("One setting needs administrator permission to be put back. Use “Reopen as "
                            "administrator” in this app, then undo again.",
                            "{n} settings need administrator permission to be put back. Use “Reopen as "
                            "administrator” in this app, then undo again.",
                            summary.needs_admin);
    // From here needs_admin is 0, so no failures means nothing is left over. The restart hint
    // appears just when something was really put back.
    if (summary.failed == 0)
        return Msg::text(summary.undone > 0 ? "Everything is back the way it was. Restart to finish."
                                            : "Everything was already back the way it was.");
    if (summary.undone > 0)
        return Msg::counted(
            "Part of it is back. One setting couldn't be put back right now — try again later.",
            "Part of it is back. {n} settings couldn't be put back right now — try again later.",
            summary.failed);
    return Msg::counted("One setting couldn't be put back right now. Try again later.",
                        "{n} settings couldn't be put back right now. Try again later.", summary.failed);
}

// Builds the dialog shown after a run breaks off. The button ids are what the answer handler gets
// to tell the buttons apart, so they must stay in step with it.
shell::dialogs::DialogRequest failure_dialog(const Msg& lead) {
    using shell::dialogs::DialogButtonStyle;
    shell::dialogs::DialogRequest request;
    request.title = Msg::text("Something went wrong and the app stopped partway.");
    request.body = shell::diagnostics::copy_details_notice(lead, shell::diagnostics::Copy::NotYet);
    request.buttons = {{Msg::text("Open log folder"), "folder", DialogButtonStyle::Link},
                       {Msg::text("Copy details"), "copy", DialogButtonStyle::Text},
                       {Msg::text("OK"), "ok", DialogButtonStyle::Filled}};
    // Default and cancel are the same button, so confirming and dismissing the dialog both give
    // "ok".
    request.default_id = "ok";
    request.cancel_id = "ok";
    request.kind = shell::dialogs::DialogKind::Warning;
    return request;
}

// Each tick asks for that kind alone; a kind already being read is left alone.
void start_health_timers(const std::shared_ptr<HomePageState>& state) {
    // The slots hold the coordinator, not the page state. The timers are members of that state, so
    // a slot owning the state would keep it alive for good.
    const auto ask = [home = state->home_data](HomeKind kind) {
        return [home, kind] { home->request({kind}, false); };
    };
    QObject::connect(&state->drive_timer, &QTimer::timeout, ask(HomeKind::Disk));
    QObject::connect(&state->memory_timer, &QTimer::timeout, ask(HomeKind::Mem));
    state->drive_timer.start(kDriveHealthMilliseconds);
    state->memory_timer.start(kMemoryHealthMilliseconds);
}

// Without a text the flag goes false and the other values stay as last written. While the settings
// are still being checked the total keeps its old value and the number on is shown as 0.
void write_speed(globals::HomeBridge& bridge, const HomeState::Speed& speed, Lang lang) {
    const common::SpeedCount count = common::speed_count(speed.summary);
    const auto text = speed_text(speed.state, count, lang);
    // The flag tells the page whether to show the line at all, so it is written even when there is
    // no text to follow.
    bridge.writeHasSpeedSettingsText(text.has_value());
    if (!text) return;
    bridge.writeSpeedSettingsText(q(*text));
    const bool read = speed.state == HomeState::Load::Loaded;
    if (read) bridge.writeSpeedSettingsTotal(static_cast<int>(count.total));
    bridge.writeSpeedSettingsOn(read ? static_cast<int>(count.on) : 0);
}

} // namespace

// A failed reading and a loaded one with a total of 0 both give no line, so the page never says "0
// of 0". With 3 on out of 8 the result is "3 of 8 speed settings on".
std::optional<std::string> speed_text(HomeState::Load state, common::SpeedCount count, Lang lang) {
    if (state == HomeState::Load::None) return i18n::render(Msg::text("Checking your speed settings…"), lang);
    if (state == HomeState::Load::Failed || count.total == 0) return std::nullopt;
    return i18n::render(
        Msg::text("{n} of {total} speed settings on").set_u32("n", count.on).set_u32("total", count.total),
        lang);
}

// Calendar days count, not elapsed hours: a run at 23:50 seen at 00:10 is "yesterday" after 20
// minutes, and one at 00:10 seen at 23:50 is still "today".
std::string last_optimized_text(bool loaded, std::optional<double> last_run, double now,
                                const health::home_data::LocalTimeOf& local_time_of, Lang lang) {
    if (!loaded || !last_run || *last_run == 0) return {};
    const auto today = local_day(now, local_time_of);
    const auto then = local_day(*last_run, local_time_of);
    // A last run later than now, as after the clock was set back, would give a negative count and
    // is held at 0. If either date is unknown the count is 0 too, so the chip falls back to
    // "today".
    const auto days = today && then ? std::max<std::int64_t>((*today - *then).count(), 0) : 0;
    if (days == 0) return i18n::render(Msg::text("Last optimized today"), lang);
    if (days == 1) return i18n::render(Msg::text("Last optimized yesterday"), lang);
    return i18n::render(Msg::counted("Last optimized {n} day ago", "Last optimized {n} days ago",
                                     static_cast<std::uint64_t>(days)),
                        lang);
}

TileTexts dash_placeholder(const Msg& message, Lang lang) {
    return {"—", "", i18n::render(message, lang)};
}

// The number and its unit come apart from size_text because the tile writes them to separate
// properties. The two states without a number share the dash and differ in their caption.
TileTexts junk_texts(const HomeState::Junk& junk, Lang lang) {
    if (junk.state == HomeState::Load::None) return dash_placeholder(Msg::text("Checking…"), lang);
    if (junk.state == HomeState::Load::Failed) return dash_placeholder(Msg::text("Couldn't check"), lang);
    const std::string caption = i18n::render(Msg::text("can be cleaned up"), lang);
    auto [value, unit] = result::size_text(junk.bytes, lang);
    return {std::move(value), std::move(unit), caption};
}

// The progress bar and the gauge get the same fraction, so they cannot drift apart. During a run
// the gauge belongs to these texts, which is why processor_card leaves it alone while progress is
// set.
void set_progress(globals::HomeBridge& bridge, const StepTexts& texts) {
    bridge.writeProgressFraction(texts.fraction);
    bridge.writeGaugeFraction(texts.fraction);
    bridge.writeGaugeValue(q(texts.step_number));
    bridge.writeGaugeDetail(q(texts.of_total));
    bridge.writeProgressStepIndex(texts.step_index);
    bridge.writeProgressStepText(q(texts.step_label));
    bridge.writeProgressStepDetail(q(texts.step_detail));
    bridge.writeProgressStepFull(q(texts.step_line));
    bridge.writeProgressStepBare(q(texts.step_text));
}

// The local time source and the icon extractor are plain members with system defaults, so they can
// be replaced after construction. The timers exist from here on but do not run until install
// starts them.
HomePageState::HomePageState(std::shared_ptr<shell::Shell> shell_record, std::shared_ptr<RunState> run_record,
                             std::shared_ptr<jobs::HomeTasks> home)
    : shell(std::move(shell_record)), run(std::move(run_record)), home_data(std::move(home)),
      local_time_of([](std::int64_t seconds) { return platform::local_time_of(seconds); }),
      extract_icon(appicons::extract_icon_rgba) {}

// The thread is compared first, so another thread returns before the window pointer is read.
// Callers must test the result at each use, since the window may go while a run or reading
// continues.
globals::SharedGlobals* HomePageState::live_globals() const {
    if (QThread::currentThread() != shell->ui_thread || !shell->window.window) return nullptr;
    return shell->window.globals.data();
}

// Rewrites the part of the page that belongs to one kind of reading. It works from one snapshot,
// so the texts of a kind agree with each other even if a newer result is stored meanwhile.
void HomePageState::refresh_page(HomeKind kind) {
    const Lang lang = shell->current_language;
    const HomeState data = home_data->snapshot();
    globals::SharedGlobals* g = live_globals();
    if (kind == HomeKind::Speed) {
        // A failed speed reading counts as loaded here. The time of the last run is separate from
        // the settings' own result, so the chip can still show it when the settings could not be
        // read.
        const bool loaded = data.speed.state != HomeState::Load::None;
        const auto last_run =
            data.speed.last_run.found ? std::optional<double>(data.speed.last_run.time) : std::nullopt;
        const std::string chip =
            last_optimized_text(loaded, last_run, shell->ctx.clock->wall_now(), local_time_of, lang);
        if (!g) return;
        write_speed(g->homeBridge, data.speed, lang);
        // The chip is written with the speed line because the last run time is part of the speed
        // data. There is no separate kind that would refresh it.
        g->homeBridge.writeLastOptimizedText(q(chip));
    } else if (kind == HomeKind::Junk) {
        const TileTexts junk = junk_texts(data.junk, lang);
        if (!g) return;
        g->homeBridge.writeJunkValue(q(junk.value));
        g->homeBridge.writeJunkStatus(q(junk.unit));
        g->homeBridge.writeJunkDetail(q(junk.caption));
    } else if (kind == HomeKind::Startup) {
        refresh_startup_tile(*this);
    } else if (kind == HomeKind::Disk) {
        refresh_drive_lines(*this);
    } else {
        refresh_memory_line(*this);
    }
}

// Handles three cases: a cancelled junk scan changes nothing here, a stored result redraws its
// part, and what remains is the start of a reading.
void HomePageState::on_home_event(const jobs::HomeCommand& command) {
    using Type = jobs::HomeCommand::Type;
    if (command.type == Type::CancelJunkScan) return;
    if (command.type == Type::Changed) {
        refresh_page(command.kind);
        // The results view has a speed card of its own fed by the same data, so it is refreshed
        // along with the Home page.
        if (command.kind == HomeKind::Speed) result::refresh_speed_card(*shell, home_data->snapshot().speed);
        return;
    }
    // Starting a running QTimer begins its interval again. If a drive reading starts for another
    // reason 500 s into the 600 s period, the next tick comes 600 s after it instead of 100 s.
    if (command.kind == HomeKind::Disk) drive_timer.start();
    if (command.kind == HomeKind::Mem) memory_timer.start();
}

// Renders the stored notice again in the current language, or clears the line when there is none.
void HomePageState::set_status_text() {
    std::string text;
    int kind = 0;
    bool offers_admin = false;
    if (notice) {
        text = i18n::render(notice->message, shell->current_language);
        // The page uses 0 for no notice, so the stored kinds move up by one: information 0 becomes
        // 1 and warning 1 becomes 2.
        kind = notice->kind + 1;
        offers_admin = notice->offers_admin;
    }
    globals::SharedGlobals* g = live_globals();
    if (!g) return;
    g->homeBridge.writeStatusMessageKind(kind);
    g->homeBridge.writeStatusMessage(q(text));
    g->homeBridge.writeHasStatusMessage(offers_admin);
}

// Writes the full progress display from state, for the start of a run and for a language change in
// the middle of one. Without progress it just makes sure the page does not show a run.
void HomePageState::progress_texts() {
    const Lang lang = shell->current_language;
    globals::SharedGlobals* g = live_globals();
    if (!progress) {
        if (g) g->homeBridge.writeRunning(false);
        return;
    }
    const std::string heading = run_heading(is_optimization, lang);
    const StepTexts texts = step_text(*progress, lang);
    QStringList names;
    for (const std::string& name : step_names(lang))
        names << q(name);
    // The list of step names describes an optimization of the full length. An undo, or a run with
    // another total, would not line up with it, so the list stays hidden.
    const bool show_steps = is_optimization && progress->total == kOptimizeSteps;
    const std::string label = i18n::render(Msg::text("Current step"), lang);
    if (!g) return;
    g->homeBridge.writeRunTitle(q(heading));
    g->homeBridge.writeProgressSteps(names);
    g->homeBridge.writeShowProgressSteps(show_steps);
    set_progress(g->homeBridge, texts);
    g->homeBridge.writeGaugeLabel(q(label));
    // The gauge shows a step during a run, so it must not be marked as a live processor reading.
    // Running is set last, when the texts are already in place.
    g->homeBridge.writeLive(false);
    g->homeBridge.writeRunning(true);
}

void HomePageState::message(const Msg& text) {
    shell::show_message(*shell, text);
}

bool HomePageState::results_shown() {
    const globals::SharedGlobals* g = live_globals();
    return g && g->windowBridge.resultsShown();
}

// Optimizing and undoing start the page's own progress display, and idle ends it. Any other mode
// leaves that display alone and puts a waiting text in the results view.
void HomePageState::run_mode(std::uint32_t mode, std::uint64_t count) {
    if (mode == kOptimizing || mode == kUndoing) {
        // A notice from an earlier run no longer applies once a new run begins, so it goes before
        // the progress appears.
        notice.reset();
        set_status_text();
        progress = new_progress(mode, count);
        is_optimization = mode != kUndoing;
        progress_texts();
        return;
    }
    if (mode == kIdle) {
        // Progress must be gone before processor_card is called below, as that returns at once
        // while a run has the gauge.
        progress.reset();
        live_readings.cpu = {};
        // A sample that arrived during the run was marked as seen without its processor value
        // being used. Forgetting its number lets the next wake-up take that sample again if it is
        // still the latest.
        live_readings.last_sample_id.reset();
        result::result_texts(*shell, std::nullopt);
        if (globals::SharedGlobals* g = live_globals()) {
            g->homeBridge.writeRunning(false);
            // Renamed before its level leaves the run's: a screen reader takes each change with the name
            // it last heard, and would hear the step at the load's level.
            const Lang lang = shell->current_language;
            g->homeBridge.writeGaugeLabel(q(processor_texts(live_readings.cpu, live, lang).label));
        }
        processor_card(*this);
        return;
    }
    result::result_texts(*shell, Msg::text("Putting everything back…"));
}

// A step is ignored when no progress is kept, as with an undo started under a mode that has none.
// Otherwise the step replaces the number and text, while the total from the start of the run
// stays.
void HomePageState::step(std::uint32_t index, const std::string& text) {
    if (!progress) return;
    progress->step = index;
    progress->text = text;
    const StepTexts texts = step_text(*progress, shell->current_language);
    if (globals::SharedGlobals* g = live_globals()) set_progress(g->homeBridge, texts);
}

// Saved under "last_optimized" so that the time outlasts the process. Install reads the setting
// back and hands it to the coordinator.
void HomePageState::set_last_optimized(double time) {
    shell::save_setting(*shell, "last_optimized", base::pyjson::JsonValue(time));
}

void HomePageState::refresh_animation() {
    if (globals::SharedGlobals* g = live_globals())
        shell::window::refresh_animation_setting(*shell->ctx.spi, g->motion);
}

// Ends a successful optimization: the gauge returns to the processor, the result is handed over,
// and then the view opens on finished content.
void HomePageState::show_result(optimize::OptimizeResult result) {
    run_mode(kIdle, 0);
    memory_disk_cards(*this);
    std::vector<std::string> notes;
    // Rendered in English whatever the display language, because show_undo_log_problem compares
    // English texts. This must come before the result is moved away below.
    for (const i18n::SizedMsg& note : result.notes)
        notes.push_back(i18n::render_sized(note, Lang::En));
    result::result_texts(*shell, std::nullopt);
    result::show_new_result(*shell, std::move(result), home_data->snapshot().speed);
    if (live_globals()) shell::set_results_shown(*shell, true);
    show_undo_log_problem(notes);
}

// The shared ending of an undo and of a failed run. It refreshes the cards and stale readings,
// since the run may have changed what they show, and leaves the results view.
void HomePageState::back_to_idle() {
    run_mode(kIdle, 0);
    memory_disk_cards(*this);
    home_data->refresh_stale();
    refresh_can_undo();
    if (live_globals()) shell::set_results_shown(*shell, false);
}

// Returning to idle comes first, then the notice goes onto the restored page. With undone 5 and
// failed 2 it is a warning that part is back, with no administrator offer.
void HomePageState::undo_summary(const undo::UndoSummary& summary) {
    back_to_idle();
    notice = StatusNotice{undo_notice_message(summary),
                          static_cast<std::uint8_t>(summary.needs_admin > 0 || summary.failed > 0),
                          summary.needs_admin > 0};
    set_status_text();
    // A pending problem of the undo log replaces the notice set just above, as there is room for
    // one notice at a time.
    show_undo_log_problem({});
}

void HomePageState::failed() {
    back_to_idle();
    const Msg lead = Msg::text("Anything it already changed can still be undone from the main screen.");
    // The same lead goes into the dialog and its answer handler, so both work from one wording.
    shell::show_dialog(*shell, failure_dialog(lead), shell::diagnostics::error_dialog_answer(shell, lead));
}

// The callback holds no page: it looks one up when the count arrives, so a late answer after the
// page is gone is dropped. A failed count is taken as 0, which withdraws the undo offer.
void HomePageState::refresh_can_undo() {
    jobs::start_undo_count(*shell->tasks, run->provider, [](jobs::JobOutcome<std::size_t> outcome) {
        if (const auto state = page_state()) state->undo_counted(outcome.is_ok() ? outcome.value() : 0);
    });
}

void HomePageState::undo_counted(std::size_t count) {
    // The count is kept in the run state even when there is no window to write to.
    run->undoable = count;
    if (globals::SharedGlobals* g = live_globals()) g->homeBridge.writeCanUndo(count > 0);
    // A log that could not be read says so, as the count is then none.
    show_undo_log_problem({});
}

void HomePageState::show_undo_log_problem(const std::vector<std::string>& texts) {
    const kes::UndoLogNotice problem = undo::history::take_notice(*shell->ctx.history);
    if (problem.kind == kes::UndoLogNotice::Kind::None) return;
    const Msg text = undo::history::notice_message(problem);
    const std::string english = i18n::render(text, Lang::En);
    // The result view already lists these notes, so a problem with the same English wording would
    // be told twice.
    if (std::find(texts.begin(), texts.end(), english) != texts.end()) return;
    notice = StatusNotice{text, 1, false};
    set_status_text();
}

void install_page_state(std::shared_ptr<HomePageState> state) {
    g_page_state = std::move(state);
}

// Returns a shared pointer by value, so the caller keeps the state alive for the length of its
// work even if another is installed meanwhile.
std::shared_ptr<HomePageState> page_state() {
    return g_page_state;
}

// Differs from back_to_idle in that no run is ended, since the run was over before its result
// could be closed.
void on_result_closed() {
    const auto state = page_state();
    if (!state) return;
    memory_disk_cards(*state);
    state->home_data->refresh_stale();
    state->refresh_can_undo();
    if (state->live_globals()) shell::set_results_shown(*state->shell, false);
}

void on_set_compact_cards(bool compact) {
    const auto state = page_state();
    if (!state) return;
    // Stored before the refreshes, so the two functions that get this state see the new layout.
    state->compact_cards = compact;
    state->refresh_page(HomeKind::Disk);
    state->refresh_page(HomeKind::Mem);
}

void on_undo_all_from_result() {
    if (const auto state = page_state()) spawn_undo_all(*state->run);
}

// Time may have passed while another page was open, so the cards are read again now, stale
// readings are asked for and the undo offer is counted afresh.
void on_page_shown() {
    const auto state = page_state();
    if (!state) return;
    memory_disk_cards(*state);
    state->home_data->refresh_stale();
    state->refresh_can_undo();
}

// Writes the translated texts of the page again from stored state. Install also calls it at the
// end to fill the page for the first time.
void on_language_changed() {
    const auto state = page_state();
    if (!state) return;
    const Lang lang = state->shell->current_language;
    // Rendered as an empty text unless the process runs under another user's administrator
    // account, so writing it also clears an earlier notice.
    const std::string admin_notice =
        state->shell->elevated_as_other_user
            ? i18n::render(Msg::text("You're running as a different administrator account. Settings will "
                                     "change for that account, not yours."),
                           lang)
            : std::string();
    if (globals::SharedGlobals* g = state->live_globals()) {
        g->homeBridge.writeAdminAccountNotice(q(admin_notice));
        g->homeBridge.writeGraphicsName(q(i18n::render(state->graphics_name, lang)));
    }
    state->set_status_text();
    memory_disk_cards(*state);
    processor_card(*state);
    temperature_words(*state);
    for (HomeKind kind : jobs::kAllHomeKinds)
        state->refresh_page(kind);
    // During a run this restores the step texts in the new language; processor_card above has then
    // left the gauge untouched.
    state->progress_texts();
}

// Order matters here: the states are built and installed first, then the handlers and hooks that
// look them up, and the first texts and readings come last.
void install(const std::shared_ptr<shell::Shell>& shell,
             std::shared_ptr<kes::bridge::home::OptimizeProvider> provider,
             std::shared_ptr<jobs::HomeTasks> home_data, LiveServices live) {
    // The run state is made first because the page takes it, and the page is then set as its
    // observer. From there on run reports reach the RunReporter overrides above.
    auto run = std::make_shared<RunState>(
        RunState{shell->tasks, home_data, std::move(provider), shell->ctx.clock, {}, false});
    auto page = std::make_shared<HomePageState>(shell, run, home_data);
    run->observer = page;
    globals::SharedGlobals& g = *shell::guard(*shell).globals;
    page->live = home_on_screen(g.windowBridge);
    page->compact_cards = g.windowBridge.compactLayout();
    page->graphics_name = health::sysinfo::gpu_name(*shell->ctx.registry);
    // The services must be in place before anything draws the memory and drive cards, since
    // memory_disk_cards calls them directly.
    page->live_readings.services = std::move(live);
    // Given to the coordinator before the first texts are written, so the chip's data includes the
    // last run of an earlier session.
    if (const auto last = base::settings::last_optimized(shell->settings))
        home_data->set_last_optimized(true, *last);
    install_run_state(run);
    install_page_state(page);

    QThread* ui_thread = shell->ui_thread;
    // Events may come from a worker thread, where page_state would find nothing. They run directly
    // on the UI thread and are posted to it otherwise.
    home_data->set_observer([ui_thread, poster = shell->tasks->poster()](const jobs::HomeCommand& command) {
        // The command is copied into the closure because a posted call runs after the observer has
        // returned, when the reference may no longer be valid.
        const auto handle = [command] {
            if (const auto state = page_state()) state->on_home_event(command);
        };
        if (QThread::currentThread() == ui_thread) {
            handle();
            return;
        }
        poster->post(handle);
    });
    start_health_timers(page);
    g.homeBridge.installSetCompactCards(on_set_compact_cards);
    g.homeBridge.installUndoAll(on_undo_all);
    g.resultBridge.installUndoAll(on_undo_all_from_result);
    g.resultBridge.installCloseResults(on_result_closed);
    g.homeBridge.installSetLive(on_set_live);
    // The page reports its own showing and hiding once it is made; a window started hidden has no page
    // yet, so the window's hiding, covering and showing are followed here too (a second report changes
    // nothing).
    const auto follow_window = [&window = g.windowBridge] { on_set_live(home_on_screen(window)); };
    QObject::connect(&g.windowBridge, &globals::WindowBridge::windowHiddenChanged, &g.homeBridge,
                     follow_window);
    QObject::connect(&g.windowBridge, &globals::WindowBridge::windowCoveredChanged, &g.homeBridge,
                     follow_window);
    // Likewise the compact layout, which may change before the page is made.
    QObject::connect(&g.windowBridge, &globals::WindowBridge::compactLayoutChanged, &g.homeBridge,
                     [&window = g.windowBridge] {
                         // The comparison skips a change that the page has already reported, which
                         // spares a second redraw of both lines.
                         const auto state = page_state();
                         if (state && state->compact_cards != window.compactLayout())
                             on_set_compact_cards(window.compactLayout());
                     });
    shell::add_page_hook(*shell, shell::Page::Home, on_page_shown);
    shell::add_language_hook(*shell, [](Lang) { on_language_changed(); });
    // A second hook, because the results view has texts of its own. It is redrawn from the latest
    // speed data.
    shell::add_language_hook(*shell, [](Lang) {
        if (const auto state = page_state())
            result::show_result(*state->shell, state->home_data->snapshot().speed, false);
    });

    // Returns without starting anything when the window begins hidden or covered. on_set_live
    // starts the readings once Home is on screen.
    start_live_readings(page);
    page->refresh_can_undo();
    on_language_changed();
    // The page may be on show from the start, so no page switch asks for its first readings.
    home_data->request({jobs::kAllHomeKinds.begin(), jobs::kAllHomeKinds.end()}, false);
}

} // namespace kes::ui::bridge::home
