#include "system/process_memory.h"

#include <windows.h>

#include <tlhelp32.h>

#include "platform/win/win_text.h"
#include "platform/win/working_set.h"

namespace kes::system::process_memory {

namespace {

constexpr DWORD kTrimAccess = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_SET_QUOTA;

class RealProcessMemory : public ProcessMemory {
public:
    std::vector<ProcessEntry> snapshot() override {
        std::vector<ProcessEntry> list;
        const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snap == nullptr || snap == INVALID_HANDLE_VALUE) return list;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
            const std::wstring_view name(entry.szExeFile, wcsnlen(entry.szExeFile, MAX_PATH));
            list.push_back({platform::win::narrow_lossy(name), entry.th32ProcessID});
        }
        CloseHandle(snap);
        return list;
    }

    std::optional<std::uint64_t> available_physical() override {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
        return status.ullAvailPhys;
    }

    std::optional<std::uint64_t> empty_working_set(std::uint32_t pid) override {
        static const auto empty = [] {
            using EmptyWorkingSetFn = BOOL(WINAPI*)(HANDLE);
            return reinterpret_cast<EmptyWorkingSetFn>(reinterpret_cast<void (*)()>(
                GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "K32EmptyWorkingSet")));
        }();
        const HANDLE process = OpenProcess(kTrimAccess, FALSE, pid);
        if (!process) return std::nullopt;
        const std::uint64_t held = platform::win::working_set(process);
        const bool trimmed = empty && empty(process) != FALSE;
        CloseHandle(process);
        if (!trimmed) return std::nullopt;
        return held;
    }

    bool can_trim() override { return true; }
};

} // namespace

std::shared_ptr<ProcessMemory> make_platform_process_memory() {
    return std::make_shared<RealProcessMemory>();
}

} // namespace kes::system::process_memory
