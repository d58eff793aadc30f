// How soon a run with a time limit ends once the limit is over: a child that hangs and one whose
// grandchild holds the output open, each limited to 200 ms; and how soon a run without a limit ends
// after the child while a grandchild holds the output. The "after_ms" counter is the time past the
// limit (or past the child's end), the figure the process runner's tests leave to this benchmark.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "paired.h"
#include "platform/linux/sim_pc.h"
#include "system/proc.h"

namespace {

using namespace kes;
using namespace kes::system::proc;
namespace fs = std::filesystem;

constexpr auto kLimit = std::chrono::milliseconds(200);
constexpr const char* kChild = "C:\\Tools\\kes_test_child.exe";

// The test child built beside this program, at a Windows path of a simulated PC of its own.
bool place_child() {
    static const bool placed = [] {
        const fs::path root = fs::temp_directory_path() / ("kes-proc-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "C");
        ::setenv("KESTRUNE_SIM_ROOT", root.c_str(), 1);
        const auto host = platform::sim::to_host(kChild);
        if (!host) return false;
        std::error_code error;
        fs::create_directories(host->parent_path(), error);
        fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "kes_test_child", *host,
                      fs::copy_options::overwrite_existing, error);
        return !error;
    }();
    return placed;
}

Cmd child(std::vector<std::string> steps, bool limited) {
    Cmd cmd(kChild);
    cmd.args = std::move(steps);
    if (limited) cmd.timeout = TimeLimit{0, static_cast<std::uint32_t>(kLimit.count()) * 1'000'000};
    return cmd;
}

// A run of cmd, said to have failed when the runner says so.
bool run(const Cmd& cmd) {
    static const auto runner = make_platform_runner();
    const auto merged = runner->run_with_timeout(cmd, [](std::string_view) {});
    if (!merged.ok()) std::printf("the run failed: %s\n", merged.error().to_text().c_str());
    return merged.ok();
}

} // namespace

int main() {
    if (!place_child()) {
        std::printf("the test child could not be placed\n");
        return 1;
    }
    const Cmd quick = child({"out:78", "exit:0"}, false);
    // The floor of a run that should end at `expected`: the wait itself, then a child that ends at once.
    const auto floor = [&](std::chrono::milliseconds expected) {
        return bench::Side{"wait + a child that ends at once", [&quick, expected] {
                               std::this_thread::sleep_for(expected);
                               run(quick);
                           }};
    };
    const struct {
        const char* what;
        Cmd cmd;
        std::chrono::milliseconds expected;
    } cases[] = {
        {"a 200 ms limit ends a hanging child", child({"out:78", "sleep:5000"}, true), kLimit},
        {"a 200 ms limit ends the run while a grandchild holds the output",
         child({"out:78", "spawn:sleep:5000", "sleep:5000"}, true), kLimit},
        {"a run without a limit ends after the child while a grandchild holds the output",
         child({"out:78", "spawn:sleep:5000", "exit:0"}, false), std::chrono::milliseconds(0)},
    };
    for (const auto& c : cases)
        bench::paired(c.what, {"run", [&] { run(c.cmd); }}, floor(c.expected), 5, 0);
    return 0;
}
