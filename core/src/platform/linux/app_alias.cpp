#include "platform/app_alias.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "platform/folders.h"
#include "platform/linux/sim_pc.h"

namespace kes::platform {

// Files of the simulated PC are host files, which carry no reparse data.
std::optional<std::string> read_reparse_data(std::string_view) {
    return std::nullopt;
}

// A relative path is taken from the simulated current folder, as Windows takes it from the process's.
bool is_regular_file(std::string_view path) {
    const auto full = full_path(path);
    if (!full) return false;
    // Most paths are there as written, and mapping one to its host path would query it once more.
    struct stat st {};
    if (const auto written = sim::to_host_as_written(*full); written && ::stat(written->c_str(), &st) == 0)
        return S_ISREG(st.st_mode);
    const auto host = sim::to_host(*full);
    std::error_code ec;
    return host && std::filesystem::is_regular_file(*host, ec);
}

} // namespace kes::platform
