#pragma once
// Local time of any instant by the system's time-zone rules.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/process.h"

namespace kes::platform {

// The instants the zone functions of both platforms take, in Unix seconds. Windows' FILETIME and SYSTEMTIME
// reach from 1601 to 30827; a day's margin at each end leaves room for any zone's offset.
inline constexpr std::int64_t kZoneFirstSecond = -11'644'387'200; // 1601-01-02 00:00 UTC
inline constexpr std::int64_t kZoneLastSecond = 910'670'342'400;  // 30827-12-30 00:00 UTC

// The local date and time of a Unix time in seconds by the rules the system's zone had at that instant.
// Nothing when the system cannot convert it; callers stay within kZoneFirstSecond..kZoneLastSecond.
std::optional<LocalTime> local_time_of(std::int64_t unix_seconds);

#ifdef _WIN32
// The same by the rules of the Windows zone with this registry key name ("Tokyo Standard Time") instead
// of the machine's, through the same zone functions; nothing for an unknown name. Lets tests reach those
// functions with zones other than the machine's, which a process cannot change for itself.
std::optional<LocalTime> local_time_of(std::int64_t unix_seconds, std::string_view zone_key);
#endif

} // namespace kes::platform
