/*
 * Runs the Windows repair programs and turns their exit codes and output into one outcome. For
 * system files, DISM runs first and the checker second; the checker's text is normalised, matched
 * against known phrases to give a verdict, and combined with DISM's exit code. The network reset
 * judges its commands by exit code alone. Both flows report progress on a scale of 1 to 101 and
 * always return an outcome, so a failed program becomes a tone and a text.
 */
#include "system_repair.h"

#include <regex>
#include <vector>

#include <fmt/format.h>

#include "base/paths.h"
#include "base/unicode.h"
#include "base/utf.h"
#include "repair.h"

namespace kes::repair {

namespace {

using i18n::Msg;

constexpr std::uint64_t kRepairSeconds = 7200;
constexpr std::uint64_t kNetworkSeconds = 120;
// This exit code counts as success, and it also sets the restart hint.
constexpr std::int32_t kRestartWanted = 3010;
constexpr std::uint32_t kNoSourceCodes[] = {0x800F0906, 0x800F0907, 0x800F081F, 0x800F0950, 0x800F0954};

struct VerdictRow {
    SfcVerdict verdict;
    std::regex english;
    std::regex portuguese;
};

std::regex pattern(const char* text) {
    return std::regex(text, std::regex::ECMAScript | std::regex::optimize);
}

// std::regex works on bytes: each accented letter is written as the alternative of its UTF-8 form
// and the plain letter, and \S as "not a space" (the text holds no other white space by then). The
// matcher recurses once per repeated character, so the word's ending is bounded.
const std::vector<VerdictRow>& verdict_rows() {
    static const std::vector<VerdictRow> rows = [] {
        // The order of the rows decides, as the first hit wins: a text holding both the pending
        // and the repaired phrase gives RepairPending. Patterns must be in lower case with single
        // spaces, because they are matched against normalised text.
        std::vector<VerdictRow> r;
        r.push_back({SfcVerdict::RepairPending, pattern("system repair pending"),
                     pattern("reparo do sistema pendente")});
        r.push_back({SfcVerdict::PartlyRepaired, pattern("unable to fix some of them"),
                     pattern("n(?:\u00e3|a)o (?:conseguiu|p(?:\u00f4|o)de) (?:corrigir|reparar) alguns")});
        // The bounded part takes the rest of the same word and stops at a space: "reparou-os com
        // êxito" matches through "-os".
        r.push_back({SfcVerdict::Repaired, pattern("successfully repaired them"),
                     pattern("(?:reparou|corrigiu)[^ ]{0,40} com (?:\u00ea|e)xito")});
        r.push_back(
            {SfcVerdict::Clean, pattern("did not find any integrity violations"),
             pattern("n(?:\u00e3|a)o encontrou (?:nenhuma )?viola(?:\u00e7|c)(?:\u00e3|a)o de integridade")});
        r.push_back(
            {SfcVerdict::CouldNotRun, pattern("could not perform the requested operation"),
             pattern("n(?:\u00e3|a)o p(?:\u00f4|o)de executar a opera(?:\u00e7|c)(?:\u00e3|a)o solicitada")});
        return r;
    }();
    return rows;
}

bool is_no_source(std::int32_t code) {
    for (std::uint32_t no_source : kNoSourceCodes) {
        // Exit codes are signed and the table is not: 0x800F081F arrives as -2146498529, and the
        // cast brings back the same bits for the comparison.
        if (static_cast<std::uint32_t>(code) == no_source) return true;
    }
    return false;
}

RepairLine dism_detail(std::int32_t code) {
    // Tested before the general case, which would show a program that never started as code
    // 0xFFFFFFFF.
    if (code == -1) return Msg::text("The Windows check couldn't start.");
    if (is_no_source(code)) {
        return Msg::text(
            "Couldn't download fresh copies of Windows files. Check your internet connection and try again.");
    }
    // The cast keeps a negative code from being printed with a minus sign. Exit code 87 is shown
    // as 0x00000057.
    return Msg::text("The Windows check stopped with an error (code {code}).")
        .set_string("code", fmt::format("0x{:08X}", static_cast<std::uint32_t>(code)));
}

struct Row {
    const char* message;
    RepairTone tone;
};

// DISM's result changes the headline only for Clean; with the other verdicts a DISM failure shows
// up just as a detail line.
Row verdict_row(SfcVerdict verdict, bool dism_ok) {
    switch (verdict) {
    case SfcVerdict::Clean:
        return dism_ok ? Row{"No problems found.", RepairTone::Good}
                       : Row{"System files look fine, but one check didn't finish.", RepairTone::Warn};
    case SfcVerdict::Repaired:
        return {"Problems found and fixed. Restart your PC to finish.", RepairTone::Good};
    case SfcVerdict::PartlyRepaired:
        return {"Found problems but couldn't fix everything.", RepairTone::Bad};
    case SfcVerdict::RepairPending:
        return {"Windows has a repair waiting. Restart your PC, then run this again.", RepairTone::Warn};
    case SfcVerdict::CouldNotRun:
        return {"The file check couldn't run. Restart your PC and try again.", RepairTone::Bad};
    case SfcVerdict::Unclear:
        break;
    }
    // The checker can say it could not start its service and still exit 0: without a verdict it
    // is a failure, shown with the checker's own words.
    return {"The repair couldn't finish. Restart your PC and try again.", RepairTone::Bad};
}

// The output without NULs, each white-space run one space.
std::string collapse_output(std::string_view output) {
    std::string text;
    text.reserve(output.size());
    bool in_space = false;
    std::size_t pos = 0;
    while (pos < output.size()) {
        const std::size_t start = pos;
        const char32_t c = base::utf::decode_utf8(output, pos, true);
        // NULs are dropped without touching in_space, so UTF-16 text read as bytes, "S", NUL, "F",
        // NUL, "C", NUL, becomes "SFC", and a NUL between two spaces does not yield a second
        // space.
        if (c == 0) continue;
        if (base::unicode::is_white_space(c)) {
            if (!in_space) text += ' ';
            in_space = true;
            continue;
        }
        in_space = false;
        // Decoding only finds where a character ends; its original bytes are copied.
        text.append(output.substr(start, pos - start));
    }
    return text;
}

// The last line of the checker's output that is not blank, its white-space runs one space.
std::string last_output_line(std::string_view output) {
    // The explicit length 5 is needed to include the NUL, which would otherwise end the literal.
    const std::size_t end = output.find_last_not_of(std::string_view(" \t\r\n\0", 5));
    if (end == std::string_view::npos) return {};
    // Searching backwards from the last visible character finds the break before its line: "A\r\nB
    // done \r\n" gives "B done". Without a break the whole output is the line.
    const std::size_t start = output.find_last_of("\r\n", end);
    const std::string line = collapse_output(output.substr(start == std::string_view::npos ? 0 : start + 1));
    return std::string(base::unicode::trim(line));
}

system::proc::Cmd timed(std::string program, std::vector<std::string> args, std::uint64_t seconds) {
    system::proc::Cmd cmd(std::move(program));
    cmd.args = std::move(args);
    cmd.timeout = system::proc::TimeLimit{seconds, 0};
    return cmd;
}

// One streamed program run, its percentages reported as steps base + percent / 2 + 1.
system::proc::RunOutput run_with_percentages(RepairActions& actions, const Progress& progress,
                                             const system::proc::Cmd& cmd, std::uint32_t base, Msg step) {
    // Starting at -1 lets a first reading of 0% count as a change. The callback refers to this
    // variable and to state, both local, so it must not be called after run_streaming returns.
    std::int64_t last = -1;
    // The added 1 keeps step 0 free for "no percentage". In the second command, 40% gives 50 + 20
    // = 70, sent as step 71.
    PercentProgress state{last,
                          [&](std::uint32_t value, Msg message) { progress.report_msg(value + 1, message); },
                          base, std::move(step)};
    return system::proc::run_streaming(actions.runner(), cmd,
                                       [&](const std::string& line) { percent_progress(state, line); });
}

} // namespace

std::string normalize_checker_output(std::string_view output) {
    return base::unicode::to_lower(collapse_output(output));
}

SfcVerdict sfc_verdict(std::string_view output) {
    // Line breaks have become single spaces here, so a phrase the checker wrapped over two lines
    // is still found.
    const std::string text = normalize_checker_output(output);
    for (const VerdictRow& row : verdict_rows()) {
        if (std::regex_search(text, row.english) || std::regex_search(text, row.portuguese))
            return row.verdict;
    }
    return SfcVerdict::Unclear;
}

RepairOutcome sfc_outcome(std::int32_t dism_code, SfcVerdict verdict, std::string_view sfc_output) {
    const bool dism_ok = dism_code == 0 || dism_code == kRestartWanted;
    const Row row = verdict_row(verdict, dism_ok);
    RepairOutcome result{RepairLine(Msg::text(row.message)), {}, false, row.tone};
    if (verdict == SfcVerdict::Repaired || verdict == SfcVerdict::RepairPending) {
        result.restart = true;
    } else {
        // With the other verdicts only DISM can ask for a restart: Clean with 3010 sets the hint,
        // Clean with 0 does not.
        result.restart = dism_ok && dism_code == kRestartWanted;
    }
    if (!dism_ok) result.details.push_back(dism_detail(dism_code));
    if (verdict == SfcVerdict::Unclear) {
        // The checker's own words are added as they are, after any DISM detail; blank output adds
        // no line.
        if (std::string said = last_output_line(sfc_output); !said.empty())
            result.details.push_back(Msg::raw(std::move(said)));
    }
    return result;
}

RepairOutcome repair_system_files(RepairActions& actions, const Progress& progress) {
    const std::string system32 = system::proc::system32_dir();
    progress.report_msg(1, Msg::text("Step 1 of 2: Checking Windows for damage (needs internet)\u2026"));
    const auto dism =
        run_with_percentages(actions, progress,
                             timed(base::paths::join(system32, "Dism.exe"),
                                   {"/Online", "/Cleanup-Image", "/RestoreHealth"}, kRepairSeconds),
                             0, Msg::text("Step 1 of 2: Checking Windows for damage\u2026"));
    // DISM at 100% reaches 0 + 50, step 51, so the second half begins where the first ends and the
    // bar does not jump back.
    progress.report_msg(51, Msg::text("Step 2 of 2: Checking system files\u2026"));
    // The checker runs whatever DISM returned, since DISM's code is only weighed in sfc_outcome.
    const auto sfc = run_with_percentages(
        actions, progress, timed(base::paths::join(system32, "sfc.exe"), {"/scannow"}, kRepairSeconds), 50,
        Msg::text("Step 2 of 2: Checking system files\u2026"));
    // The empty text moves the bar to its end and leaves the last message standing.
    progress.report(101, std::string());
    return sfc_outcome(dism.exit_code, sfc_verdict(sfc.text), sfc.text);
}

// The array order is the order of execution. Each failure_name is a lower-case phrase because it
// is placed inside the "Partly done" sentence.
std::array<NetworkStep, 3> network_steps(std::string_view system32) {
    const std::string ipconfig = base::paths::join(system32, "ipconfig.exe");
    const std::string netsh = base::paths::join(system32, "netsh.exe");
    return {{
        {Msg::text("Clearing saved website addresses\u2026"), timed(ipconfig, {"/flushdns"}, kNetworkSeconds),
         Msg::text("clearing website addresses")},
        {Msg::text("Resetting network connections\u2026"),
         timed(netsh, {"winsock", "reset"}, kNetworkSeconds), Msg::text("resetting connections")},
        {Msg::text("Resetting internet settings\u2026"),
         timed(netsh, {"int", "ip", "reset"}, kNetworkSeconds), Msg::text("resetting internet settings")},
    }};
}

RepairOutcome reset_network(RepairActions& actions, const Progress& progress) {
    const auto steps = network_steps(system::proc::system32_dir());
    std::vector<Msg> failed;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Multiplying before dividing keeps the fraction: for i = 1, 100 / 3 = 33, plus 1 is 34,
        // where 1 / 3 would already be 0.
        progress.report_msg(static_cast<std::uint32_t>(i * 100 / steps.size()) + 1, steps[i].progress);
        // A failure is noted and the loop goes on, so one failed command does not keep the later
        // ones from running.
        if (system::proc::run_capture_mixed(actions.runner(), steps[i].command).exit_code != 0) {
            failed.push_back(steps[i].failure_name);
        }
    }
    progress.report(101, std::string());
    if (failed.empty()) {
        return {RepairLine(Msg::text("Network settings reset. Restart your PC to finish.")),
                {},
                true,
                RepairTone::Good};
    }
    if (failed.size() == steps.size()) {
        return {RepairLine(Msg::text("Couldn't reset network settings. Nothing was changed.")),
                {},
                false,
                RepairTone::Bad};
    }
    // Reached with one or two failures. If only the winsock step failed, the list holds just
    // "resetting connections".
    RepairLine partly =
        RepairLine(Msg::text("Partly done ({parts} didn't work). Restart your PC to apply the rest."))
            .with("parts", LateArg::list(std::move(failed)));
    return {std::move(partly), {}, true, RepairTone::Warn};
}

} // namespace kes::repair
