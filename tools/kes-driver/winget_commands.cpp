// kes-driver winget: the package-manager driver. On Linux it runs the simulated PC's winget.exe, in
// the Windows build the machine's.

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "commands.h"
#include "i18n/msg.h"
#include "platform/process.h"
#include "system/proc.h"
#include "winget/commands.h"

namespace kes::driver {

namespace {

// The arguments without a trailing "--lang en|pt-BR", and the language; none for another language.
std::optional<i18n::Lang> take_lang(Args& args) {
    if (args.size() < 2 || args[args.size() - 2] != "--lang") return i18n::Lang::En;
    const std::string lang = args.back();
    args.resize(args.size() - 2);
    if (lang == "en") return i18n::Lang::En;
    if (lang == "pt-BR") return i18n::Lang::PtBr;
    return std::nullopt;
}

std::string code_text(std::int64_t code) {
    return code < 0 ? std::to_string(code) : fmt::format("0x{:08X} ({})", code, code);
}

int version_command(winget::WingetRunner& runner) {
    const winget::WingetOutput output = runner.run_winget({"--version"}, winget::kVersionTimeLimit);
    const bool available = winget::reports_version(output);
    fmt::print("code {}\navailable: {}\n{}\n", code_text(output.code), available ? "yes" : "no", output.text);
    return available ? kOk : kFailed;
}

// One row a line, the five fields separated by tabs.
int listing_command(const winget::Listing& listing, i18n::Lang lang) {
    if (!listing) {
        fmt::print(stderr, "{}\n", i18n::render(listing.error().text, lang));
        return kFailed;
    }
    for (const winget::UpdateRow& row : listing->rows)
        fmt::print("{}\t{}\t{}\t{}\t{}\n", row.name, row.id, row.version, row.available, row.source);
    if (listing->rest_unread) fmt::print(stderr, "{}\n", i18n::render(winget::rest_unread_note(), lang));
    return kOk;
}

int outcome_command(const winget::InstallOutcome& outcome, i18n::Lang lang) {
    fmt::print("code {}\noutcome: {}\n", code_text(outcome.code), outcome.succeeded ? "succeeded" : "failed");
    if (outcome.message) fmt::print("message: {}\n", i18n::render(*outcome.message, lang));
    return outcome.succeeded ? kOk : kFailed;
}

} // namespace

// winget version | winget list|upgrades [--lang L] | winget install ID [--lang L] |
// winget upgrade ID [SOURCE] [--lang L]
int winget_command(const Args& command_line) {
    Args args(command_line.begin() + std::min<std::size_t>(2, command_line.size()), command_line.end());
    const auto lang = take_lang(args);
    if (!lang || args.empty()) return usage();
    const std::string& what = args[0];
    const bool plain = args.size() == 1 && (what == "version" || what == "list" || what == "upgrades");
    const bool install = what == "install" && args.size() == 2;
    const bool upgrade = what == "upgrade" && (args.size() == 2 || args.size() == 3);
    if (!plain && !install && !upgrade) return usage();
    start_log(command_line);
    platform::use_binary_stdio();
    const auto runner = winget::make_runner(system::proc::make_platform_runner());
    if (what == "version") return version_command(*runner);
    if (what == "list") return listing_command(winget::list_upgrades_run(*runner, "list"), *lang);
    if (what == "upgrades") return listing_command(winget::list_upgrades(*runner), *lang);
    if (install) return outcome_command(winget::install(*runner, args[1]), *lang);
    return outcome_command(winget::upgrade(*runner, args[1], args.size() == 3 ? args[2] : ""), *lang);
}

} // namespace kes::driver
