#pragma once
// What the Apps and updates jobs use of the package manager: one located copy of it with the
// commands run through it, made anew by the Apps bridge's runner factory for every job.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "i18n/msg.h"
#include "winget/commands.h"

namespace kes::bridge::apps {

struct UpdateRow {
    std::string name;
    std::string id;
    std::string installed;
    std::string available;
    std::string source;
    friend bool operator==(const UpdateRow&, const UpdateRow&) = default;
};

// A listing's rows, or why there are none.
using Listing = Result<winget::ListedRows<UpdateRow>, winget::ListingError>;

struct InstallOutcome {
    bool succeeded = false;
    std::int64_t code = 0;
    std::optional<i18n::Msg> message;
};

// Why a run gave no output: the package manager could not be started, or it ran past its limit.
struct RunFailure {
    std::string text;
    bool timed_out = false;
    friend bool operator==(const RunFailure&, const RunFailure&) = default;
};

class WingetRunner {
public:
    virtual ~WingetRunner() = default;
    // The package manager's output text for the arguments.
    virtual Result<std::string, RunFailure> run_winget(const std::vector<std::string>& args,
                                                       std::uint32_t limit_seconds) = 0;
    // The table of a listing subcommand ("list", "upgrade"), or why there is none.
    virtual Listing list_upgrades_run(std::string_view subcommand) = 0;
    // The available updates.
    virtual Listing list_upgrades() = 0;
    virtual InstallOutcome install(std::string_view id) = 0;
    // An empty source means the default one.
    virtual InstallOutcome upgrade(std::string_view id, std::string_view source) = 0;
};

// Locates the package manager anew at each call.
using RunnerFactory = std::function<std::shared_ptr<WingetRunner>()>;

} // namespace kes::bridge::apps
