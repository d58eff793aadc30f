#include "platform/timezone.h"

#include <ctime>

namespace kes::platform {

// The C library's zone rules: TZ when set, else /etc/localtime. A change of TZ takes effect after tzset().
std::optional<LocalTime> local_time_of(std::int64_t unix_seconds) {
    const std::time_t instant = unix_seconds;
    std::tm local{};
    if (!::localtime_r(&instant, &local)) return std::nullopt;
    return LocalTime{local.tm_year + 1900,
                     static_cast<unsigned>(local.tm_mon + 1),
                     static_cast<unsigned>(local.tm_mday),
                     static_cast<unsigned>(local.tm_hour),
                     static_cast<unsigned>(local.tm_min),
                     static_cast<unsigned>(local.tm_sec),
                     0};
}

} // namespace kes::platform
