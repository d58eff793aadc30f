#include <fmt/format.h>

#include "base/ui_queue.h"
#include "commands.h"
#include "ctx.h"
#include "i18n/numbers.h"
#include "optimize/optimizer.h"
#include "platform/services.h"
#include "tweaks/allowlist.h"
#include "undo/history.h"
#include "undo/undo.h"

namespace kes::driver {

namespace {

void print_lines(std::string_view heading, const std::vector<i18n::SizedMsg>& lines, i18n::Lang lang) {
    if (lines.empty()) return;
    fmt::print("{}:\n", heading);
    for (const auto& line : lines)
        fmt::print("  {}\n", i18n::render_sized(line, lang));
}

std::optional<i18n::Lang> lang_flag(const Args& args, std::size_t first, bool& restore_point) {
    i18n::Lang lang = i18n::Lang::En;
    for (std::size_t i = first; i < args.size(); ++i) {
        if (args[i] == "--restore-point") {
            restore_point = true;
        } else if (args[i] == "--lang" && i + 1 < args.size() &&
                   (args[i + 1] == "en" || args[i + 1] == "pt-BR")) {
            lang = args[++i] == "en" ? i18n::Lang::En : i18n::Lang::PtBr;
        } else {
            return std::nullopt;
        }
    }
    return lang;
}

Ctx driver_ctx(const Args& args) {
    start_log(args);
    return Ctx::make(data_dir(), platform::make_services(), std::make_shared<QueuedPoster>());
}

} // namespace

// optimize [--restore-point] [--lang en|pt-BR]
int optimize_command(const Args& args) {
    bool restore_point = false;
    const auto lang = lang_flag(args, 2, restore_point);
    if (!lang) return usage();
    Ctx ctx = driver_ctx(args);
    const optimize::OptimizeHooks hooks = optimize::machine_hooks(ctx, *lang);
    const auto progress = [&](unsigned step, const i18n::Msg& text) {
        fmt::print("[{}] {}\n", step, i18n::render(text, *lang));
        std::fflush(stdout);
    };
    const optimize::OptimizeResult result =
        optimize::run(tweaks::machine_catalogue(), hooks, progress, restore_point);
    print_lines("Done", result.done, *lang);
    print_lines("Already set", result.already_set, *lang);
    print_lines("Notes", result.notes, *lang);
    if (result.junk_freed) fmt::print("junk freed {} bytes\n", *result.junk_freed);
    fmt::print("applied {} · unchanged {} · needs administrator {} · failed steps {} · programs trimmed {}\n",
               result.applied, result.unchanged, result.admin_skipped, result.failed_steps,
               result.programs_trimmed);
    // A change the undo log could not record was not made: the run did not do what it was asked.
    return result.unrecorded == 0 ? kOk : kFailed;
}

// undo-all: replays every pending entry of the optimisation.
int undo_all_command(const Args& args) {
    if (args.size() != 2) return usage();
    Ctx ctx = driver_ctx(args);
    auto pending = undo::history::pending_entries(*ctx.history, std::nullopt, "optimize");
    if (!pending) {
        fmt::print(stderr, "{}\n", i18n::render(pending.error(), i18n::Lang::En));
        return kFailed;
    }
    const auto summary = undo::undo_entries(ctx, std::move(*pending), tweaks::allowlist::check_op,
                                            [](std::uint32_t, const i18n::Msg&) {});
    fmt::print("undone {} · failed {} · needs administrator {}\n", summary.undone, summary.failed,
               summary.needs_admin);
    return summary.failed == 0 && summary.needs_admin == 0 ? kOk : kFailed;
}

} // namespace kes::driver
