#include "platform/timezone.h"

#include <windows.h>

#include <limits>

#include "platform/win/win_text.h"

namespace kes::platform {

namespace {

// FILETIME counts 100-nanosecond ticks from 1601-01-01 UTC.
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kLastFileTimeSecond =
    std::numeric_limits<std::int64_t>::max() / kTicksPerSecond - kSecondsFrom1601To1970;

// With automatic daylight saving turned off the zone keeps the fixed transition dates it carries.
TIME_ZONE_INFORMATION fixed_rules(const DYNAMIC_TIME_ZONE_INFORMATION& zone) {
    TIME_ZONE_INFORMATION rules{};
    rules.Bias = zone.Bias;
    rules.StandardDate = zone.StandardDate;
    rules.StandardBias = zone.StandardBias;
    rules.DaylightDate = zone.DaylightDate;
    rules.DaylightBias = zone.DaylightBias;
    return rules;
}

// The zone's rules for the instant's own year, so an old date gets the daylight-saving dates of its time.
// SystemTimeToTzSpecificLocalTimeEx does both steps in one, but Wine 8 does not implement it.
std::optional<LocalTime> convert(std::int64_t unix_seconds, DYNAMIC_TIME_ZONE_INFORMATION zone) {
    if (unix_seconds < -kSecondsFrom1601To1970 || unix_seconds > kLastFileTimeSecond) return std::nullopt;
    const auto ticks = static_cast<std::uint64_t>(unix_seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
    const FILETIME file_time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{};
    if (!FileTimeToSystemTime(&file_time, &utc)) return std::nullopt;
    TIME_ZONE_INFORMATION rules = fixed_rules(zone);
    if (!zone.DynamicDaylightTimeDisabled && !GetTimeZoneInformationForYear(utc.wYear, &zone, &rules))
        return std::nullopt;
    SYSTEMTIME local{};
    if (!SystemTimeToTzSpecificLocalTime(&rules, &utc, &local)) return std::nullopt;
    return LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, 0};
}

} // namespace

std::optional<LocalTime> local_time_of(std::int64_t unix_seconds) {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return std::nullopt;
    return convert(unix_seconds, zone);
}

std::optional<LocalTime> local_time_of(std::int64_t unix_seconds, std::string_view zone_key) {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    for (DWORD index = 0; EnumDynamicTimeZoneInformation(index, &zone) == ERROR_SUCCESS; ++index) {
        if (win::narrow(zone.TimeZoneKeyName) == zone_key) return convert(unix_seconds, zone);
    }
    return std::nullopt;
}

} // namespace kes::platform
