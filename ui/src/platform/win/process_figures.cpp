/*
 * Reads two figures about the current process from Windows, its age and its working set, and gives
 * 0 when the system call fails.
 */
#include "platform/process_figures.h"

#include <windows.h>

// After windows.h, whose types it uses.
#include <psapi.h>

namespace kes::ui::platform {

namespace {

std::uint64_t ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

std::uint64_t ms_since_process_created() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    // The system clock may have been set back since the start; the unsigned subtraction below
    // would then wrap to a huge age.
    if (ticks(created) > ticks(now)) return 0;
    // A difference of 25,000,000 ticks gives 2,500 ms.
    return (ticks(now) - ticks(created)) / 10'000; // 100 ns units
}

std::uint64_t working_set_bytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize;
}

} // namespace kes::ui::platform
