#pragma once
// The progress of an optimisation or undo-all as the Home page shows it: the last step reported, and
// the step counter, step lines and share done made from it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "i18n/msg.h"

namespace kes::ui::bridge::home {

inline constexpr std::uint32_t kOptimizeSteps = 6;

// How a run is shown: 0 idle, 1 an optimisation, 2 an undo-all on the Home page, 3 or more an undo-all
// started from the results view.
enum RunMode : std::uint32_t { kIdle = 0, kOptimizing = 1, kUndoing = 2, kUndoingFromResults = 3 };

struct RunProgress {
    std::uint32_t step = 0;
    std::optional<std::string> text; // none until the first step arrives
    std::uint32_t total = kOptimizeSteps;
    std::uint32_t reached = 0; // the highest min(step, total) × 100 of the run: the bar never moves back
};

struct StepTexts {
    std::string step_number;
    std::string of_total;
    std::string step_label;
    std::string step_detail;
    std::string step_text; // the step's own text
    std::string step_line; // "Step {step} of {total} · {text}", or the text alone once no counter shows
    float fraction = 0.0F;
    int step_index = -1;
};

// A fresh progress for run mode 1 or 2; an undo-all of no entries still counts one step.
RunProgress new_progress(std::uint32_t mode, std::uint64_t count);

// The texts of the progress in the language; raises its reached mark.
StepTexts step_text(RunProgress& progress, i18n::Lang lang);

// The six step names of an optimisation without their trailing "…" and ".".
std::vector<std::string> step_names(i18n::Lang lang);

// "Optimizing your PC…" or "Undoing…".
std::string run_heading(bool is_optimization, i18n::Lang lang);

} // namespace kes::ui::bridge::home
