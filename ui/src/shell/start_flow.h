#pragma once
// What pressing the optimisation button does before the job starts: the Home page's busy refusal, the
// administrator offer asked until one of its buttons answers it, and the restore-point question asked
// only with administrator rights. A question dismissed (Escape) starts nothing.

#include <functional>
#include <memory>

#include "shell.h"

namespace kes::ui::shell::start_flow {

// Starts the optimisation; receives whether to make a restore point first. Called at most once.
using OptimizeContinuation = std::function<void(bool restore_point)>;

// True when the press is refused because another change is being made; the refusal has been shown.
using BusyRefusal = std::function<bool()>;

void on_run_optimization(const std::shared_ptr<shell::Shell>& shell, const BusyRefusal& refused_busy,
                         OptimizeContinuation start);

// Shows the Startup apps page.
void on_open_startup_page(shell::Shell& shell);

} // namespace kes::ui::shell::start_flow
