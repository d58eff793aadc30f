// kes-driver open: the opener of links and folders, with File Explorer started for real or, with
// --dry-run, only printed.

#include <fmt/format.h>

#include "commands.h"
#include "system/open.h"
#include "system/proc.h"

namespace kes::driver {

// kes-driver open TARGET [--dry-run]: prints "start COMMAND-LINE" for what is started (with
// "(outside the job)" when it breaks away), or "refused"; a refusal or a failed start exits 1.
int open_command(const Args& args) {
    const bool dry_run = args.size() == 4 && args[3] == "--dry-run";
    if (args.size() != 3 && !dry_run) return usage();
    start_log(args);
    auto runner = system::proc::make_platform_runner();
    std::optional<Result<void>> last;
    system::open::open_target(
        [&](const system::proc::Cmd& cmd) -> Result<void> {
            fmt::print("start {}{}\n", system::proc::command_line(cmd),
                       cmd.breakaway ? " (outside the job)" : "");
            last = dry_run ? Result<void>() : runner->run_simple(cmd);
            return *last;
        },
        args[2]);
    if (!last) {
        fmt::print("refused\n");
        return kFailed;
    }
    if (!*last) {
        fmt::print(stderr, "{}\n", last->error().text);
        return kFailed;
    }
    return kOk;
}

} // namespace kes::driver
