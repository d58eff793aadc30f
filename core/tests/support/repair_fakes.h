#pragma once
// Fakes for the Fix-it tools: repair actions that record what the tools asked for, a runner that
// plays scripted program runs chunk by chunk, and a poster that runs closures at once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/services.h"
#include "repair/repair_actions.h"
#include "repair/repair_outcome.h"
#include "system/proc.h"

namespace kes::testing {

// One scripted program run: the output as the program writes it, then its exit code; or a start
// that fails with start_error.
struct ScriptedRun {
    std::vector<std::string> chunks;
    std::int32_t exit_code = 0;
    std::optional<IoError> start_error;

    ScriptedRun() = default;
    ScriptedRun(std::vector<std::string> output, std::int32_t code = 0,
                std::optional<IoError> error = std::nullopt)
        : chunks(std::move(output)), exit_code(code), start_error(std::move(error)) {}
};

// Runs are looked up by "<file name> <first argument>", then by "<file name>" (names as written).
// A program without a script fails to start with "not found".
class ScriptedRunner : public system::proc::ProcessRunner {
public:
    std::map<std::string, ScriptedRun> scripts;
    std::vector<system::proc::Cmd> ran; // every command, in order

    Result<system::proc::CapturedOutput, system::proc::RunError>
    run_capture(const system::proc::Cmd& cmd) override;
    Result<system::proc::CapturedOutput, system::proc::RunError>
    run_with_timeout(const system::proc::Cmd& cmd, const system::proc::OutputSink& sink) override;
    Result<void> run_simple(const system::proc::Cmd& cmd) override;

private:
    const ScriptedRun* find(const system::proc::Cmd& cmd);
};

// Explorer runs until a kill that succeeds and comes back when started (when comes_back). Every
// call is noted in calls: "running", "kill", "start", "sleep <ms>", "list", "remove <path>", …
class FakeRepairActions : public repair::RepairActions {
public:
    ScriptedRunner scripted;
    std::vector<std::string> calls;

    bool running = true;
    bool kill_ok = true;
    bool start_ok = true;
    bool comes_back = true;
    Result<std::vector<std::string>> icon_files = std::vector<std::string>{};
    std::map<std::string, int> failed_tries; // a file's failing tries before it goes; 3 or more: never
    std::uint32_t accepted_keys = 8;
    std::vector<repair::KeyEvent> keys_sent;
    optimize::automem::FreeMemoryResult memory;
    std::vector<std::optional<repair::RecycleBinInfo>> bin_readings; // answered in turn
    std::int32_t empty_code = 0;
    bool plain_file = true;
    std::set<std::string> links; // paths that are no plain file whatever plain_file says
    std::intptr_t elevated = 42;

    system::proc::ProcessRunner& runner() override { return scripted; }
    void sleep(std::chrono::nanoseconds duration) override;
    bool explorer_running() override;
    bool kill_explorer() override;
    bool start_explorer() override;
    Result<std::vector<std::string>> icon_cache_files() override;
    bool remove_file(std::string_view path) override;
    std::uint32_t send_gpu_reset_keys(std::span<const repair::KeyEvent> keys) override;
    optimize::automem::FreeMemoryResult free_memory() override;
    std::optional<repair::RecycleBinInfo> recycle_bin_info() override;
    std::int32_t empty_recycle_bin() override;
    bool is_plain_file(std::string_view path) override;
    std::intptr_t run_elevated(std::string_view program) override;

    // The calls that are not "running" checks.
    std::vector<std::string> actions() const;

private:
    std::size_t bin_reads_ = 0;
};

class ImmediatePoster : public UiPoster {
public:
    void post(std::function<void()> closure) override { closure(); }
};

// A progress sink whose events land in events, in the order reported.
struct ProgressLog {
    std::vector<repair::RepairProgress> events;
    repair::Progress sink();

private:
    std::shared_ptr<ImmediatePoster> poster_ = std::make_shared<ImmediatePoster>();
};

} // namespace kes::testing
