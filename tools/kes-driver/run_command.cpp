// kes-driver run: one program by full Windows path through the process runner. On Linux it runs on
// the simulated PC, in the Windows build on the machine.

#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "commands.h"
#include "platform/process.h"
#include "system/proc.h"

namespace kes::driver {

namespace {

std::optional<std::uint64_t> parse_seconds(const std::string& text) {
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

} // namespace

// kes-driver run PROGRAM [ARGS…] [--timeout SECONDS]: prints "exit N" and the output, stdout then
// stderr, decoded as the runner's callers decode it.
int run_command(const Args& args) {
    if (args.size() < 3) return usage();
    system::proc::Cmd cmd(args[2]);
    cmd.args.assign(args.begin() + 3, args.end());
    if (cmd.args.size() >= 2 && cmd.args[cmd.args.size() - 2] == "--timeout") {
        const auto seconds = parse_seconds(cmd.args.back());
        if (!seconds) return usage();
        cmd.timeout = system::proc::TimeLimit{*seconds, 0};
        cmd.args.resize(cmd.args.size() - 2);
    }
    const auto run = system::proc::make_platform_runner()->run_capture(cmd);
    platform::use_binary_stdio();
    if (!run) {
        fmt::print(stderr, "{}\n", run.error().to_text());
        return kFailed;
    }
    fmt::print("exit {}\n{}", run->exit_code,
               system::proc::decode_output(run->stdout_bytes + run->stderr_bytes));
    return kOk;
}

} // namespace kes::driver
