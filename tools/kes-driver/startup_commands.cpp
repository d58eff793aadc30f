// kes-driver startup list: the programs that start with Windows, as the startup list reads them on
// this platform, in the list's order.

#include <fmt/format.h>

#include "commands.h"
#include "reg/registry.h"
#include "startup/startup.h"

namespace kes::driver {

// One line per entry, fields separated by tabs: on|off, the source (hive and approved name), the
// entry's name, display name, publisher, program and found|missing.
int startup_command(const Args& args) {
    if (args.size() != 3 || args[2] != "list") return usage();
    const auto registry = reg::make_platform_registry();
    for (const startup::StartupEntry& entry : startup::list_entries(*registry, startup::sources())) {
        fmt::print("{}\t{}\\{}\t{}\t{}\t{}\t{}\t{}\n", entry.enabled ? "on" : "off",
                   entry.scope == 0 ? "HKCU" : "HKLM", entry.approved_name, entry.name, entry.display_name,
                   entry.publisher, entry.program, entry.program_found ? "found" : "missing");
    }
    return kOk;
}

} // namespace kes::driver
