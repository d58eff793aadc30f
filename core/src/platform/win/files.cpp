#include "platform/files.h"

#include <windows.h>

#include <algorithm>

#include "platform/win/win_text.h"

namespace kes::platform {

namespace win {

IoError os_error(DWORD code) {
    return IoError::from_os(code, system_message(code));
}

} // namespace win

namespace {

HANDLE handle_of(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// A path into the device namespace (\\.\pipe\…, \\?\GLOBALROOT\…) names no file of a disk: only a drive
// or a share may follow the prefix.
bool names_device(std::string_view path) {
    if (path.size() < 4 || !is_separator(path[0]) || !is_separator(path[1]) || !is_separator(path[3]) ||
        (path[2] != '.' && path[2] != '?'))
        return false;
    const std::string_view rest = path.substr(4);
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (rest.size() >= 2 && letter(rest[0]) && rest[1] == ':') return false;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return !(rest.size() >= 4 && upper(rest[0]) == 'U' && upper(rest[1]) == 'N' && upper(rest[2]) == 'C' &&
             is_separator(rest[3]));
}

IoError not_a_file() {
    return win::os_error(ERROR_ACCESS_DENIED);
}

// Why a lock file could not be opened. A folder opens only with backup rights, so its refusal is
// an access error; a link to a folder likewise.
IoError lock_open_error(std::string_view path, DWORD error) {
    const auto attributes = attributes_no_follow(path);
    if (error != ERROR_ACCESS_DENIED || !attributes) return win::os_error(error);
    if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) return link_refusal(path);
    if (*attributes & FILE_ATTRIBUTE_DIRECTORY) return lock_refusal(path, "a folder");
    return win::os_error(error);
}

// A pipe, a console or another device opened in a file's place (a name such as NUL) is refused before
// anything reads or writes it.
std::optional<IoError> refuse_unless_disk_file(HANDLE h) {
    if (GetFileType(h) != FILE_TYPE_DISK) return not_a_file();
    return std::nullopt;
}

} // namespace

Result<void> File::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(handle_of(handle_), bytes.data(), chunk, &written, nullptr))
            return fail(win::last_error());
        // A write that succeeds without writing anything would otherwise be repeated for ever.
        if (written == 0) return fail(win::os_error(ERROR_WRITE_FAULT));
        bytes.remove_prefix(std::min<std::size_t>(written, bytes.size()));
    }
    return {};
}

Result<void> File::flush() {
    if (!FlushFileBuffers(handle_of(handle_))) return fail(win::last_error());
    return {};
}

Result<void> File::truncate() {
    FILE_END_OF_FILE_INFO eof{};
    if (!SetFileInformationByHandle(handle_of(handle_), FileEndOfFileInfo, &eof, sizeof eof)) {
        return fail(win::last_error());
    }
    return {};
}

std::optional<std::uint64_t> File::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_of(handle_), &size)) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

Result<std::uint32_t> File::attributes() const {
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(handle_of(handle_), FileBasicInfo, &info, sizeof info)) {
        return fail(win::last_error());
    }
    return static_cast<std::uint32_t>(info.FileAttributes);
}

Result<std::uint32_t> File::link_count() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle_of(handle_), &info)) return fail(win::last_error());
    return static_cast<std::uint32_t>(info.nNumberOfLinks);
}

void File::close() {
    if (is_open()) CloseHandle(handle_of(release()));
}

Result<File> open_link_itself(std::string_view path, OpenFor mode) {
    if (names_device(path)) return fail(not_a_file());
    const DWORD access = mode == OpenFor::Append ? FILE_APPEND_DATA : GENERIC_WRITE;
    const DWORD disposition = mode == OpenFor::CreateNew ? CREATE_NEW : OPEN_ALWAYS;
    const HANDLE h =
        CreateFileW(win::wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail(win::last_error());
    File file(reinterpret_cast<std::intptr_t>(h));
    if (auto refused = refuse_unless_disk_file(h)) return fail(*refused);
    auto attributes = file.attributes();
    if (!attributes) return fail(attributes.error());
    if (*attributes & kAttributeReparsePoint) return fail(link_refusal(path));
    auto links = file.link_count();
    if (!links) return fail(links.error());
    if (*links > 1) return fail(link_refusal(path));
    return file;
}

void FileLock::release() {
    if (!holds()) return;
    const HANDLE h = handle_of(std::exchange(handle_, kNone));
    // Unlocked first: a closed handle's locks go only when the system gets round to it.
    OVERLAPPED whole{};
    UnlockFileEx(h, 0, 1, 0, &whole);
    CloseHandle(h);
}

Result<FileLock> lock_file(std::string_view path, std::chrono::milliseconds patience) {
    if (names_device(path)) return fail(lock_refusal(path, "not a plain file"));
    const HANDLE h = CreateFileW(win::wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail(lock_open_error(path, GetLastError()));
    FileLock lock(reinterpret_cast<std::intptr_t>(h)); // unlocking what is not locked does no harm
    if (refuse_unless_disk_file(h)) return fail(lock_refusal(path, "not a plain file"));
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) return fail(win::last_error());
    if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return fail(link_refusal(path));
    if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return fail(lock_refusal(path, "a folder"));
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Polled rather than waited for, so that a holder that never lets go costs a failure, not a hang.
    for (DWORD pause = 1;; pause = std::min<DWORD>(pause * 2, 16)) {
        OVERLAPPED whole{};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) return lock;
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION) return fail(win::os_error(error));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return fail(win::os_error(ERROR_LOCK_VIOLATION));
        Sleep(std::min<DWORD>(pause, static_cast<DWORD>(left.count())));
    }
}

