#include "platform/no_follow.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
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

namespace {

constexpr DWORD kListingBytes = 64 * 1024;
constexpr ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kItselfOptions =
    FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;

using CreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using StatusToErrorCall = ULONG(NTAPI*)(NTSTATUS);

template <class Call> Call ntdll_call(const char* name) {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(ntdll, name))) : nullptr;
}

double unix_seconds(const LARGE_INTEGER& time) {
    return static_cast<double>(time.QuadPart) / 10'000'000.0 - 11'644'473'600.0;
}

std::uint64_t file_id_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// The entry name of the folder root opened itself, never through a reparse point; an empty name
// opens root again. The system's error code when that fails.
Result<win::OwnedHandle> open_relative(HANDLE root, std::wstring_view name, ACCESS_MASK access,
                                       ULONG options) {
    static const auto create = ntdll_call<CreateFileCall>("NtCreateFile");
    static const auto to_error = ntdll_call<StatusToErrorCall>("RtlNtStatusToDosError");
    if (!create || !to_error) return fail(win::os_error(ERROR_PROC_NOT_FOUND));
    UNICODE_STRING text{};
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    const NTSTATUS rc = create(&handle, access, &attributes, &status, nullptr, 0, kShareAll, FILE_OPEN,
                               options | kItselfOptions, nullptr, 0);
    if (rc < 0) return fail(win::os_error(to_error(rc)));
    return win::OwnedHandle(handle);
}

// The item opened relative to root, when it is still the listed entry: its facts then.
std::optional<BY_HANDLE_FILE_INFORMATION> same_item(HANDLE handle, const ListedEntry& entry) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    if (file_id_of(info) != entry.file_id || info.dwVolumeSerialNumber != entry.volume) return std::nullopt;
    return info;
}

ListedEntry entry_of(const FILE_ID_BOTH_DIR_INFO& record, std::uint64_t volume) {
    ListedEntry entry;
    entry.name = win::narrow(std::wstring_view(record.FileName, record.FileNameLength / sizeof(wchar_t)));
    entry.attributes = record.FileAttributes;
    // A reparse point's record carries its tag where extended attributes' size would be.
    entry.name_surrogate = (record.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                           (record.EaSize & kNameSurrogateBit) != 0;
    entry.size = static_cast<std::uint64_t>(record.EndOfFile.QuadPart);
    entry.creation = unix_seconds(record.CreationTime);
    entry.last_write = unix_seconds(record.LastWriteTime);
    entry.volume = volume;
    entry.file_id = static_cast<std::uint64_t>(record.FileId.QuadPart);
    return entry;
}

bool is_listable(std::wstring_view name) {
    return name != L"." && name != L".." && name.find_first_of(L"\\/") == std::wstring_view::npos;
}

} // namespace

Result<HeldFolder> HeldFolder::reopen(const OpenItem& item) {
    if (item.handle_ == OpenItem::kClosed) return fail(win::os_error(ERROR_INVALID_HANDLE));
    auto handle = open_relative(as_handle(item.handle_), L"", kListAccess, FILE_DIRECTORY_FILE);
    if (!handle) return fail(handle.error());
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle->get(), &info)) return fail(win::last_error());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return fail(win::os_error(ERROR_CANT_ACCESS_FILE));
    return HeldFolder(reinterpret_cast<std::intptr_t>(handle->release()), info.dwVolumeSerialNumber);
}

Result<HeldFolder> HeldFolder::open(std::string_view path) {
    const HANDLE handle = open_item(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, true);
    if (handle == INVALID_HANDLE_VALUE) return fail(win::last_error());
    HeldFolder folder(reinterpret_cast<std::intptr_t>(handle), 0);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return fail(win::last_error());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return fail(win::os_error(ERROR_DIRECTORY));
    folder.volume_ = info.dwVolumeSerialNumber;
    return folder;
}

Result<std::vector<ListedEntry>> HeldFolder::list() const {
    // DWORD-aligned records, as the system writes them.
    std::vector<DWORD> buffer(kListingBytes / sizeof(DWORD));
    std::vector<ListedEntry> entries;
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(as_handle(handle_), kind, buffer.data(), kListingBytes)) {
            const DWORD code = GetLastError();
            if (code == ERROR_NO_MORE_FILES) return entries;
            return fail(win::os_error(code));
        }
        kind = FileIdBothDirectoryInfo;
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        for (;;) {
            const auto& record = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
            if (is_listable(std::wstring_view(record.FileName, record.FileNameLength / sizeof(wchar_t))))
                entries.push_back(entry_of(record, volume_));
            if (record.NextEntryOffset == 0) break;
            bytes += record.NextEntryOffset;
        }
    }
}

bool HeldFolder::read_facts(ListedEntry&) const {
    return true; // the directory records carry them
}

Result<HeldFolder> HeldFolder::open_child(const ListedEntry& child) const {
    auto handle = open_relative(as_handle(handle_), win::wide(child.name), kListAccess, FILE_DIRECTORY_FILE);
    if (!handle) return fail(handle.error());
    const auto info = same_item(handle->get(), child);
    if (!info || (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return fail(win::os_error(ERROR_CANT_ACCESS_FILE));
    return HeldFolder(reinterpret_cast<std::intptr_t>(handle->release()), info->dwVolumeSerialNumber);
}

bool HeldFolder::leads_to(const ListedEntry& child) const {
    const auto handle = open_relative(as_handle(handle_), win::wide(child.name), FILE_READ_ATTRIBUTES, 0);
    return handle && same_item(handle->get(), child);
}

bool HeldFolder::delete_child(const ListedEntry& child, double changed_before) const {
    constexpr ACCESS_MASK access = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    const auto handle = open_relative(as_handle(handle_), win::wide(child.name), access, 0);
    if (!handle) return false;
    const auto info = same_item(handle->get(), child);
    if (!info || (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
    if ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        const double changed =
            std::max(unix_seconds(info->ftCreationTime), unix_seconds(info->ftLastWriteTime));
        if ((info->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 || changed > changed_before) return false;
    }
    // Set on the entry's own handle: the system removes it as that handle closes.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle->get(), FileDispositionInfo, &disposition, sizeof disposition) !=
           0;
}

void HeldFolder::close() {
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
    return monitor::process_info::dos_path_from_native(win::narrow(*native), dos_device);
}

} // namespace kes::platform
