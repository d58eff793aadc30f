/*
 * Carries a run from the button to its outcome as a chain of callbacks that find their shared
 * state through run_state() instead of capturing it. An optimisation passes through
 * start_optimization_flow, the junk scan's stop, spawn_optimization and on_optimization_finished;
 * an undo-all goes straight to spawn_undo_all. The starting flag bridges the time in which no job
 * is registered yet, and each way out of a start must clear it.
 */
#include "bridge/home/run.h"

#include "jobs/catalogue.h"
#include "shell/busy_texts.h"

namespace kes::ui::bridge::home {

namespace {

using i18n::Msg;
using jobs::HomeKind;

// Each thread has its own pointer, so run_state() is null on a thread that never installed one.
thread_local std::shared_ptr<RunState> g_run_state;

void tell(const RunState& state, const Msg& message) {
    if (const auto observer = state.observer.lock()) observer->message(message);
}

// The run state a job's outcome goes on with; a failed job ends the run there and gives none.
template <class T> std::shared_ptr<RunState> succeeded_run(const jobs::JobOutcome<T>& outcome) {
    // A non-null result also tells the caller that outcome.value() may be read.
    const auto state = run_state();
    if (!state) return nullptr;
    if (outcome.is_ok()) return state;
    end_run(*state);
    return nullptr;
}

} // namespace

void install_run_state(std::shared_ptr<RunState> state) {
    g_run_state = std::move(state);
}

// Returns an owning copy, so the state outlives the callback using it even if another is installed
// meanwhile.
std::shared_ptr<RunState> run_state() {
    return g_run_state;
}

void start_optimization_flow(bool restore_point) {
    const auto state = run_state();
    if (!state || busy_on_other_page(*state)) return;
    // Set only after the busy check, which would otherwise refuse this very start. It stays set
    // while the scan is being stopped, so a second request gets the busy message.
    state->starting = true;
    if (state->home_tasks->stop_junk_scan(0)) {
        spawn_optimization(*state, restore_point);
        return;
    }
    jobs::start_stop_junk_scan(*state->tasks, state->home_tasks,
                               [restore_point](jobs::JobOutcome<bool> outcome) {
                                   on_junk_scan_stopped(std::move(outcome), restore_point);
                               });
}

bool busy_on_other_page(RunState& state) {
    if (!state.tasks->registry()->another_change_running() && !state.starting) return false;
    tell(state, Msg::text(shell::busy_texts::kChangeOnAnotherPage));
    return true;
}

bool start_refused_busy() {
    const auto state = run_state();
    return state && busy_on_other_page(*state);
}

void on_junk_scan_stopped(jobs::JobOutcome<bool> outcome, bool restore_point) {
    // A failed stop job counts as a scan still running; value() is read only when the outcome is
    // ok.
    start_optimization_when_idle(outcome.is_ok() && outcome.value(), restore_point);
}

void start_optimization_when_idle(bool scan_stopped, bool restore_point) {
    const auto state = run_state();
    if (!state) return;
    if (scan_stopped) {
        spawn_optimization(*state, restore_point);
        return;
    }
    // The start is given up here. Left set, the flag would make every later start look busy.
    state->starting = false;
    tell(*state, Msg::text(shell::busy_texts::kAlmostDone));
}

void spawn_optimization(RunState& state, bool restore_point) {
    state.home_tasks->refresh_pending({HomeKind::Speed, HomeKind::Junk});
    // The observer learns the mode before the job starts, so no step can reach it ahead of the
    // mode.
    if (const auto observer = state.observer.lock()) observer->run_mode(kOptimizing, 0);
    // A thread that cannot start still hands the continuation its error, which ends the run.
    jobs::start_optimization(*state.tasks, state.provider, restore_point, on_run_progress,
                             on_optimization_finished);
    // Cleared only once the job has been started; from then on the task registry answers the busy
    // check.
    state.starting = false;
}

void on_optimization_finished(jobs::JobOutcome<optimize::OptimizeResult> outcome) {
    const auto state = succeeded_run(outcome);
    if (!state) return;
    const auto observer = state->observer.lock();
    if (observer) observer->refresh_animation();
    const double now = state->clock->wall_now();
    if (observer) observer->set_last_optimized(now);
    state->home_tasks->set_last_optimized(true, now);
    state->home_tasks->request({}, true);
    // Last, because it moves the result out of the outcome.
    if (observer) observer->show_result(std::move(outcome.value()));
}

void on_undo_all() {
    if (const auto state = run_state()) spawn_undo_all(*state);
}

// Nothing is undone without an observer to report to. On the Home page the last undoable count
// goes along as the run's number of steps; from the results view the count is 0.
void spawn_undo_all(RunState& state) {
    if (busy_on_other_page(state)) return;
    const auto observer = state.observer.lock();
    if (!observer) return;
    if (observer->results_shown())
        observer->run_mode(kUndoingFromResults, 0);
    else
        observer->run_mode(kUndoing, state.undoable);
    state.home_tasks->refresh_pending({HomeKind::Speed});
    // As with the optimisation, a thread that cannot start ends in the continuation's failure path.
    jobs::start_undo_all(*state.tasks, state.provider, on_run_progress, on_undo_finished);
}

void on_undo_finished(jobs::JobOutcome<undo::UndoSummary> outcome) {
    const auto state = succeeded_run(outcome);
    if (!state) return;
    const auto observer = state->observer.lock();
    if (observer) observer->refresh_animation();
    state->home_tasks->request({}, true);
    if (observer) observer->undo_summary(outcome.value());
}

// Makes the same home_tasks request as a successful run, so the Home readings are asked for again
// after a failure too.
void end_run(RunState& state) {
    state.starting = false;
    state.home_tasks->request({}, true);
    if (const auto observer = state.observer.lock()) observer->failed();
}

void on_run_progress(std::int32_t step, const std::string& text) {
    const auto state = run_state();
    if (!state) return;
    if (const auto observer = state->observer.lock()) observer->step(static_cast<std::uint32_t>(step), text);
}

} // namespace kes::ui::bridge::home
