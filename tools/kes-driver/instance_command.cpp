// kes-driver instance hold: the program's start-up guard without a window. It joins the job object,
// claims the single-instance mutex, optionally starts one child, and holds the mutex for a while.

#include <cstdio>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "commands.h"
#include "system/instance.h"
#include "system/job.h"
#include "system/proc.h"

namespace kes::driver {

namespace {

// The driver has no window of its own to be found; it remembers what the claim answered.
class DriverHost : public system::instance::StartupHost {
public:
    std::optional<system::instance::Claim> claimed;

    system::instance::Claim claim(std::string_view name, std::chrono::milliseconds wait) override {
        claimed = system::instance::acquire(name, wait);
        return *claimed;
    }
    std::optional<system::instance::WindowHandle> find_window() override {
        system::instance::WindowSearch search = system::instance::search_for_this_process();
        system::instance::search_windows(search);
        return system::instance::best_candidate(search);
    }
    bool activate(system::instance::WindowHandle) override { return false; }
};

std::string_view job_text(system::job::JobState state) {
    switch (state) {
    case system::job::JobState::Active:
        return "active";
    case system::job::JobState::Missing:
        return "missing (setup failed)";
    case system::job::JobState::NotOnThisPlatform:
        return "not on this platform";
    }
    return "unknown";
}

struct HoldOptions {
    std::uint64_t seconds = 0;
    std::optional<system::proc::Cmd> child;
    bool detached = false;
};

std::optional<HoldOptions> parse_hold(const Args& args) {
    HoldOptions options;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--relaunched") continue;
        if (args[i] == "--seconds" && i + 1 < args.size()) {
            const std::string& n = args[++i];
            if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            options.seconds = std::stoull(n);
            continue;
        }
        if ((args[i] == "--child" || args[i] == "--detached") && i + 1 < args.size()) {
            options.detached = args[i] == "--detached";
            options.child.emplace(args[i + 1]);
            options.child->args.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 2, args.end());
            return options;
        }
        return std::nullopt;
    }
    return options;
}

Result<void> start_child(const HoldOptions& options) {
    auto runner = system::proc::make_platform_runner();
    const system::proc::StartFn start = [&](const system::proc::Cmd& cmd) { return runner->run_simple(cmd); };
    return options.detached ? system::proc::launch_detached(start, *options.child) : start(*options.child);
}

} // namespace

// kes-driver instance hold [--relaunched] [--seconds N] [--child|--detached PROGRAM ARGS…]: prints the
// job's state and "claim N"; a copy that owns the mutex starts the child, holds on for N seconds and
// prints "hold ended".
int instance_command(const Args& args) {
    if (args.size() < 3 || args[2] != "hold") return usage();
    const auto options = parse_hold(args);
    if (!options) return usage();
    start_log(args);
    system::job::setup();
    fmt::print("job: {}\n", job_text(system::job::process_slot().state()));
    DriverHost host;
    const auto start = system::instance::claim_or_activate(args, host);
    fmt::print("claim {}\n", host.claimed ? static_cast<int>(*host.claimed) : -1);
    std::fflush(stdout);
    if (start == system::instance::Start::AnotherCopy) return kOk;
    if (options->child) {
        const auto started = start_child(*options);
        if (!started) {
            fmt::print(stderr, "{}\n", started.error().text);
            return kFailed;
        }
        fmt::print("started {}\n", options->detached ? "detached" : "the child");
        std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::seconds(options->seconds));
    // Printed before the mutex goes with the process, so a waiting copy can be seen to have waited.
    fmt::print("hold ended\n");
    std::fflush(stdout);
    return kOk;
}

} // namespace kes::driver
