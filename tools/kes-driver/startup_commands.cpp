// kes-driver startup list: the programs that start with Windows, as the startup list reads them on
// this platform, in the list's order. kes-driver startup set NAME on|off: switches the first listed
// entry of that name through its StartupApproved value, recording the change in the undo log.

#include <fmt/format.h>

#include "base/ui_queue.h"
#include "commands.h"
#include "ctx.h"
#include "i18n/msg.h"
#include "platform/services.h"
#include "reg/registry.h"
#include "startup/startup.h"
#include "startup/switch.h"

namespace kes::driver {

namespace {

// One line per entry, fields separated by tabs: on|off, the source (hive and approved name), the
// entry's name, display name, publisher, program and found|missing.
int list_command() {
    const auto registry = reg::make_platform_registry();
    for (const startup::StartupEntry& entry : startup::list_entries(*registry, startup::sources())) {
        fmt::print("{}\t{}\\{}\t{}\t{}\t{}\t{}\t{}\n", entry.enabled ? "on" : "off",
                   entry.scope == 0 ? "HKCU" : "HKLM", entry.approved_name, entry.name, entry.display_name,
                   entry.publisher, entry.program, entry.program_found ? "found" : "missing");
    }
    return kOk;
}

int set_command(const Args& args, const std::string& name, bool on) {
    start_log(args);
    Ctx ctx = Ctx::make(data_dir(), platform::make_services(), std::make_shared<QueuedPoster>());
    for (startup::StartupEntry& entry : startup::list_entries(*ctx.registry, startup::sources())) {
        if (entry.name != name) continue;
        const auto outcome = startup::set_entry_enabled(ctx, entry, on);
        switch (outcome.kind) {
        case startup::StartupSwitchOutcome::Kind::Switched:
            fmt::print("{} is {}\n", name, on ? "on" : "off");
            return kOk;
        case startup::StartupSwitchOutcome::Kind::NeedsAdmin:
            fmt::print(stderr, "needs administrator rights\n");
            return kFailed;
        case startup::StartupSwitchOutcome::Kind::SwitchFailed:
            fmt::print(stderr, "couldn't be changed\n");
            return kFailed;
        case startup::StartupSwitchOutcome::Kind::Gone:
            fmt::print(stderr, "{}\n",
                       i18n::render(i18n::Msg::text("This program is no longer in the startup list."),
                                    i18n::Lang::En));
            return kFailed;
        case startup::StartupSwitchOutcome::Kind::UndoLogError:
            fmt::print(stderr, "{}\n", i18n::render(outcome.undo_error, i18n::Lang::En));
            return kFailed;
        }
    }
    fmt::print(stderr, "no startup program named {}\n", name);
    return kFailed;
}

} // namespace

int startup_command(const Args& args) {
    if (args.size() == 3 && args[2] == "list") return list_command();
    if (args.size() == 5 && args[2] == "set" && (args[4] == "on" || args[4] == "off"))
        return set_command(args, args[3], args[4] == "on");
    return usage();
}

} // namespace kes::driver
