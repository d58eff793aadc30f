/*
 * Runs the repair tools: run_tool picks one by its id, and the tool reports its steps through
 * Progress, acts on the system through RepairActions and returns a RepairOutcome with a message
 * and a tone. The tools that close or start File Explorer share wait_until, which both waits for
 * it and starts it if needed, so they must pass through it before they return. Tools judge success
 * by what they can observe afterwards where possible, such as the bin's item count or whether
 * Explorer runs. percent_progress stands apart from this path: it turns output lines of a long
 * command into progress reports.
 */
#include "repair.h"

#include <charconv>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "base/paths.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "system/proc.h"
#include "system_repair.h"

namespace kes::repair {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// With pos at the end of the text the loop doesn't run and the result is 0; number_at relies on
// this when a point or comma is the last character.
std::size_t digits_from(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && is_digit(text[end]))
        ++end;
    return end - pos;
}

// The number of "\d{1,3}([.,]\d+)?\s*%" starting at pos, its comma read as a point.
std::optional<std::string> number_at(std::string_view text, std::size_t pos) {
    const std::size_t whole = digits_from(text, pos);
    // Four or more digits are refused here, but first_percentage then tries the next position:
    // "1234%" yields 234, which percent_progress drops as above 100.
    if (whole == 0 || whole > 3) return std::nullopt;
    std::size_t end = pos + whole;
    if (end < text.size() && (text[end] == '.' || text[end] == ',')) {
        if (const std::size_t fraction = digits_from(text, end + 1)) end += 1 + fraction;
    }
    std::size_t after = end;
    while (after < text.size()) {
        // Decoding moves next past one whole character, and after follows only if that was white
        // space, so a space of several bytes is skipped whole and other text stays unread.
        std::size_t next = after;
        if (!base::unicode::is_white_space(base::utf::decode_utf8(text, next, true))) break;
        after = next;
    }
    if (after >= text.size() || text[after] != '%') return std::nullopt;
    std::string number(text.substr(pos, end - pos));
    // std::from_chars accepts only a point as the decimal mark, whatever the locale; with the
    // comma left in, "12,5" would be parsed as 12.
    for (char& c : number) {
        if (c == ',') c = '.';
    }
    return number;
}

// The leftmost percentage of the line.
std::optional<std::string> first_percentage(std::string_view line) {
    for (std::size_t pos = 0; pos < line.size(); ++pos) {
        if (auto number = number_at(line, pos)) return number;
    }
    return std::nullopt;
}

} // namespace

// Polls in two phases: up to 8 checks, 500 ms apart, give Explorer about 4 seconds to appear by
// itself, and only then is it started, with up to 10 more checks over about 5 seconds. False means
// that the start failed or that Explorer was never seen running.
bool wait_until(RepairActions& actions) {
    using namespace std::chrono_literals;
    constexpr int kChecksBeforeStart = 8;
    constexpr int kChecksAfterStart = 10;
    for (int i = 0; i < kChecksBeforeStart; ++i) {
        if (actions.explorer_running()) return true;
        actions.sleep(500ms);
    }
    if (!actions.start_explorer()) return false;
    for (int i = 0; i < kChecksAfterStart; ++i) {
        // Sleeps before checking, unlike the first loop, because the process has only just been
        // asked to start.
        actions.sleep(500ms);
        if (actions.explorer_running()) return true;
    }
    return false;
}

void percent_progress(PercentProgress& state, const std::string& line) {
    const auto number = first_percentage(line);
    if (!number) return;
    double t = 0;
    const auto parsed = std::from_chars(number->data(), number->data() + number->size(), t);
    if (parsed.ec != std::errc() || t < 0 || t > 100) return;
    const auto w = static_cast<std::int64_t>(t);
    // Commands often repeat a percentage; comparing whole percents drops those lines, so "20.1%"
    // after "20.0%" reports nothing. A last of -1 lets a first 0% through.
    if (w == state.last) return;
    state.last = w;
    i18n::Msg message = i18n::Msg::text("{step} {pct}%")
                            .set_msg("step", state.step)
                            .set_u64("pct", static_cast<std::uint64_t>(w));
    state.progress(state.base + static_cast<std::uint32_t>(w) / 2, std::move(message));
}

