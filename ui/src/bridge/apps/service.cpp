/*
 * Adapts the winget commands to the runner interface the page's jobs use. The factory builds a new
 * wrapper on each call; the wrapper passes every request to the one winget runner it holds and
 * converts what comes back into the bridge's own types, errors included.
 */
#include "bridge/apps/service.h"

#include "winget/commands.h"
#include "winget/runner.h"

namespace kes::ui::bridge::apps {

namespace {

using kes::bridge::apps::InstallOutcome;
using kes::bridge::apps::Listing;
using kes::bridge::apps::UpdateRow;

Listing rows_of(winget::Listing listing) {
    // A failed listing keeps its error and yields no rows, so it can't be mistaken for an empty
    // list.
    if (!listing) return fail(std::move(listing.error()));
    std::vector<UpdateRow> rows;
    for (winget::UpdateRow& row : listing->rows)
        rows.push_back({std::move(row.name), std::move(row.id), std::move(row.version),
                        std::move(row.available), std::move(row.source)});
    // The unread flag travels with the rows, because an app missing from a partly read list may
    // still be there.
    return winget::ListedRows<UpdateRow>{std::move(rows), listing->rest_unread};
}

InstallOutcome outcome_of(winget::InstallOutcome outcome) {
    return {outcome.succeeded, outcome.code, std::move(outcome.message)};
}

class CommandRunner final : public kes::bridge::apps::WingetRunner {
public:
    explicit CommandRunner(std::shared_ptr<winget::WingetRunner> runner) : runner_(std::move(runner)) {}

    Result<std::string, kes::bridge::apps::RunFailure> run_winget(const std::vector<std::string>& args,
                                                                  std::uint32_t limit_seconds) override {
        winget::WingetOutput output = runner_->run_winget(args, limit_seconds);
        // Only a run that never started or ran out of time is a failure, and the flag tells the
        // two apart. Any other exit code, nonzero ones too, returns the text as a success, so the
        // caller has to judge by the text.
        if (output.code == winget::kNotStarted || output.code == winget::kTimedOut)
            return fail(
                kes::bridge::apps::RunFailure{std::move(output.text), output.code == winget::kTimedOut});
        return std::move(output.text);
    }
    Listing list_upgrades_run(std::string_view subcommand) override {
        return rows_of(winget::list_upgrades_run(*runner_, subcommand));
    }
    Listing list_upgrades() override { return rows_of(winget::list_upgrades(*runner_)); }
    InstallOutcome install(std::string_view id) override { return outcome_of(winget::install(*runner_, id)); }
    InstallOutcome upgrade(std::string_view id, std::string_view source) override {
        return outcome_of(winget::upgrade(*runner_, id, source));
    }

private:
    std::shared_ptr<winget::WingetRunner> runner_;
};

} // namespace

kes::bridge::apps::RunnerFactory make_winget_runner(std::shared_ptr<system::proc::ProcessRunner> processes) {
    // The factory holds a share of the process runner and hands it on without giving it up, so it
    // can be called any number of times.
    return [processes = std::move(processes)]() -> std::shared_ptr<kes::bridge::apps::WingetRunner> {
        return std::make_shared<CommandRunner>(winget::make_runner(processes));
    };
}

} // namespace kes::ui::bridge::apps
