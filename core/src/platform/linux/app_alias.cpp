#include "platform/app_alias.h"

#include <filesystem>
#include <system_error>

#include "platform/linux/sim_pc.h"

namespace kes::platform {

// Files of the simulated PC are host files, which carry no reparse data.
std::optional<std::string> read_reparse_data(std::string_view) {
    return std::nullopt;
}

bool is_regular_file(std::string_view path) {
    const auto host = sim::to_host(path);
    std::error_code ec;
    return host && std::filesystem::is_regular_file(*host, ec);
}

} // namespace kes::platform
