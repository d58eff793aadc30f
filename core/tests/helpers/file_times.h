#pragma once
// Setting a folder's last-write time, which MinGW's std::filesystem can't do (it opens no folders).

#include <filesystem>

namespace kes::testing {

// unix_seconds: seconds since 1970; false when the time couldn't be set.
bool set_write_time(const std::filesystem::path& path, double unix_seconds);

} // namespace kes::testing
