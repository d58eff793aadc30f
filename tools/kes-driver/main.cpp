// kes-driver: the windowless driver of the core. Plain-text output; exit 0 on success, 1 on a failed
// operation, 2 on bad arguments.

#include <cstdio>
#include <optional>
#include <string_view>

#include "base/applog.h"
#include "base/panic.h"
#include "base/paths.h"
#include "commands.h"
#include "platform/process.h"

namespace kes::driver {

namespace {

constexpr std::string_view kUsage =
    "usage: kes-driver log INFO|WARNING|ERROR TEXT | crash | json [--indent N] [--item-separator S] "
    "[--key-separator S] [--ensure-ascii] [--sort-keys] [--settings|--undo-log|--canonical] | "
    "tweaks [--build N] | allow JSON-OP [--source S] | "
    "reg get|set|delete|list|export HKCU|HKLM KEY [NAME] [JSON-VALUE] [--view 32|64] [--type N] | "
    "settings get KEY | settings set KEY JSON-VALUE | history record --title T --group G --source S [--key "
    "K] "
    "[--op JSON]… | history pending [--source S] [--key K] | history mark-failed ID | "
    "render [--lang en|pt-BR] TEXT [--plural TEXT] [NAME=VALUE]… | size BYTES [--lang L] | "
    "date UNIX-SECONDS [--lang L] | "
    "run PROGRAM [ARGS…] [--timeout SECONDS] | "
    "tweak apply|off ID | tweak states | "
    "power status | power apply plan|ac | optimize [--restore-point] [--lang en|pt-BR] | undo-all | "
    "probe | drives | monitor [--ticks N] | health disks|memory [--lang L] | sysinfo [--lang L] | jobs demo "
    "| "
    "instance hold [--relaunched] [--seconds N] [--child|--detached PROGRAM ARGS…] | open TARGET [--dry-run] "
    "| "
    "autostart get|remove | autostart set|refresh [PATH] | "
    "winget version|list|upgrades [--lang en|pt-BR] | winget install ID [--lang L] | "
    "winget upgrade ID [SOURCE] [--lang L] | junk measure [--dev-caches] | junk measure --root FOLDER | "
    "junk clean | startup list | startup set NAME on|off | "
    "fixit gpu|memory|bin|icons|explorer|memtest|sfc|internet [--lang en|pt-BR] | "
    "icons installed | icons fetch KEY [--url URL]\n";

struct Command {
    std::string_view name;
    int (*run)(const Args&);
};

constexpr Command kCommands[] = {
    {"log", log_command},
    {"crash", crash_command},
    {"json", json_command},
    {"tweaks", tweaks_command},
    {"allow", allow_command},
    {"render", render_command},
    {"size", size_command},
    {"date", date_command},
    {"reg", reg_command},
    {"settings", settings_command},
    {"history", history_command},
    {"run", run_command},
    {"tweak", tweak_command},
    {"power", power_command},
    {"optimize", optimize_command},
    {"undo-all", undo_all_command},
    {"probe", probe_command},
    {"drives", drives_command},
    {"monitor", monitor_command},
    {"health", health_command},
    {"sysinfo", sysinfo_command},
    {"jobs", jobs_command},
    {"instance", instance_command},
    {"open", open_command},
    {"autostart", autostart_command},
    {"winget", winget_command},
    {"junk", junk_command},
    {"startup", startup_command},
    {"fixit", fixit_command},
    {"icons", icons_command},
};

} // namespace

int usage() {
    std::fputs(kUsage.data(), stderr);
    return kBadArguments;
}

std::string data_dir() {
    return base::paths::process_data_dir(platform::is_user_an_admin_cached());
}

void start_log(const Args& args) {
    base::applog::init(data_dir(), platform::windows_version(), platform::is_user_an_admin_cached(), args);
}

} // namespace kes::driver

int main(int argc, char** argv) {
    using namespace kes::driver;
    kes::base::panic::install_process_handlers();
    const Args args = kes::platform::command_line(argc, argv);
    if (args.size() < 2) return usage();
    for (const Command& command : kCommands) {
        if (args[1] == command.name) return command.run(args);
    }
    return usage();
}
