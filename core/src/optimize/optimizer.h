#pragma once
// The one-click optimisation: restore point, memory, junk files, the tweak catalogue group by group
// and the power tweak, each step isolated so that a failing one never stops the run.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ctx.h"
#include "i18n/msg.h"
#include "tweaks/catalogue.h"
#include "tweaks/outcome.h"

namespace kes::optimize {

// The failure a step reports: a text for the log only, or a message for the user.
struct LogText {
    std::string text;
};
using StepError = std::variant<LogText, i18n::Msg>;

template <class T> using StepResult = Result<T, StepError>;

struct JunkSummary {
    std::vector<std::string> open_browsers;
    std::vector<std::string> open_apps;
    std::uint64_t freed = 0;
    std::uint32_t admin_skipped = 0;
    std::uint64_t files = 0; // removed
};

struct MemoryFreed {
    std::uint64_t trimmed = 0;
    std::uint64_t freed = 0;
};

struct OptimizeHooks {
    Ctx ctx;
    std::function<StepResult<bool>()> make_restore_point;
    std::function<StepResult<MemoryFreed>()> free_memory;
    std::function<StepResult<std::optional<JunkSummary>>()> clean_junk;
};

struct OptimizeResult {
    std::optional<std::uint64_t> memory_freed;
    std::optional<std::uint64_t> junk_freed;
    std::vector<i18n::SizedMsg> done;
    std::vector<i18n::SizedMsg> notes;
    std::vector<i18n::SizedMsg> already_set;
    std::uint64_t programs_trimmed = 0;
    std::uint32_t unchanged = 0;
    std::uint32_t admin_skipped = 0;
    std::uint32_t failed_steps = 0;
    std::uint32_t unrecorded = 0; // changes left undone because the undo log refused to record them
    std::uint32_t applied = 0;
    bool any_applied = false;
};

using Progress = std::function<void(unsigned step, const i18n::Msg& text)>;

// An outcome already booked as a failed step.
inline constexpr std::uint8_t kFailureBooked = 255;

// The clean-junk step: the junk clean-up in delete mode, its labels rendered in lang.
StepResult<std::optional<JunkSummary>> clean_junk(Ctx& ctx, i18n::Lang lang);
// The machine's own steps: a restore point through PowerShell (at most 5 minutes), the memory release
// over the running programs, and the junk clean-up.
OptimizeHooks machine_hooks(Ctx ctx, i18n::Lang lang);

OptimizeResult run(const tweaks::TweakCatalogue& catalogue, const OptimizeHooks& hooks,
                   const Progress& progress, bool make_restore_point_first);
// Applies one tweak and books its outcome.
void record_applied(OptimizeResult& result, Ctx& ctx, const tweaks::TweakEntry& entry);
// Books an outcome (0 to 5, or kFailureBooked) of the tweak with that id.
void summary_line(OptimizeResult& result, std::uint8_t outcome, std::string_view id,
                  std::string_view done_text);
// Equal kind and content, arguments in the same order; a NaN equals nothing.
bool msg_equal(const i18n::Msg& a, const i18n::Msg& b);

} // namespace kes::optimize
