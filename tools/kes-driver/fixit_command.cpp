// kes-driver fixit TOOL [--lang en|pt-BR]: runs one Fix-it tool as the job "fixit_tool" and prints
// each progress step as it arrives, then the outcome.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "base/ui_queue.h"
#include "commands.h"
#include "jobs/catalogue.h"
#include "platform/services.h"
#include "repair/repair.h"

namespace kes::driver {

namespace {

void print_outcome(const repair::RepairOutcome& outcome, i18n::Lang lang) {
    fmt::print("outcome ({}): {}\n", repair::tone_name(outcome.tone), repair::render(outcome.message, lang));
    for (const repair::RepairLine& detail : outcome.details)
        fmt::print("detail: {}\n", repair::render(detail, lang));
    if (outcome.restart) fmt::print("restart: yes\n");
}

} // namespace

int fixit_command(const Args& args) {
    std::optional<std::string> tool;
    i18n::Lang lang = i18n::Lang::En;
    // The first two arguments are the program and the command. One tool name is accepted, before
    // or after --lang, and a second one is a usage error.
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--lang" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (value != "en" && value != "pt-BR") return usage();
            lang = value == "en" ? i18n::Lang::En : i18n::Lang::PtBr;
        } else if (!tool) {
            tool = args[i];
        } else {
            return usage();
        }
    }
    if (!tool) return usage();
    start_log(args);
    // Steps reach the handler as finished text, so the language is set before the job starts; the
    // outcome is rendered later with lang passed explicitly.
    i18n::set_current_lang(lang);

    const platform::Services services = platform::make_services();
    auto actions = repair::make_platform_repair_actions(services.runner, services.machine, services.clock);
    auto poster = std::make_shared<QueuedPoster>();
    jobs::Tasks background(poster);

    std::optional<jobs::JobOutcome<repair::RepairOutcome>> result;
    auto on_step = std::make_shared<const repair::Progress::Handler>(
        [](std::uint32_t step, const std::string& text) { fmt::print("step {}: {}\n", step, text); });
    // The completion callback writes to a local by reference, so this function must not return
    // before it has run; the loop below waits for that.
    jobs::start_fixit_tool(
        background, actions, *tool, on_step,
        [&](jobs::JobOutcome<repair::RepairOutcome> outcome) { result = std::move(outcome); });
    while (!result) {
        // Draining the queue here is what lets the posted callbacks run and result get set. When
        // nothing was waiting, the short sleep keeps the loop from spinning.
        if (poster->drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::fflush(stdout);
    }
    if (!result->is_ok()) {
        fmt::print(stderr, "{}\n", result->text());
        return kFailed;
    }
    print_outcome(result->value(), lang);
    // A tool that ran to its end can still fail the command: a Bad tone gives exit code 1 after
    // the outcome is printed, while any other tone gives 0.
    return result->value().tone == repair::RepairTone::Bad ? kFailed : kOk;
}

} // namespace kes::driver
