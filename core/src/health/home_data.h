#pragma once
// When Optimize last ran: the undo log's local time stamps read back into dates and then into seconds
// since the Unix epoch by the local time-zone rules.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/process.h"

namespace kes::health::home_data {

// A local calendar date and the seconds into that day.
struct LocalDateTime {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    std::uint32_t seconds = 0;

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// "%Y-%m-%dT%H:%M:%S", leading zeros optional, a lower-case "t" accepted; a real date only.
std::optional<LocalDateTime> parse_entry_time(std::string_view text);

// The local time of a Unix second by some zone's rules.
using LocalTimeOf = std::function<std::optional<platform::LocalTime>(std::int64_t unix_seconds)>;

// Seconds since the epoch of that local time: the earlier moment when it occurs twice, one hour later
// than the hour before when it falls in a gap, and read as UTC when even that fails.
double local_timestamp(const LocalDateTime& local, const LocalTimeOf& local_time_of);
// By the system's own zone.
double local_timestamp(const LocalDateTime& local);

} // namespace kes::health::home_data
