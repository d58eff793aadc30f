#pragma once
// Files with chosen ages under a test folder, reached both as the core names them (Windows paths) and
// on the host, for the junk clean-up tests.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "helpers/file_times.h"
#ifndef _WIN32
#include "platform/linux/sim_pc.h"
#endif

namespace kes::testing {

inline std::filesystem::path host_of(const std::string& windows_path) {
#ifndef _WIN32
    return *platform::sim::to_host(windows_path);
#else
    return std::filesystem::path(std::u8string(windows_path.begin(), windows_path.end()));
#endif
}

// The run's clock is two days after the files were made, so every age can be set in the past of
// the run while staying after the files' creation.
struct AgedTree {
    std::filesystem::file_time_type made = std::filesystem::file_time_type::clock::now();
    double made_seconds = static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    double now() const { return made_seconds + 48 * 3600.0; }

    void set_age(const std::filesystem::path& host, double hours) const {
        std::error_code ec;
        const auto when = made + std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
                                     std::chrono::duration<double>((48 - hours) * 3600.0));
        std::filesystem::last_write_time(host, when, ec);
        if (ec) set_write_time(host, made_seconds + (48 - hours) * 3600.0);
    }
    void file(const std::filesystem::path& host, std::size_t bytes, double hours) const {
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << std::string(bytes, 'j');
        set_age(host, hours);
    }
    void folder(const std::filesystem::path& host, double hours) const {
        std::filesystem::create_directories(host);
        set_age(host, hours);
    }
};

// Every file under a host folder with its bytes; links are recorded by their targets.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != decltype(it)();
         it.increment(ec)) {
        const auto& entry = *it;
        if (entry.is_symlink()) {
            files[entry.path().string()] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            files[entry.path().string()] = "<dir>";
        }
    }
    return files;
}

} // namespace kes::testing
