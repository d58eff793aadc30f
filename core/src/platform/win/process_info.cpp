// The program file of a process and the descriptions in program files, from Windows.

#include "monitor/process_info.h"

#include <windows.h>

#include <winver.h>

#include <vector>

#include "platform/win/owned_handle.h"
#include "platform/win/win_text.h"

namespace kes::monitor::proctable {

namespace {

constexpr ULONG kProcessIdInformation = 88;
constexpr USHORT kNameBytes = 0xFFFE;

struct CountedName {
    USHORT length;
    USHORT maximum_length;
    wchar_t* buffer;
};

struct ProcessIdRequest {
    HANDLE process_id;
    CountedName image_name;
};
static_assert(sizeof(ProcessIdRequest) == 24);

using NtQuerySystemInformationFn = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

NtQuerySystemInformationFn nt_query() {
    static const auto query = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll ? reinterpret_cast<NtQuerySystemInformationFn>(
                           reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQuerySystemInformation")))
                     : nullptr;
    }();
    return query;
}

std::optional<std::string> own_path_query(std::uint64_t pid) {
    platform::win::OwnedHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    if (!process) return std::nullopt;
    std::wstring buffer(32768, L'\0');
    DWORD units = static_cast<DWORD>(buffer.size());
    if (!QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &units) || units == 0)
        return std::nullopt;
    return platform::win::narrow_lossy(std::wstring_view(buffer.data(), units));
}

std::optional<std::string> native_name(std::uint64_t pid) {
    const NtQuerySystemInformationFn query = nt_query();
    if (!query) return std::nullopt;
    std::vector<wchar_t> name(kNameBytes / 2, L'\0');
    ProcessIdRequest request{reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(pid)),
                             {0, kNameBytes, name.data()}};
    if (query(kProcessIdInformation, &request, sizeof request, nullptr) != 0) return std::nullopt;
    if (request.image_name.length == 0) return std::nullopt;
    return platform::win::narrow_lossy(std::wstring_view(name.data(), request.image_name.length / 2));
}

std::optional<std::string> dos_device(char letter) {
    const wchar_t drive[3] = {static_cast<wchar_t>(letter), L':', L'\0'};
    std::vector<wchar_t> target(1024, L'\0');
    if (QueryDosDeviceW(drive, target.data(), static_cast<DWORD>(target.size())) == 0) return std::nullopt;
    return platform::win::narrow_lossy(std::wstring_view(target.data()));
}

} // namespace

std::optional<std::string> image_path(std::uint64_t pid) {
    if (pid == 0) return std::nullopt;
    if (auto path = own_path_query(pid)) return path;
    const auto native = native_name(pid);
    if (!native || native->empty()) return std::nullopt;
    return dos_path_from_native(*native, dos_device);
}

std::string read_file_description(const std::string& path) {
    const std::wstring file = platform::win::wide(path);
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    if (size == 0) return {};
    std::vector<std::byte> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return {};
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && value) {
        const auto* pairs = static_cast<const WORD*>(value);
        for (UINT i = 0; i + 1 < length / 2; i += 2)
            translations.emplace_back(pairs[i], pairs[i + 1]);
    }
    for (const std::string& code : description_codes(translations)) {
        const std::wstring key = platform::win::wide("\\StringFileInfo\\" + code + "\\FileDescription");
        value = nullptr;
        length = 0;
        if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || !value || length <= 1) continue;
        const std::string description =
            clean_description(std::u16string_view(static_cast<const char16_t*>(value), length));
        if (!description.empty()) return description;
    }
    return {};
}

} // namespace kes::monitor::proctable
