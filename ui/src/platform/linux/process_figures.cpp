/*
 * Works out how long this process has run and how much memory it holds, from the kernel's text
 * files under /proc. The age is the system's uptime less the process's start time, both in seconds
 * after boot. A failed read ends as 0, not as an error for the caller.
 */
#include "platform/process_figures.h"

#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace kes::ui::platform {

namespace {

// Field 22 of /proc/self/stat: the start time in clock ticks after boot. The command name (field 2)
// may hold spaces, so fields are counted after its closing parenthesis.
std::optional<double> started_seconds_after_boot() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // The first field after the parenthesis is field 3. At 100 ticks a second, a field 22 of
    // 123456 gives 1234.56 seconds.
    for (int n = 3; n <= 22 && fields >> field; ++n) {
        if (n == 22) return std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    return std::nullopt;
}

std::optional<double> uptime_seconds() {
    std::ifstream uptime("/proc/uptime");
    double seconds = 0;
    if (!(uptime >> seconds)) return std::nullopt;
    return seconds;
}

} // namespace

std::uint64_t ms_since_process_created() {
    try {
        const auto started = started_seconds_after_boot();
        const auto now = uptime_seconds();
        if (!started || !now || *started > *now) return 0;
        return static_cast<std::uint64_t>((*now - *started) * 1000.0);
    } catch (...) {
        // std::stod throws on text that is no number, and that too ends as 0.
        return 0;
    }
}

std::uint64_t working_set_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    // The kernel counts resident memory in pages: 5000 pages of 4096 bytes are 20480000 bytes.
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace kes::ui::platform
