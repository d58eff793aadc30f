// kes-driver autostart: the program's own Start-with-Windows value in the registry of the platform.

#include <fmt/format.h>

#include "commands.h"
#include "optimize/automem.h"
#include "platform/process.h"
#include "startup/own_entry.h"

namespace kes::driver {

namespace {

int failed(const IoError& error) {
    fmt::print(stderr, "{}\n", error.text);
    return kFailed;
}

} // namespace

// kes-driver autostart get | set [PATH] | remove | refresh [PATH]: PATH defaults to this program's
// own file. get prints the command or "none"; refresh prints "rewritten" or "unchanged".
int autostart_command(const Args& args) {
    if (args.size() < 3 || args.size() > 4) return usage();
    const std::string& action = args[2];
    const bool takes_path = action == "set" || action == "refresh";
    if (args.size() == 4 && !takes_path) return usage();
    optimize::automem::RunValue value(reg::make_platform_registry());
    if (action == "get") {
        const auto command = value.read();
        if (!command) return failed(command.error());
        fmt::print("{}\n", command->value_or("none"));
        return kOk;
    }
    if (action == "remove") {
        const auto removed = value.remove();
        return removed ? kOk : failed(removed.error());
    }
    if (!takes_path) return usage();
    auto path = args.size() == 4 ? Result<std::string>(args[3]) : platform::own_program_path();
    if (!path) return failed(path.error());
    if (action == "refresh") {
        const auto rewritten = optimize::automem::refresh_autostart(value, *path);
        if (!rewritten) return failed(rewritten.error());
        fmt::print("{}\n", *rewritten ? "rewritten" : "unchanged");
        return kOk;
    }
    if (!optimize::automem::is_autostart_path(*path))
        return failed(IoError::make(IoErrorKind::InvalidInput, "not written to Run: " + *path));
    const auto written = value.write(startup::own_entry::autostart_command(*path));
    return written ? kOk : failed(written.error());
}

} // namespace kes::driver
