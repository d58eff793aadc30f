/*
 * Runs the optimisation as a fixed sequence and gathers what happened into one OptimizeResult. run
 * calls the hooks for the restore point, memory and junk, then sends catalogue entries through
 * record_applied and the power setting through power_step. Each of these operations goes through
 * step, which turns an error or exception into a log line and a count, so the next one still runs.
 * The booking helpers translate outcomes into user-facing lines and counters, and wrap_up has to
 * come last because it turns those counters into notes. machine_hooks supplies the hooks that act
 * on the real PC.
 */
#include "optimizer.h"

#include <cmath>
#include <exception>

#include "automem.h"
#include "base/logging.h"
#include "base/panic.h"
#include "cleanup/run.h"
#include "platform/process.h"
#include "power_settings.h"
#include "system/proc.h"
#include "tweaks/apply.h"

namespace kes::optimize {

namespace {

using i18n::Msg;
using i18n::SizedMsg;

constexpr std::string_view kTarget = "kes_core::optimizer";
// From this size on, the summary names the amount freed; below it, only the number of programs.
constexpr std::uint64_t kMemoryLineBytes = 52'428'800; // 50 MiB
constexpr std::uint64_t kJunkLineBytes = 1'048'576;    // 1 MiB

// Replacement wording for a tweak that was already in place, looked up by the tweak's id.
struct ShortLine {
    std::string_view id;
    std::string_view text;
};

// Describes a state rather than an action, because the usual done text, such as "Turned on the
// high-performance power setting", would claim a change that was not made. An id missing here
// falls back to its done text. The last two ids come from power_step.
constexpr ShortLine kShortLines[] = {
    {"visual_effects", "Animations, fades, shadows and see-through effects off"},
    {"responsiveness", "More priority for games and media"},
    {"ads", "Ads, tips and suggestions off"},
    {"game_mode", "Game Mode on"},
    {"game_recording", "Background game recording off"},
    {"windowed_games", "Speed-up for games in windowed mode on"},
    {"background_apps", "Apps kept from running in the background"},
    {"power_plan", "High-performance power setting on"},
    {"power_ac", "Best performance when plugged in"},
};

// A Msg is rendered in English whatever language the user has chosen, since this text goes to the
// log.
std::string error_text(const StepError& error) {
    if (const auto* log = std::get_if<LogText>(&error)) return log->text;
    return i18n::render(std::get<Msg>(error), i18n::Lang::En);
}

// Keeps one copy of a note that several steps may produce. Lines carrying a size are never treated
// as duplicates, and the order of first appearance is kept.
void note_once(OptimizeResult& result, const Msg& msg) {
    for (const SizedMsg& line : result.notes) {
        if (!line.bytes && msg_equal(line.msg, msg)) return;
    }
    result.notes.push_back({msg, std::nullopt});
}

// Runs one step: its value, or nothing after the failure has been logged and counted.
template <class T, class Op> std::optional<T> step(OptimizeResult& result, std::string_view name, Op&& op) {
    // The try block also covers the handling of the outcome, so an exception from logging or from
    // adding the note is absorbed as well.
    try {
        auto outcome = op();
        if (outcome) return std::move(*outcome);
        base::logging::error(kTarget, "Optimize step failed: {}: {}", name, error_text(outcome.error()));
        ++result.failed_steps;
        // A LogText error stays in the log. The user then learns of it only through the failure
        // count that wrap_up reports.
        if (const auto* msg = std::get_if<Msg>(&outcome.error())) note_once(result, *msg);
    } catch (...) {
        // An exception adds no note of its own. It must be described inside this handler, because
        // std::current_exception refers to it only while it is being handled.
        const base::panic::FailureInfo info = base::panic::describe(std::current_exception());
        base::panic::report(info);
        base::logging::error(kTarget, "Optimize step failed: {}: panic {}", name, info.message.value_or(""));
        ++result.failed_steps;
    }
    return std::nullopt;
}

// A tweak or power step: what it gave, or the undo log's message as the step's error, counted as a
// change that could not be recorded.
template <class Op> auto tweak_step(OptimizeResult& result, Op&& op) {
    using Value = std::decay_t<decltype(*op())>;
    // The closure owns op but holds result by reference, so it must run while result is alive;
    // step calls it at once. It is not mutable, so op has to be callable as const.
    return [&result, op = std::forward<Op>(op)]() -> StepResult<Value> {
        auto outcome = op();
        if (!outcome) {
            // Such a failure counts twice on purpose of the two counters: here in unrecorded, and
            // in failed_steps once step sees the error. An exception from op reaches failed_steps
            // only.
            ++result.unrecorded;
            return fail(StepError(outcome.error()));
        }
        return std::move(*outcome);
    };
}

// Runs only when the memory step gave a value, so memory_freed is empty after a failed step and 0
// when nothing was trimmed.
void book_memory(OptimizeResult& result, const MemoryFreed& memory) {
    result.programs_trimmed = memory.trimmed;
    // With no program trimmed, a rise of available memory is other programs' doing, not ours.
    result.memory_freed = memory.trimmed == 0 ? 0 : memory.freed;
    if (memory.trimmed == 0) return;
    // With 3 programs trimmed, 60,000,000 bytes give "Freed up {size} of memory from 3 running
    // programs" plus the note below. 10,000,000 bytes give "Cleared unused memory from 3 running
    // programs" with no size and no note.
    if (memory.freed >= kMemoryLineBytes) {
        result.done.push_back(
            {Msg::counted("Freed up {size} of memory from {n} running program",
                          "Freed up {size} of memory from {n} running programs", memory.trimmed),
             memory.freed});
        result.notes.push_back(
            {Msg::text(
                 "Freed memory fills up again as you use your apps — that's normal, Windows puts spare "
                 "memory to "
                 "work. For a lasting difference, turn off apps you don't need on the Startup apps page."),
             std::nullopt});
        return;
    }
    result.done.push_back({Msg::counted("Cleared unused memory from {n} running program",
                                        "Cleared unused memory from {n} running programs", memory.trimmed),
                           std::nullopt});
}

// "{one} was open…" for one name, "{many} were open…" with a list of the names for more.
void note_open(OptimizeResult& result, const std::vector<std::string>& names, std::string_view one_key,
               std::string_view one_text, std::string_view many_key, std::string_view many_text) {
    if (names.empty()) return;
    if (names.size() == 1) {
        result.notes.push_back(
            {Msg::text(std::string(one_text)).set_str(one_key, names.front()), std::nullopt});
        return;
    }
    // Two or more names become a single list argument, so the result gains one note however many
    // programs were open.
    std::vector<Msg> items;
    for (const std::string& name : names)
        items.push_back(Msg::raw(name));
    result.notes.push_back(
        {Msg::text(std::string(many_text)).set_msg(many_key, Msg::list(std::move(items))), std::nullopt});
}

// Adds exactly one line to done. 3 MiB is reported by size, 200 KiB in 4 files as "Cleaned up 4
// junk files", and no files at all as a check that found nothing worth removing.
void book_junk(OptimizeResult& result, const JunkSummary& junk) {
    result.junk_freed = junk.freed;
    if (junk.freed >= kJunkLineBytes) {
        result.done.push_back(
            {Msg::text("Cleaned up {size} of junk files (temporary files and caches)"), junk.freed});
    } else if (junk.files > 0) {
        // Too little to weigh, yet removed: the count is what it did.
        result.done.push_back(
            {Msg::counted("Cleaned up {n} junk file (temporary files and caches)",
                          "Cleaned up {n} junk files (temporary files and caches)", junk.files),
             std::nullopt});
    } else {
        result.done.push_back(
            {Msg::text("Checked for junk files — nothing worth removing right now"), std::nullopt});
    }
    note_open(
        result, junk.open_browsers, "browser",
        "{browser} was open, so its temporary browsing files were left alone. Close it and optimize again to "
        "clean those too.",
        "browsers",
        "{browsers} were open, so their temporary browsing files were left alone. Close them and optimize "
        "again to clean those too.");
    note_open(result, junk.open_apps, "app", "{app} was open, so its temporary files were left alone.",
              "apps", "{apps} were open, so their temporary files were left alone.");
    // Added rather than assigned, because tweaks that need administrator rights feed the same
    // counter and wrap_up writes one note for them together.
    result.admin_skipped += junk.admin_skipped;
}

std::vector<std::string> rendered(const std::vector<Msg>& labels, i18n::Lang lang) {
    std::vector<std::string> texts;
    for (const Msg& label : labels)
        texts.push_back(i18n::render(label, lang));
    return texts;
}

void power_step(OptimizeResult& result, Ctx& ctx) {
    // If the check itself fails, it is logged and counted as a failed step, and the PC is then
    // treated as having no battery, which selects the full power plan.
    const bool battery = step<bool>(result, "battery check", [&]() -> StepResult<bool> {
                             return ctx.machine->has_battery();
                         }).value_or(false);
    const auto [name, id, done_text] =
        battery ? std::tuple{"power (plugged in)", "power_ac",
                             "Best performance when plugged in; battery settings unchanged"}
                : std::tuple{"power plan", "power_plan", "Turned on the high-performance power setting"};
    const auto outcome = step<tweaks::TweakOutcome>(result, name, tweak_step(result, [&] {
                                                        return battery ? apply_power_ac(ctx, "optimize")
                                                                       : apply_power_plan(ctx, "optimize");
                                                    }));
    // An empty outcome means step has already counted the failure, so kFailureBooked is passed to
    // keep summary_line from booking it a second time.
    summary_line(result, outcome ? static_cast<std::uint8_t>(*outcome) : kFailureBooked, id, done_text);
}

// Reads the final counters, so anything booked after this call would be missing from the notes.
// unrecorded gets no note of its own, because those steps are already part of failed_steps.
void wrap_up(OptimizeResult& result) {
    if (result.admin_skipped > 0) {
        result.notes.push_back(
            {Msg::text("A few extra steps need administrator permission, so they were skipped. To "
                       "include them, use the “Reopen as administrator” button in this app, then "
                       "optimize again."),
             std::nullopt});
    }
    if (result.unchanged > 0) {
        result.notes.push_back(
            {Msg::counted("{n} setting couldn't be changed on this PC and was left as it was.",
                          "{n} settings couldn't be changed on this PC and were left as they were.",
                          result.unchanged),
             std::nullopt});
    }
    if (result.failed_steps > 0) {
        result.notes.push_back(
            {Msg::counted("{n} step ran into a problem and was skipped. Everything else still ran.",
                          "{n} steps ran into a problem and were skipped. Everything else still ran.",
                          result.failed_steps),
             std::nullopt});
    }
}

bool arg_equal(const i18n::MsgArg& a, const i18n::MsgArg& b) {
    // Both arguments must hold the same alternative, otherwise the std::get calls in the visitor
    // would throw. A nested message is compared through msg_equal, which may come back here for
    // its own arguments.
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Msg>) {
                return msg_equal(x, std::get<Msg>(b));
            } else {
                return x == std::get<T>(b); // doubles compare as numbers, so a NaN equals nothing
            }
        },
        a);
}

} // namespace

