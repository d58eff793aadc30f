#include "platform/no_follow.h"

#include <windows.h>
#include <winternl.h>

#include <vector>

#include "monitor/process_info.h"
#include "platform/win/owned_handle.h"
#include "platform/win/win_text.h"

namespace kes::platform {

namespace {

constexpr DWORD kFinalPathUnits = 512;
constexpr DWORD kLongPathUnits = 1024;
constexpr DWORD kImageUnits = 32768;
constexpr ULONG kNameSurrogateBit = 0x20000000;

double unix_seconds(const FILETIME& time) {
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<double>(ticks) / 10'000'000.0 - 11'644'473'600.0;
}

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// A path of a handle, growing the buffer to the size the system reports.
std::optional<std::wstring> final_path_of(HANDLE handle) {
    std::wstring buffer(kFinalPathUnits, L'\0');
    for (;;) {
        const DWORD needed =
            GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (needed == 0) return std::nullopt;
        if (needed < buffer.size()) {
            buffer.resize(needed);
            return buffer;
        }
        buffer.assign(needed + 1, L'\0');
    }
}

HANDLE open_item(std::string_view path, DWORD access, bool follow_links) {
    const std::wstring name = win::wide(path);
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

} // namespace

Result<OpenItem> open_no_follow(std::string_view path, bool delete_access) {
    const DWORD access = SYNCHRONIZE | FILE_READ_ATTRIBUTES | (delete_access ? DELETE : 0);
    const HANDLE handle = open_item(path, access, false);
    if (handle == INVALID_HANDLE_VALUE) return fail(win::last_error());
    OpenItem item;
    item.handle_ = reinterpret_cast<std::intptr_t>(handle);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return fail(win::last_error());
    item.facts.attributes = info.dwFileAttributes;
    item.facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    item.facts.creation = unix_seconds(info.ftCreationTime);
    item.facts.last_write = unix_seconds(info.ftLastWriteTime);
    const auto final_path = final_path_of(handle);
    if (!final_path) return fail(win::last_error());
    item.facts.final_path = win::narrow(*final_path);
    return item;
}

bool OpenItem::mark_for_deletion() {
    if (handle_ == kClosed) return false;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(as_handle(handle_), FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

void OpenItem::close() {
    if (handle_ == kClosed) return;
    CloseHandle(as_handle(std::exchange(handle_, kClosed)));
}

std::optional<ItemMetadata> item_metadata(std::string_view path, bool follow_links) {
    const win::OwnedHandle handle(open_item(path, FILE_READ_ATTRIBUTES, follow_links));
    if (handle.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
    ItemMetadata meta;
    meta.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    meta.reparse_point = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    meta.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (meta.reparse_point) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
            meta.name_surrogate = (tag.ReparseTag & kNameSurrogateBit) != 0;
        }
    }
    return meta;
}

std::optional<std::string> long_path_name(std::string_view path) {
    const std::wstring input = win::wide(path);
    std::wstring buffer(kLongPathUnits, L'\0');
    for (;;) {
        const DWORD needed =
            GetLongPathNameW(input.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (needed == 0) return std::nullopt;
        if (needed < buffer.size()) {
            buffer.resize(needed);
            return win::narrow(buffer);
        }
        buffer.assign(needed + 1, L'\0');
    }
}

bool same_path_text(std::string_view a, std::string_view b) {
    const std::wstring wa = win::wide(a);
    const std::wstring wb = win::wide(b);
    return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                                static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

namespace {

struct ProcessIdName {
    void* process_id;
    UNICODE_STRING image_name;
};

using QuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);

std::optional<std::wstring> native_image_name(std::uint64_t pid) {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return std::nullopt;
    const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
    if (!query) return std::nullopt;
    std::vector<wchar_t> buffer(0xFFFE / sizeof(wchar_t));
    ProcessIdName request{};
    request.process_id = reinterpret_cast<void*>(static_cast<std::uintptr_t>(pid));
    request.image_name.Length = 0;
    request.image_name.MaximumLength = 0xFFFE;
    request.image_name.Buffer = buffer.data();
    if (query(88, &request, sizeof request, nullptr) < 0 || request.image_name.Length == 0)
        return std::nullopt;
    return std::wstring(buffer.data(), request.image_name.Length / sizeof(wchar_t));
}

// The first string of the drive's device mapping, as QueryDosDeviceW answers it.
std::optional<std::string> dos_device(char letter) {
    const wchar_t drive[3] = {static_cast<wchar_t>(letter), L':', L'\0'};
    std::vector<wchar_t> target(1024, L'\0');
    if (QueryDosDeviceW(drive, target.data(), static_cast<DWORD>(target.size())) == 0) return std::nullopt;
    return win::narrow(std::wstring_view(target.data()));
}

} // namespace

std::optional<std::string> image_path(std::uint64_t pid) {
    if (pid == 0) return std::nullopt;
    const win::OwnedHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    if (process) {
        std::wstring buffer(kImageUnits, L'\0');
        DWORD units = kImageUnits;
        if (QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &units) && units > 0) {
            return win::narrow(std::wstring_view(buffer.data(), units));
        }
    }
    const auto native = native_image_name(pid);
    if (!native || native->empty()) return std::nullopt;
    return monitor::proctable::dos_path_from_native(win::narrow(*native), dos_device);
}

} // namespace kes::platform