namespace {

using i18n::Msg;
using namespace std::chrono_literals;

constexpr std::uint64_t kOneMegabyte = 1048576;
constexpr std::uint32_t kElevationRequired = 740;
constexpr std::intptr_t kElevationRefused = 5;
constexpr int kRemoveTries = 3;

RepairOutcome outcome(Msg message, RepairTone tone, bool restart = false) {
    return RepairOutcome{RepairLine(std::move(message)), {}, restart, tone};
}

RepairOutcome didnt_come_back() {
    return outcome(
        Msg::text("File Explorer didn't come back. Press Ctrl+Shift+Esc, choose \u201cRun new task\u201d "
                  "and type explorer."),
        RepairTone::Bad);
}

RepairOutcome restart_gpu(RepairActions& actions, const Progress& progress) {
    progress.report_msg(0, Msg::text("Restarting the graphics driver\u2026"));
    const std::uint32_t accepted = actions.send_gpu_reset_keys(kGpuResetKeys);
    // A partial count is treated as a block: the shortcut works only if the whole key sequence was
    // accepted.
    if (accepted == kGpuResetKeys.size()) {
        return outcome(
            Msg::text("Restart signal sent. If the screen flashed, the graphics driver restarted."),
            RepairTone::Good);
    }
    return outcome(Msg::text("Windows blocked the restart signal. Restart your PC instead."),
                   RepairTone::Bad);
}

RepairOutcome free_memory(RepairActions& actions, const Progress& progress) {
    progress.report_msg(0, Msg::text("Freeing memory\u2026"));
    const optimize::automem::FreeMemoryResult freed = actions.free_memory();
    // Tests the number of apps trimmed, not the bytes: trimming that gained nothing is still a
    // success, reported by the last return.
    if (freed.trimmed == 0) return outcome(Msg::text("Couldn't free memory from any app."), RepairTone::Bad);
    if (freed.freed >= kOneMegabyte) {
        RepairOutcome done = outcome(
            Msg::text("Freed {size} of memory. It fills up again as you use your apps \u2014 that's normal."),
            RepairTone::Good);
        done.message = std::move(done.message).with("size", LateArg::size(static_cast<double>(freed.freed)));
        return done;
    }
    return outcome(Msg::text("Done. There was nothing extra to free right now."), RepairTone::Good);
}

RepairOutcome empty_bin(RepairActions& actions, const Progress& progress) {
    progress.report_msg(0, Msg::text("Emptying the Recycle Bin\u2026"));
    // The size has to be read before emptying, as it is the figure reported as freed; the second
    // reading decides whether the bin is really empty.
    const auto before = actions.recycle_bin_info();
    const std::int32_t code = actions.empty_recycle_bin();
    const auto after = actions.recycle_bin_info();
    // The bin's own count outranks the returned code: items left mean failure even if code is 0,
    // and an empty bin means success even if code is an error. The code decides only when the
    // second reading is missing.
    if (after && after->items != 0) {
        return outcome(Msg::counted("Couldn't empty the Recycle Bin completely. {n} item is still there. "
                                    "Some files may be in use.",
                                    "Couldn't empty the Recycle Bin completely. {n} items are still there. "
                                    "Some files may be in use.",
                                    static_cast<std::uint64_t>(after->items < 0 ? 0 : after->items)),
                       RepairTone::Bad);
    }
    if (after && before && before->size != 0) {
        RepairOutcome done = outcome(Msg::text("Recycle Bin emptied. {size} freed."), RepairTone::Good);
        done.message = std::move(done.message).with("size", LateArg::size(static_cast<double>(before->size)));
        return done;
    }
    if (after) return outcome(Msg::text("Recycle Bin is empty."), RepairTone::Good);
    if (code == 0) return outcome(Msg::text("Recycle Bin emptied."), RepairTone::Good);
    return outcome(Msg::text("Couldn't empty the Recycle Bin completely. Some files may be in use."),
                   RepairTone::Bad);
}

// Retries because a file may be held open for a moment. A file that can't be removed costs three
// tries and three 300 ms waits, about 0.9 seconds.
bool remove_with_retries(RepairActions& actions, const std::string& path) {
    for (int attempt = 0; attempt < kRemoveTries; ++attempt) {
        if (actions.remove_file(path)) return true;
        actions.sleep(300ms);
    }
    return false;
}

// Explorer is closed first because it keeps the icon cache files in use, and the pause gives it
// time to let go of them. From then on the desktop has no shell, so no path returns before
// wait_until has tried to bring it back.
Result<RepairOutcome, std::string> clear_icons(RepairActions& actions, const Progress& progress) {
    progress.report_msg(0, Msg::text("Closing File Explorer\u2026"));
    actions.kill_explorer();
    actions.sleep(1s);
    progress.report_msg(0, Msg::text("Clearing saved icons\u2026"));
    const auto files = actions.icon_cache_files();
    std::uint64_t removed = 0;
    std::uint64_t failed = 0;
    if (files) {
        for (const std::string& file : *files) {
            // A link put in the cache's place is not ours to delete, nor a file in use: it is passed over.
            if (!actions.is_plain_file(file)) continue;
            if (remove_with_retries(actions, file)) {
                ++removed;
            } else {
                ++failed;
            }
        }
    }
    progress.report_msg(0, Msg::text("Starting File Explorer\u2026"));
    const bool back = wait_until(actions);
    // A failure to list the files is held back until here, after the restart attempt, and takes
    // precedence over Explorer not returning. It is the only case in which this tool gives an
    // error rather than an outcome.
    if (!files) return fail(files.error().text);
    if (!back) return didnt_come_back();
    if (removed == 0 && failed == 0) {
        return outcome(
            Msg::text(
                "No saved icons were found, so there was nothing to clear. File Explorer was restarted."),
            RepairTone::Warn);
    }
    if (failed == 0) {
        return outcome(Msg::text("Icons cleared. Windows is redrawing them now. If something still looks "
                                 "off, restart your PC."),
                       RepairTone::Good);
    }
    // The total leaves out the files passed over: with five listed, one of them a link, three
    // removed and one failed, the text says 3 of 4. The final true asks for a restart of the PC.
    return outcome(
        Msg::text("Cleared {removed} of {total} icon files; some were in use. Restart your PC to finish.")
            .set_u64("removed", removed)
            .set_u64("total", removed + failed),
        RepairTone::Warn, true);
}

RepairOutcome restart_explorer(RepairActions& actions, const Progress& progress) {
    progress.report_msg(0, Msg::text("Restarting File Explorer\u2026"));
    if (!actions.explorer_running()) {
        // Even when Explorer isn't running at first, wait_until polls for about 4 seconds before
        // starting it, so an Explorer already on its way back isn't started twice.
        if (!wait_until(actions)) return didnt_come_back();
        return outcome(Msg::text("File Explorer wasn't running. It has been started."), RepairTone::Good);
    }
    const bool killed = actions.kill_explorer();
    actions.sleep(1s);
    if (!wait_until(actions)) return didnt_come_back();
    // A failed close is reported only once Explorer has been seen running; if it is gone as well,
    // the message about it not coming back matters more.
    if (!killed) {
        return outcome(
            Msg::text("Couldn't close File Explorer, so nothing changed. Restarting your PC will fix a "
                      "frozen taskbar."),
            RepairTone::Warn);
    }
    return outcome(Msg::text("File Explorer restarted."), RepairTone::Good);
}

RepairOutcome couldnt_open_diagnostic(std::string detail) {
    RepairOutcome failed = outcome(Msg::text("Couldn't open Windows Memory Diagnostic."), RepairTone::Bad);
    failed.details.emplace_back(Msg::raw(std::move(detail)));
    return failed;
}

RepairOutcome open_memory_test(RepairActions& actions, const Progress& progress) {
    // The full path in the system directory keeps a program of the same name elsewhere on the
    // search path from being started instead.
    const std::string program = base::paths::join(system::proc::system32_dir(), "mdsched.exe");
    progress.report_msg(0, Msg::text("Opening Windows Memory Diagnostic\u2026"));
    if (!actions.is_plain_file(program)) {
        return outcome(Msg::text("Windows Memory Diagnostic isn't available on this PC."), RepairTone::Bad);
    }
    // Built ahead because the plain start and the elevated start both end in this same message.
    const RepairOutcome opened = outcome(
        Msg::text(
            "Windows Memory Diagnostic is open. Save your work, then choose \u201cRestart now\u201d. The "
            "test "
            "runs for a few minutes before Windows starts; the result shows on Live monitor afterwards."),
        RepairTone::Good);
    auto& runner = actions.runner();
    const auto started = system::proc::launch_detached(
        [&](const system::proc::Cmd& cmd) { return runner.run_simple(cmd); }, system::proc::Cmd(program));
    if (started) return opened;
    // Error 740 means that the program needs elevation, which a plain process start can't grant.
    // Only that error leads on to the permission request; others are shown with their text as a
    // detail.
    if (started.error().code != kElevationRequired) return couldnt_open_diagnostic(started.error().text);
    const std::intptr_t instance = actions.run_elevated(program);
    // ShellExecute signals success with a value above 32; smaller values are error codes, of which
    // 5 is access denied and is taken here as a declined request.
    if (instance > 32) return opened;
    if (instance == kElevationRefused) {
        return outcome(Msg::text("Not started \u2014 Windows' permission request was cancelled."),
                       RepairTone::Warn);
    }
    return couldnt_open_diagnostic(fmt::format("ShellExecute returned {}", instance));
}

} // namespace

// Ids are matched exactly, case included, and an unknown one gives an error without touching the
// system. Plain outcomes convert to a successful Result, so a tool that ran but failed usually
// still arrives as a value, with RepairTone::Bad.
Result<RepairOutcome, std::string> run_tool(std::string_view id, RepairActions& actions,
                                            const Progress& progress) {
    if (id == "gpu") return restart_gpu(actions, progress);
    if (id == "memory") return free_memory(actions, progress);
    if (id == "bin") return empty_bin(actions, progress);
    if (id == "icons") return clear_icons(actions, progress);
    if (id == "explorer") return restart_explorer(actions, progress);
    if (id == "memtest") return open_memory_test(actions, progress);
    if (id == "sfc") return repair_system_files(actions, progress);
    if (id == "internet") return reset_network(actions, progress);
    return fail(std::string("unknown tool"));
}

} // namespace kes::repair
