/*
 * Reads an undo-log time stamp and converts it to Unix seconds by a zone's rules. Those rules are
 * reached through a function from Unix time to local time, so the reverse is found by trial:
 * offsets in force nearby give candidate moments, and those that map back to the wanted local time
 * are kept.
 */
#include "home_data.h"

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "platform/timezone.h"

namespace kes::health::home_data {

namespace {

constexpr std::int64_t kDay = 86'400;

std::int64_t days_of(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day))
        .time_since_epoch()
        .count();
}

// The local date and time as if it were UTC, in Unix seconds.
std::int64_t as_utc(const LocalDateTime& local) {
    return days_of(local.year, local.month, local.day) * kDay + local.seconds;
}

std::int64_t as_utc(const platform::LocalTime& local) {
    return days_of(local.year, local.month, local.day) * kDay + local.hour * 3600 + local.minute * 60 +
           local.second;
}

// Every moment whose local time is wall (seconds as if UTC), earliest first. The offsets in force a
// day either side cover every zone change the moment can fall between.
std::vector<std::int64_t> moments_of(std::int64_t wall, const LocalTimeOf& local_time_of) {
    std::vector<std::int64_t> moments;
    for (const std::int64_t probe : {wall - kDay, wall + kDay}) {
        const auto local = local_time_of(probe);
        if (!local) continue;
        // The offset is local minus UTC: two hours east of UTC it is 7200, so the candidate lies
        // 7200 seconds before wall.
        const std::int64_t offset = as_utc(*local) - probe;
        const std::int64_t moment = wall - offset;
        const auto back = local_time_of(moment);
        // Mapping back drops an offset not in force at that moment; for a time inside a gap
        // nothing is left. The search drops the duplicate both probes yield on an ordinary day.
        if (back && as_utc(*back) == wall &&
            std::find(moments.begin(), moments.end(), moment) == moments.end()) {
            moments.push_back(moment);
        }
    }
    std::sort(moments.begin(), moments.end());
    return moments;
}

} // namespace

std::optional<LocalDateTime> parse_entry_time(std::string_view text) {
    static const std::regex pattern(
        "^([0-9][0-9][0-9][0-9])-(1[0-2]|0[1-9]|[1-9])-(3[01]|[12][0-9]|0[1-9]|[1-9]| [1-9])"
        "[Tt](2[0-3]|[0-1][0-9]|[0-9]):([0-5][0-9]|[0-9]):(6[0-1]|[0-5][0-9]|[0-9])$");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(text.begin(), text.end(), match, pattern)) return std::nullopt;
    const auto number = [&](int group) { return static_cast<unsigned>(std::stoul(match[group].str())); };
    const int year = std::stoi(match[1].str());
    const unsigned month = number(2), day = number(3), hour = number(4), minute = number(5),
                   second = number(6);
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    // The pattern lets through seconds 60 and 61 and dates such as February 30; both are refused
    // here.
    if (!date.ok() || second >= 60 || hour > 23 || minute > 59) return std::nullopt;
    return LocalDateTime{year, month, day, hour * 3600 + minute * 60 + second};
}

double local_timestamp(const LocalDateTime& local, const LocalTimeOf& local_time_of) {
    const std::int64_t wall = as_utc(local);
    if (const auto moments = moments_of(wall, local_time_of); !moments.empty())
        return static_cast<double>(moments[0]);
    // When clocks jump from 02:00 to 03:00, 02:30 never occurs. 01:30 does, and an hour after it
    // the clock shows 03:30.
    if (const auto earlier = moments_of(wall - 3600, local_time_of); !earlier.empty()) {
        return static_cast<double>(earlier[0] + 3600);
    }
    return static_cast<double>(wall);
}

double local_timestamp(const LocalDateTime& local) {
    return local_timestamp(local,
                           [](std::int64_t unix_seconds) { return platform::local_time_of(unix_seconds); });
}

} // namespace kes::health::home_data
