#include "platform/app_alias.h"

#include <filesystem>
#include <system_error>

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
    const auto host = full ? sim::to_host(*full) : std::nullopt;
    std::error_code ec;
    return host && std::filesystem::is_regular_file(*host, ec);
}

} // namespace kes::platform
