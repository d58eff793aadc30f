#include "helpers/file_times.h"

#include <windows.h>

namespace kes::testing {

namespace {

constexpr double kSecondsFrom1601To1970 = 11'644'473'600.0;

} // namespace

bool set_write_time(const std::filesystem::path& path, double unix_seconds) {
    const HANDLE item = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (item == INVALID_HANDLE_VALUE) return false;
    const auto ticks = static_cast<ULONGLONG>((unix_seconds + kSecondsFrom1601To1970) * 10'000'000.0);
    FILETIME when{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    const bool set = SetFileTime(item, nullptr, nullptr, &when) != FALSE;
    CloseHandle(item);
    return set;
}

} // namespace kes::testing
