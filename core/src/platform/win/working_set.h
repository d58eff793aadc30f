#pragma once
// A process's working set, as the Win32 pieces read it.

#include <windows.h>

#include <cstdint>

namespace kes::platform::win {

// The process's working set in bytes; 0 when it can't be read.
inline std::uint64_t working_set(HANDLE process) {
    // The counters record of K32GetProcessMemoryInfo, as far as it is read.
    struct MemoryCounters {
        DWORD cb;
        DWORD page_fault_count;
        SIZE_T peak_working_set;
        SIZE_T working_set;
        SIZE_T rest[6];
    };
    using QueryFn = BOOL(WINAPI*)(HANDLE, MemoryCounters*, DWORD);
    static const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "K32GetProcessMemoryInfo")));
    MemoryCounters counters{};
    counters.cb = sizeof counters;
    if (!query || !query(process, &counters, sizeof counters)) return 0;
    return counters.working_set;
}

} // namespace kes::platform::win
