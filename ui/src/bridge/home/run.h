#pragma once
// The optimisation run from the Home page: the junk-size scan is stopped first, the run job started
// with its progress going to the run's observer, and its outcome ends in the results or the failure
// dialog. The undo-all run shares the state, the progress path and the failed end.

#include <cstdint>
#include <memory>
#include <string>

#include "base/services.h"
#include "bridge/home/home_providers.h"
#include "bridge/home/progress.h"
#include "i18n/msg.h"
#include "jobs/home_tasks.h"
#include "jobs/tasks.h"
#include "optimize/optimizer.h"
#include "undo/undo.h"

namespace kes::ui::bridge::home {

// Who is told about a run, on the UI thread.
class RunReporter {
public:
    virtual ~RunReporter() = default;
    virtual void message(const i18n::Msg& message) = 0;
    virtual bool results_shown() = 0;
    virtual void run_mode(std::uint32_t mode, std::uint64_t count) = 0;
    virtual void step(std::uint32_t step, const std::string& text) = 0;
    virtual void set_last_optimized(double time) = 0;
    virtual void refresh_animation() = 0;
    virtual void show_result(optimize::OptimizeResult result) = 0;
    virtual void undo_summary(const undo::UndoSummary& summary) = 0;
    virtual void failed() = 0;
};

// One per main window, used on the UI thread only.
struct RunState {
    std::shared_ptr<jobs::Tasks> tasks;
    std::shared_ptr<jobs::HomeTasks> home_tasks;
    std::shared_ptr<kes::bridge::home::OptimizeProvider> provider;
    std::shared_ptr<Clock> clock;
    std::weak_ptr<RunReporter> observer; // nothing is shown once it has gone
    bool starting = false;    // from an accepted start until its job is registered or the start given up
    std::size_t undoable = 0; // what the last count of the undo log found
};

// The UI thread's run state; every entry point below does nothing without one.
void install_run_state(std::shared_ptr<RunState> state);
std::shared_ptr<RunState> run_state();

// The shell's restore-point answer goes here.
void start_optimization_flow(bool restore_point);
// True, with the busy message shown, while a change job runs or a start is under way.
bool busy_on_other_page(RunState& state);
// The same for the shell's start flow, which asks it before its questions; false without a run state.
bool start_refused_busy();
void start_optimization_when_idle(bool scan_stopped, bool restore_point);
void spawn_optimization(RunState& state, bool restore_point);
void on_junk_scan_stopped(jobs::JobOutcome<bool> outcome, bool restore_point);
void on_optimization_finished(jobs::JobOutcome<optimize::OptimizeResult> outcome);
// Undo-all from the Home page's panel; the results view's button goes through the page state (home.h).
void on_undo_all();
void spawn_undo_all(RunState& state);
void on_undo_finished(jobs::JobOutcome<undo::UndoSummary> outcome);
// The end of a run that failed, or whose job never ran.
void end_run(RunState& state);
// The progress sink of both run jobs.
void on_run_progress(std::int32_t step, const std::string& text);

} // namespace kes::ui::bridge::home