bool msg_equal(const Msg& a, const Msg& b) {
    // Once the kinds are known to match, the std::get calls on b below cannot throw.
    if (a.parts().index() != b.parts().index()) return false;
    if (const auto* raw = std::get_if<Msg::Raw>(&a.parts()))
        return raw->text == std::get<Msg::Raw>(b.parts()).text;
    if (const auto* list = std::get_if<Msg::List>(&a.parts())) {
        const auto& other = std::get<Msg::List>(b.parts()).items;
        // The four-iterator form also compares lengths, so a list that is merely the beginning of
        // the other is not equal.
        return std::equal(list->items.begin(), list->items.end(), other.begin(), other.end(), msg_equal);
    }
    const auto& x = std::get<Msg::Template>(a.parts());
    const auto& y = std::get<Msg::Template>(b.parts());
    // The count matters only for messages with a plural form: "1 step" and "2 steps" differ, while
    // a leftover count on a message without a plural is ignored.
    if (x.key != y.key || x.plural != y.plural || (x.plural && x.count != y.count)) return false;
    return std::equal(
        x.args.begin(), x.args.end(), y.args.begin(), y.args.end(),
        [](const Msg::Arg& p, const Msg::Arg& q) { return p.name == q.name && arg_equal(p.value, q.value); });
}

