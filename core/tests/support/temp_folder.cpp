#include "support/temp_folder.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "cleanup/temp_folder.h"
#include "platform/files.h"
#include "platform/process.h"

#ifndef _WIN32
#include "platform/linux/sim_pc.h"
#endif

namespace kes::testing {

namespace {
std::atomic<int> counter{0};
}

// A folder of that name may be left by an ended process whose id is now ours (one that crashed or was
// killed leaves its folders): it is not this folder, so the next name is taken.
TempFolder::TempFolder() {
    for (;;) {
        const std::string unique =
            fmt::format("kes-test-{}-{}", platform::process_id(), counter.fetch_add(1));
#ifndef _WIN32
        host_root_ = (std::filesystem::temp_directory_path() / unique).string();
        if (!std::filesystem::create_directory(host_root_)) continue;
        ::setenv("KESTRUNE_SIM_ROOT", host_root_.c_str(), 1);
#endif
        path_ = cleanup::real_temp_lookups().fallback_temp() + "\\" + unique;
#ifdef _WIN32
        if (platform::exists(path_)) continue;
#endif
        (void)platform::create_dir_all(path_);
        return;
    }
}

namespace {

std::filesystem::path host_path(const std::string& path) {
#ifndef _WIN32
    return platform::sim::to_host(path).value_or(std::filesystem::path());
#else
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
#endif
}

} // namespace

bool TempFolder::hard_link(const std::string& target, const std::string& link) const {
    std::error_code ec;
    std::filesystem::create_hard_link(host_path(file(target)), host_path(file(link)), ec);
    return !ec;
}

std::string TempFolder::expand(std::string text) const {
    for (std::size_t at; (at = text.find("{T}")) != std::string::npos;)
        text.replace(at, 3, path_);
    return text;
}

TempFolder::~TempFolder() {
    std::error_code ec;
#ifndef _WIN32
    std::filesystem::remove_all(host_root_, ec);
#else
    const auto host = std::filesystem::path(std::u8string(path_.begin(), path_.end()));
    std::filesystem::remove_all(host, ec);
#endif
}

} // namespace kes::testing
