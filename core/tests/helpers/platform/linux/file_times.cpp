#include "helpers/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>

namespace kes::testing {

bool set_write_time(const std::filesystem::path& path, double unix_seconds) {
    const double whole = std::floor(unix_seconds);
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(whole), static_cast<long>((unix_seconds - whole) * 1e9)}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace kes::testing
