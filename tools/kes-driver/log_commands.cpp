/*
 * Writes one log line at a chosen level, or raises a panic on request, so that logging and crash
 * handling can be exercised from the command line.
 */
#include <optional>

#include <fmt/format.h>

#include "base/applog.h"
#include "base/logging.h"
#include "base/panic.h"
#include "commands.h"

namespace kes::driver {

namespace {

// Matching is exact and case-sensitive: "info" gives nullopt and so the usage text.
std::optional<base::logging::Level> level_named(std::string_view word) {
    if (word == "INFO") return base::logging::Level::Info;
    if (word == "WARNING") return base::logging::Level::Warn;
    if (word == "ERROR") return base::logging::Level::Error;
    return std::nullopt;
}

} // namespace

int log_command(const Args& args) {
    if (args.size() != 4) return usage();
    const auto level = level_named(args[2]);
    if (!level) return usage();
    start_log(args);
    base::logging::log(*level, "kestrune::driver", args[3]);
    // Flushed before the data folder is printed.
    base::applog::flush();
    fmt::print("{}\n", data_dir());
    return kOk;
}

int crash_command(const Args& args) {
    if (args.size() != 2) return usage();
    start_log(args);
    base::panic::raise("crash requested from the driver");
}

} // namespace kes::driver