void FolderPin::release() {
    if (holds()) CloseHandle(handle_of(std::exchange(handle_, kNone)));
}

Result<FolderPin> pin_folder_not_link(std::string_view folder) {
    if (names_device(folder)) return fail(not_a_file());
    // Without FILE_SHARE_DELETE nobody can rename or delete the folder while this is open.
    const HANDLE h = CreateFileW(win::wide(folder).c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FolderPin();
    FolderPin pin(reinterpret_cast<std::intptr_t>(h));
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) return fail(win::last_error());
    if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return fail(link_refusal(folder));
    return pin;
}

std::optional<std::uint32_t> attributes_no_follow(std::string_view path) {
    // GetFileAttributesW reports the reparse point itself, not its target.
    const DWORD attributes = GetFileAttributesW(win::wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return static_cast<std::uint32_t>(attributes);
}

Result<void> create_dir_all(std::string_view path) {
    const std::wstring full = win::wide(path);
    // Create every ancestor in turn; the ones that exist or can't be made (a drive, a share) fail
    // quietly, and the final check tells whether the folder is there. When it is not, the error is
    // the deepest real one: a denied ancestor, not the "path not found" its children then give.
    DWORD error = ERROR_SUCCESS;
    for (std::size_t i = 1; i <= full.size(); ++i) {
        if (i != full.size() && full[i] != L'\\' && full[i] != L'/') continue;
        const std::wstring part = full.substr(0, i);
        if (CreateDirectoryW(part.c_str(), nullptr)) continue;
        const DWORD failed = GetLastError();
        if (failed == ERROR_ALREADY_EXISTS || GetFileAttributesW(part.c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        if (failed != ERROR_PATH_NOT_FOUND || error == ERROR_SUCCESS) error = failed;
    }
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    if (attributes != INVALID_FILE_ATTRIBUTES) error = ERROR_ALREADY_EXISTS; // a file in the way
    return fail(win::os_error(error == ERROR_SUCCESS ? ERROR_PATH_NOT_FOUND : error));
}

bool exists(std::string_view path) {
    const HANDLE h = CreateFileW(win::wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

bool random_bytes(unsigned char* buffer, std::size_t size) {
    // ProcessPrng is the system generator on current Windows; older systems and Wine may lack it.
    using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);
    static const auto process_prng = [] {
        const HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module ? reinterpret_cast<ProcessPrngFn>(
                            reinterpret_cast<void (*)()>(GetProcAddress(module, "ProcessPrng")))
                      : nullptr;
    }();
    if (process_prng) return process_prng(buffer, size) != FALSE;
    using RtlGenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);
    static const auto rtl_gen_random = [] {
        const HMODULE module = LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module ? reinterpret_cast<RtlGenRandomFn>(
                            reinterpret_cast<void (*)()>(GetProcAddress(module, "SystemFunction036")))
                      : nullptr;
    }();
    return rtl_gen_random && rtl_gen_random(buffer, static_cast<ULONG>(size));
}

std::optional<std::uint64_t> file_size(std::string_view path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(win::wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

Result<void> remove_file(std::string_view path) {
    if (!DeleteFileW(win::wide(path).c_str())) return fail(win::last_error());
    return {};
}

Result<void> rename_file(std::string_view from, std::string_view to) {
    if (!MoveFileExW(win::wide(from).c_str(), win::wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return fail(win::last_error());
    }
    return {};
}

Result<std::string> read_file(std::string_view path, std::size_t max_bytes) {
    if (names_device(path)) return fail(file_refusal(path, "a device"));
    const HANDLE h = CreateFileW(win::wide(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder opens only with backup rights: its refusal is an access error.
        const auto attributes = attributes_no_follow(path);
        if (error == ERROR_ACCESS_DENIED && attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY))
            return fail(file_refusal(path, "a folder"));
        return fail(win::os_error(error));
    }
    const File file(reinterpret_cast<std::intptr_t>(h));
    if (refuse_unless_disk_file(h)) return fail(file_refusal(path, "not a plain file"));
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < max_bytes) {
        DWORD read = 0;
        const auto want = static_cast<DWORD>(std::min(sizeof buffer, max_bytes - bytes.size()));
        if (!ReadFile(h, buffer, want, &read, nullptr)) return fail(win::last_error());
        if (read == 0) break;
        bytes.append(buffer, read);
    }
    return bytes;
}

Result<PlainFile> read_plain_file(std::string_view path, std::size_t max_bytes) {
    if (names_device(path)) return fail(not_a_file());
    const HANDLE h = CreateFileW(
        win::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail(win::last_error());
    const File file(reinterpret_cast<std::intptr_t>(h));
    if (auto refused = refuse_unless_disk_file(h)) return fail(*refused);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return fail(win::last_error());
    if (info.dwFileAttributes & kAttributeReparsePoint) return fail(link_refusal(path));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return fail(IoError::from_os(ERROR_ACCESS_DENIED, "Access is denied."));
    PlainFile plain;
    plain.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::uint64_t ticks = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime;
    plain.last_write = static_cast<double>(ticks) / 10'000'000.0 - 11'644'473'600.0;
    char buffer[65536];
    while (plain.bytes.size() < max_bytes) {
        DWORD read = 0;
        const auto want = static_cast<DWORD>(std::min(sizeof buffer, max_bytes - plain.bytes.size()));
        if (!ReadFile(h, buffer, want, &read, nullptr)) return fail(win::last_error());
        if (read == 0) break;
        plain.bytes.append(buffer, read);
    }
    return plain;
}

std::optional<std::string> short_path(std::string_view path) {
    wchar_t buffer[520];
    const DWORD n = GetShortPathNameW(win::wide(path).c_str(), buffer, 520);
    if (n == 0 || n >= 520) return std::nullopt;
    return win::narrow_lossy(std::wstring_view(buffer, n));
}

std::string system_message(std::uint32_t code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    while (!message.empty() &&
           std::wstring_view(L" \t\r\n").find(message.back()) != std::wstring_view::npos) {
        message.pop_back();
    }
    return win::narrow_lossy(message);
}

} // namespace kes::platform

namespace kes::platform {

namespace {

// The extended-length form of the absolute path, so that long paths and odd names reach the file.
std::wstring extended_path(std::wstring_view path) {
    std::wstring full(path);
    std::wstring buffer(1024, L'\0');
    for (int tries = 0; tries < 3; ++tries) {
        const DWORD n =
            GetFullPathNameW(full.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0) break;
        if (n < buffer.size()) {
            full.assign(buffer.data(), n);
            break;
        }
        buffer.assign(n + 1, L'\0');
    }
    if (full.starts_with(L"\\\\?\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring long_path(const std::wstring& extended) {
    std::wstring buffer(1024, L'\0');
    for (int tries = 0; tries < 3; ++tries) {
        const DWORD n = GetLongPathNameW(extended.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return extended;
        if (n < buffer.size()) return buffer.substr(0, n);
        buffer.assign(n + 1, L'\0');
    }
    return extended;
}

std::optional<std::wstring> final_path(HANDLE h) {
    std::wstring buffer(512, L'\0');
    for (int tries = 0; tries < 3; ++tries) {
        const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (n == 0) return std::nullopt;
        if (n < buffer.size()) return buffer.substr(0, n);
        buffer.assign(n + 1, L'\0');
    }
    return std::nullopt;
}

HANDLE open_itself(const std::wstring& path, DWORD access) {
    return CreateFileW(path.c_str(), access | SYNCHRONIZE | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

} // namespace

bool is_same_place_dir(std::string_view path) {
    const std::wstring extended = extended_path(win::wide(path));
    const HANDLE h = open_itself(extended, 0);
    if (h == INVALID_HANDLE_VALUE) return false;
    File owner(reinterpret_cast<std::intptr_t>(h));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return false;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & kAttributeReparsePoint))
        return false;
    const auto opened = final_path(h);
    if (!opened) return false;
    const std::wstring named = long_path(extended);
    return CompareStringOrdinal(opened->c_str(), static_cast<int>(opened->size()), named.c_str(),
                                static_cast<int>(named.size()), TRUE) == CSTR_EQUAL;
}

Result<void> delete_no_follow(std::string_view path) {
    const HANDLE h = open_itself(extended_path(win::wide(path)), DELETE);
    if (h == INVALID_HANDLE_VALUE) return fail(win::last_error());
    File owner(reinterpret_cast<std::intptr_t>(h));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return fail(win::last_error());
    if (info.dwFileAttributes & kAttributeReparsePoint) return fail(link_refusal(path));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return fail(win::os_error(ERROR_ACCESS_DENIED));
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition)) {
        return fail(win::last_error());
    }
    return {};
}

} // namespace kes::platform
