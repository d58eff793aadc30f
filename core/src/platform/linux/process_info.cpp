// On Linux a process's program is the target of /proc/<pid>/exe. Linux program files carry no version
// information, so every description is empty and rows are named by the process name.

#include "monitor/process_info.h"

#include <filesystem>
#include <system_error>

namespace kes::monitor::proctable {

std::optional<std::string> image_path(std::uint64_t pid) {
    if (pid == 0) return std::nullopt;
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec || target.empty()) return std::nullopt;
    return target.string();
}

std::string read_file_description(const std::string&) {
    return {};
}

} // namespace kes::monitor::proctable