void summary_line(OptimizeResult& result, std::uint8_t outcome, std::string_view id,
                  std::string_view done_text) {
    // The numbers are the values of tweaks::TweakOutcome, which callers cast, so renumbering that
    // enum means changing these cases. Values without a case, kFailureBooked among them, book
    // nothing.
    switch (outcome) {
    case 0:
        result.any_applied = true;
        result.done.push_back({Msg::text(std::string(done_text)), std::nullopt});
        ++result.applied;
        return;
    case 1: {
        // Starts from the done text so that an id without a short line still produces an entry.
        std::string_view line = done_text;
        for (const ShortLine& s : kShortLines) {
            if (s.id == id) line = s.text;
        }
        result.already_set.push_back({Msg::text(std::string(line)), std::nullopt});
        return;
    }
    case 2:
        ++result.admin_skipped;
        return;
    case 3:
    case 5:
        ++result.unchanged;
        return;
    default:
        return;
    }
}

void record_applied(OptimizeResult& result, Ctx& ctx, const tweaks::TweakEntry& entry) {
    const auto applied = step<tweaks::apply::Applied>(
        result, entry.id,
        tweak_step(result, [&] { return tweaks::apply::apply_tweak(ctx, entry, "optimize"); }));
    // step has already logged and counted the failure; no line is added for this tweak.
    if (!applied) {
        summary_line(result, kFailureBooked, entry.id, entry.done_text);
        return;
    }
    summary_line(result, static_cast<std::uint8_t>(applied->outcome), entry.id, entry.done_text);
    // Several entries can carry the same note, and the user should read it once.
    if (applied->note) note_once(result, *applied->note);
}

