#include "platform/app_alias.h"

#include <windows.h>

#include <winioctl.h>

#include "platform/win/win_text.h"

namespace kes::platform {

namespace {

constexpr DWORD kReparseBufferSize = 0x4000;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

std::optional<std::string> read_reparse_data(std::string_view path) {
    const HANDLE h =
        CreateFileW(win::wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string data(kReparseBufferSize, '\0');
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), kReparseBufferSize,
                                    &returned, nullptr);
    CloseHandle(h);
    if (!ok) return std::nullopt;
    data.resize(returned);
    return data;
}

bool is_regular_file(std::string_view path) {
    const HANDLE h = CreateFileW(win::wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace kes::platform
