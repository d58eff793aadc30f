#include <string>

#include <fmt/format.h>

#include "base/ui_queue.h"
#include "commands.h"
#include "ctx.h"
#include "optimize/power_settings.h"
#include "platform/services.h"
#include "system/power.h"

namespace kes::driver {

namespace {

using tweaks::TweakOutcome;

std::string_view outcome_text(TweakOutcome outcome) {
    switch (outcome) {
    case TweakOutcome::Changed:
        return "changed";
    case TweakOutcome::AlreadySet:
        return "already as wanted";
    case TweakOutcome::NeedsAdmin:
        return "needs administrator rights";
    case TweakOutcome::Refused:
        return "refused";
    case TweakOutcome::NotApplicable:
        return "does not apply to this PC";
    case TweakOutcome::PartlyChanged:
        return "partly changed";
    }
    return "unknown";
}

std::string mode_text(system::power::PowerControl& power) {
    if (!power.ac_power_mode_supported()) return "not supported";
    return power.get_ac_power_mode().value_or("supported, not readable");
}

int status_command(system::power::PowerControl& power) {
    const auto active = power.active_scheme();
    fmt::print("active scheme: {}\n", active.value_or("not readable"));
    const auto schemes = power.list_schemes();
    fmt::print("schemes: {}\n", schemes.empty() ? "none found" : fmt::format("{}", fmt::join(schemes, " ")));
    fmt::print("plugged-in power mode: {}\n", mode_text(power));
    const auto processor = active ? system::power::read_processor_ac_values(power, *active) : std::nullopt;
    if (processor) {
        fmt::print("processor when plugged in: minimum {}%, maximum {}%\n", processor->first,
                   processor->second);
    } else {
        fmt::print("processor when plugged in: not readable\n");
    }
    if (active) return kOk;
    fmt::print(stderr, "The active power scheme could not be read.\n");
    return kFailed;
}

// Exit 0 when the setting is now as the tweak wants it.
int apply_command(const Ctx& ctx, const std::string& which) {
    const auto outcome = which == "plan" ? optimize::apply_power_plan(ctx, "advanced")
                                         : optimize::apply_power_ac(ctx, "advanced");
    if (!outcome) {
        fmt::print(stderr, "{}\n", i18n::render(outcome.error(), i18n::Lang::En));
        return kFailed;
    }
    fmt::print("{}\n", outcome_text(*outcome));
    return *outcome == TweakOutcome::Changed || *outcome == TweakOutcome::AlreadySet ? kOk : kFailed;
}

} // namespace

// power status | power apply plan|ac
int power_command(const Args& args) {
    const bool status = args.size() == 3 && args[2] == "status";
    const bool apply = args.size() == 4 && args[2] == "apply" && (args[3] == "plan" || args[3] == "ac");
    if (!status && !apply) return usage();
    start_log(args);
    const Ctx ctx = Ctx::make(data_dir(), platform::make_services(), std::make_shared<QueuedPoster>());
    return status ? status_command(*ctx.power) : apply_command(ctx, args[3]);
}

} // namespace kes::driver