StepResult<std::optional<JunkSummary>> clean_junk(Ctx& ctx, i18n::Lang lang) {
    const cleanup::CleanupResult result = cleanup::run(ctx, cleanup::CleanupMode::remove());
    // Only a measurement can be cancelled.
    if (!result) return std::optional<JunkSummary>();
    // The braces fill JunkSummary by position, so this order must follow the struct: browsers,
    // apps, bytes freed, items skipped for lack of rights, files removed. The labels become plain
    // strings here, fixed in the given language.
    return std::optional<JunkSummary>(JunkSummary{rendered(result->browsers_open, lang),
                                                  rendered(result->apps_open, lang), result->bytes,
                                                  result->skipped_for_admin, result->files});
}

OptimizeResult run(const tweaks::TweakCatalogue& catalogue, const OptimizeHooks& hooks,
                   const Progress& progress, bool make_restore_point_first) {
    OptimizeResult result;
    // A working copy, because hooks is const while the tweak and power steps take a mutable Ctx.
    Ctx ctx = hooks.ctx;
    if (make_restore_point_first) {
        progress(0, Msg::text("Making a safety restore point…"));
        // A hook that reports false and one that fails both lead to this note, but only the
        // failure also raises failed_steps. Either way the run goes on.
        if (!step<bool>(result, "restore point", hooks.make_restore_point).value_or(false)) {
            result.notes.push_back(
                {Msg::text("A restore point couldn't be made this time, so we went ahead without it."),
                 std::nullopt});
        }
    }
    // Shares step 0 with the restore point, so the numbering is the same whether or not one was
    // requested.
    progress(0, Msg::text("Freeing up memory…"));
    if (const auto memory = step<MemoryFreed>(result, "memory", hooks.free_memory))
        book_memory(result, *memory);

    progress(1, Msg::text("Cleaning up junk files…"));
    // Two layers of optional: the outer one is empty when the step failed, the inner one when the
    // clean-up returned no result. Neither books a junk line, and junk_freed stays empty.
    if (const auto junk = step<std::optional<JunkSummary>>(result, "cleanup", hooks.clean_junk);
        junk && *junk) {
        book_junk(result, **junk);
    }

    progress(2, Msg::text("Tuning Windows for speed…"));
    for (const auto& entry : catalogue.tweaks)
        record_applied(result, ctx, entry);
    progress(3, Msg::text("Turning off ads and suggestions…"));
    for (const auto& entry : catalogue.quiet)
        record_applied(result, ctx, entry);
    progress(4, Msg::text("Setting up for gaming…"));
    record_applied(result, ctx, catalogue.game_mode);
    power_step(result, ctx);
    for (const auto& entry : catalogue.gaming)
        record_applied(result, ctx, entry);

    progress(5, Msg::text("Wrapping up…"));
    wrap_up(result);
    // Step 6 marks completion, after the six working stages 0 to 5.
    progress(6, Msg::text("Done"));
    return result;
}

namespace {

// ErrorAction Stop turns an error of the cmdlet into a terminating one, so that it can show in the
// exit code tested below.
constexpr std::string_view kRestorePointScript =
    "Checkpoint-Computer -Description 'Kestrune' -RestorePointType MODIFY_SETTINGS -ErrorAction Stop";

// A command that could not run and a non-zero exit code both give false rather than an error, so
// neither counts as a failed step.
bool make_restore_point(Ctx& ctx) {
    system::proc::Cmd cmd = system::proc::powershell_cmd(std::string(kRestorePointScript));
    cmd.timeout = system::proc::TimeLimit{300, 0};
    const auto run = ctx.runner->run_capture(cmd);
    return run.ok() && run->exit_code == 0;
}

MemoryFreed free_memory(Ctx& ctx) {
    auto processes = system::process_memory::make_platform_process_memory();
    // Passing our own process id keeps this program's working set out of the trimming.
    const optimize::automem::FreeMemoryResult freed =
        optimize::automem::free_memory_now(*processes, platform::process_id(), *ctx.clock);
    if (!freed.trimming_supported)
        base::logging::info(kTarget, "This build can't empty other programs' working sets, so no "
                                     "program was trimmed");
    // Filled by position with the trimmed count first, the reverse of the order in
    // FreeMemoryResult.
    return {freed.trimmed, freed.freed};
}

} // namespace

// Each hook holds its own copy of ctx, so the hooks do not refer to this function's parameter
// after it returns. The lambdas are mutable because the functions they call take a non-const Ctx,
// and a captured copy would otherwise be const.
OptimizeHooks machine_hooks(Ctx ctx, i18n::Lang lang) {
    OptimizeHooks hooks{ctx, {}, {}, {}};
    hooks.make_restore_point = [ctx]() mutable -> StepResult<bool> { return make_restore_point(ctx); };
    hooks.free_memory = [ctx]() mutable -> StepResult<MemoryFreed> { return free_memory(ctx); };
    hooks.clean_junk = [ctx, lang]() mutable { return clean_junk(ctx, lang); };
    return hooks;
}

} // namespace kes::optimize
