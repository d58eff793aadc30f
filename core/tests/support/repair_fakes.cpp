/*
 * Plays program runs from a script and imitates the repair actions on state held in plain fields.
 * The runner's three entry points share find(), which notes the command and picks its script; they
 * differ in how they hand over the output. The repair actions note their call first and then
 * answer from the fields a test has set, so the order of calls can be compared afterwards.
 */
#include "support/repair_fakes.h"

#include <fmt/format.h>

#include "base/paths.h"

namespace kes::testing {

namespace {

// Joins the chunks into one output, so a streamed run returns the same bytes that its sink
// received piece by piece.
system::proc::CapturedOutput captured(const ScriptedRun& run) {
    system::proc::CapturedOutput out;
    for (const std::string& chunk : run.chunks)
        out.stdout_bytes += chunk;
    out.exit_code = run.exit_code;
    return out;
}

} // namespace

// Notes the command before looking it up, so a start that fails is in ran as well. For
// C:\Tools\a.exe with first argument /x the keys tried are "a.exe /x" and then "a.exe", with
// letter case significant. The pointer leads into scripts and holds while that entry stays there.
const ScriptedRun* ScriptedRunner::find(const system::proc::Cmd& cmd) {
    ran.push_back(cmd);
    const std::string name = base::paths::split_parent_name(cmd.program).name;
    if (!cmd.args.empty()) {
        if (auto it = scripts.find(name + " " + cmd.args[0]); it != scripts.end()) return &it->second;
    }
    if (auto it = scripts.find(name); it != scripts.end()) return &it->second;
    return nullptr;
}

Result<system::proc::CapturedOutput, system::proc::RunError>
ScriptedRunner::run_capture(const system::proc::Cmd& cmd) {
    const ScriptedRun* run = find(cmd);
    if (!run)
        return fail(
            system::proc::RunError{IoError::from_os(2, "The system cannot find the file specified.")});
    if (run->start_error) return fail(system::proc::RunError{*run->start_error});
    return captured(*run);
}

Result<system::proc::CapturedOutput, system::proc::RunError>
ScriptedRunner::run_with_timeout(const system::proc::Cmd& cmd, const system::proc::OutputSink& sink) {
    const ScriptedRun* run = find(cmd);
    if (!run)
        return fail(
            system::proc::RunError{IoError::from_os(2, "The system cannot find the file specified.")});
    if (run->start_error) return fail(system::proc::RunError{*run->start_error});
    // The sink gets the chunks on the calling thread, before the result with the exit code is
    // returned.
    for (const std::string& chunk : run->chunks)
        sink(chunk);
    return captured(*run);
}

Result<void> ScriptedRunner::run_simple(const system::proc::Cmd& cmd) {
    const ScriptedRun* run = find(cmd);
    if (!run) return fail(IoError::from_os(2, "The system cannot find the file specified."));
    // Just a failed start is an error here; a scripted exit code other than 0 still gives success.
    if (run->start_error) return fail(*run->start_error);
    return {};
}

void FakeRepairActions::sleep(std::chrono::nanoseconds duration) {
    // The cast drops fractions: 1.5 ms is noted as "sleep 1".
    calls.push_back(
        fmt::format("sleep {}", std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()));
}

bool FakeRepairActions::explorer_running() {
    calls.push_back("running");
    return running;
}

bool FakeRepairActions::kill_explorer() {
    calls.push_back("kill");
    if (kill_ok) running = false;
    return kill_ok;
}

bool FakeRepairActions::start_explorer() {
    calls.push_back("start");
    // With comes_back off, the start reports success while explorer_running() goes on answering as
    // before.
    if (start_ok && comes_back) running = true;
    return start_ok;
}

Result<std::vector<std::string>> FakeRepairActions::icon_cache_files() {
    calls.push_back("list");
    return icon_files;
}

bool FakeRepairActions::remove_file(std::string_view path) {
    calls.push_back(fmt::format("remove {}", path));
    // The reference makes the countdown last between calls: a count of 2 gives false, false, then
    // true. A path not listed is entered with 0 and goes at the first try.
    int& failing = failed_tries[std::string(path)];
    if (failing == 0) return true;
    --failing;
    return false;
}

std::uint32_t FakeRepairActions::send_gpu_reset_keys(std::span<const repair::KeyEvent> keys) {
    calls.push_back("keys");
    keys_sent.assign(keys.begin(), keys.end());
    return accepted_keys;
}

optimize::automem::FreeMemoryResult FakeRepairActions::free_memory() {
    calls.push_back("free");
    return memory;
}

std::optional<repair::RecycleBinInfo> FakeRepairActions::recycle_bin_info() {
    calls.push_back("bin info");
    // Once the readings are used up the answer is nullopt, unlike a script that repeats its last
    // value.
    return bin_reads_ < bin_readings.size() ? bin_readings[bin_reads_++] : std::nullopt;
}

std::int32_t FakeRepairActions::empty_recycle_bin() {
    calls.push_back("empty");
    return empty_code;
}

bool FakeRepairActions::is_plain_file(std::string_view path) {
    calls.push_back(fmt::format("plain {}", base::paths::split_parent_name(path).name));
    // links is matched by the full path, although the note above holds just the file name.
    return plain_file && !links.contains(std::string(path));
}

std::intptr_t FakeRepairActions::run_elevated(std::string_view program) {
    calls.push_back(fmt::format("elevate {}", base::paths::split_parent_name(program).name));
    return elevated;
}

std::vector<std::string> FakeRepairActions::actions() const {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        if (call != "running") out.push_back(call);
    }
    return out;
}

repair::Progress ProgressLog::sink() {
    // The handler keeps a pointer to this log, so the log must stay in place for as long as the
    // sink is used.
    auto handler = std::make_shared<const repair::Progress::Handler>(
        [this](std::uint32_t step, const std::string& text) {
            events.push_back({step, text});
        });
    return repair::Progress(poster_, std::move(handler));
}

} // namespace kes::testing
