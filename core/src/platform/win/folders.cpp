#include "platform/folders.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/win/win_text.h"

namespace kes::platform {

namespace {

constexpr UINT kFolderBufferUnits = 32768;

// Calls that fill a buffer and answer the units written, or the size needed (0 on failure).
template <class Fill> std::optional<std::wstring> fill_buffer(Fill fill) {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD needed = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (needed == 0) return std::nullopt;
        if (needed < buffer.size()) {
            buffer.resize(needed);
            return buffer;
        }
        buffer.assign(needed, L'\0');
    }
}

std::optional<std::string> read_windows_dir(UINT(WINAPI* read)(LPWSTR, UINT)) {
    std::wstring buffer(kFolderBufferUnits, L'\0');
    const UINT count = read(buffer.data(), kFolderBufferUnits);
    if (count < 1 || count >= kFolderBufferUnits || buffer[0] == 0) return std::nullopt;
    buffer.resize(std::min<std::size_t>(buffer.find(L'\0'), count));
    return win::narrow(buffer);
}

using GetTempPath2Fn = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W exists only on newer systems (not on Wine 8), so it is looked up at run time.
GetTempPath2Fn get_temp_path2() {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return nullptr;
    const FARPROC proc = GetProcAddress(kernel, "GetTempPath2W");
    return reinterpret_cast<GetTempPath2Fn>(reinterpret_cast<void (*)()>(proc));
}

} // namespace

std::optional<std::wstring> win::env_units(std::string_view name) {
    const std::wstring key = wide(name);
    if (key.empty() || key.find(L'\0') != std::wstring::npos) return std::nullopt;
    std::wstring buffer(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD needed =
            GetEnvironmentVariableW(key.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (needed == 0) {
            if (GetLastError() != ERROR_SUCCESS) return std::nullopt;
            return std::wstring();
        }
        if (needed < buffer.size()) {
            buffer.resize(needed);
            return buffer;
        }
        buffer.assign(needed, L'\0');
    }
}

std::optional<std::string> env_var(std::string_view name) {
    const auto units = win::env_units(name);
    if (!units) return std::nullopt;
    return win::narrow_lossy(*units);
}

std::optional<std::string> known_folder(const Guid& id) {
    GUID guid{id.data1, id.data2, id.data3, {}};
    std::copy(std::begin(id.data4), std::end(id.data4), std::begin(guid.Data4));
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(guid, 0, nullptr, &path);
    std::optional<std::string> answer;
    if (SUCCEEDED(result) && path && path[0] != 0) answer = win::narrow(path);
    CoTaskMemFree(path);
    return answer;
}

std::optional<std::string> windows_dir() {
    if (auto dir = read_windows_dir(GetSystemWindowsDirectoryW)) return dir;
    return read_windows_dir(GetWindowsDirectoryW);
}

std::optional<std::string> system_directory() {
    constexpr UINT kUnits = 32768;
    std::wstring buffer(kUnits, L'\0');
    const UINT count = GetSystemDirectoryW(buffer.data(), kUnits);
    if (count == 0 || count >= kUnits || buffer[0] == L'\0') return std::nullopt;
    buffer.resize(count);
    return win::narrow(buffer);
}

std::optional<std::string> temp_path() {
    static const GetTempPath2Fn temp_path2 = get_temp_path2();
    const auto path = fill_buffer([](LPWSTR buffer, DWORD size) {
        return temp_path2 ? temp_path2(size, buffer) : GetTempPathW(size, buffer);
    });
    if (!path) return std::nullopt;
    return win::narrow(*path);
}

std::optional<std::string> full_path(std::string_view path) {
    const std::wstring input = win::wide(path);
    const auto full = fill_buffer(
        [&](LPWSTR buffer, DWORD size) { return GetFullPathNameW(input.c_str(), size, buffer, nullptr); });
    if (!full) return std::nullopt;
    return win::narrow(*full);
}

bool is_dir(std::string_view path) {
    const std::wstring name = win::wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link answers with its own attributes; opening it reaches what it points to.
    const HANDLE target = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool read = GetFileInformationByHandle(target, &info) != 0;
    CloseHandle(target);
    return read && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<std::vector<std::string>> list_dir(std::string_view path) {
    std::wstring pattern = win::wide(path);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // The root of an empty drive has no "." and "..", so nothing matches at all.
        if (code == ERROR_FILE_NOT_FOUND && is_dir(path)) return std::vector<std::string>{};
        return fail(win::os_error(code));
    }
    std::vector<std::string> names;
    for (;;) {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(win::narrow(name));
        if (!FindNextFileW(find, &entry)) break;
    }
    const DWORD code = GetLastError();
    FindClose(find);
    if (code != ERROR_NO_MORE_FILES) return fail(win::os_error(code));
    return names;
}

} // namespace kes::platform
