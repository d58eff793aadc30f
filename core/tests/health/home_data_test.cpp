// Reading the undo log's time stamps back, and turning local times into moments across zone changes.

#include "health/home_data.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/timezone.h"

namespace kes::health::home_data {
namespace {

TEST(HomeDataParse, EntryTimes) {
    const LocalDateTime expected{2025, 1, 5, 14 * 3600 + 3 * 60 + 9};
    for (const char* text :
         {"2025-01-05T14:03:09", "2025-1-5T14:3:9", "2025-01- 5T14:03:09", "2025-01-05t14:03:09"}) {
        EXPECT_EQ(parse_entry_time(text), expected) << text;
    }
    EXPECT_EQ(parse_entry_time("2024-02-29T10:00:00"), (LocalDateTime{2024, 2, 29, 36000}));
    for (const char* text :
         {"2025-02-29T10:00:00", "2025-01-05T14:03:60", "2025-01-05T24:00:00", "2025-13-01T00:00:00",
          "2025-01-05 14:03:09", "2025-01-05T14:03:09.5", "2025-01-05T14:03:09Z", " 2025-01-05T14:03:09",
          "2025-01-05T14:03:09 ", "25-01-05T14:03:09", "2025-04-31T00:00:00", "2025-01-05T14:03:61", ""}) {
        EXPECT_EQ(parse_entry_time(text), std::nullopt) << text;
    }
}

platform::LocalTime local_of(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds moment{std::chrono::seconds(seconds)};
    const sys_days day = floor<days>(moment);
    const year_month_day date(day);
    const hh_mm_ss<std::chrono::seconds> time(moment - day);
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            static_cast<unsigned>(time.hours().count()),
            static_cast<unsigned>(time.minutes().count()),
            static_cast<unsigned>(time.seconds().count()),
            0};
}

// A zone one hour ahead of UTC in winter and two in summer, changing at two fixed moments.
constexpr std::int64_t kSpringForward = 1'742'691'600; // 2025-03-23 01:00 UTC: 02:00 becomes 03:00
constexpr std::int64_t kFallBack = 1'761'440'400;      // 2025-10-26 01:00 UTC: 03:00 becomes 02:00

std::optional<platform::LocalTime> summer_zone(std::int64_t t) {
    const bool summer = t >= kSpringForward && t < kFallBack;
    return local_of(t + (summer ? 7200 : 3600));
}

TEST(HomeDataTimestamp, OffsetsGapsAndFolds) {
    const auto at = [](int y, unsigned m, unsigned d, unsigned h, unsigned min) {
        return LocalDateTime{y, m, d, h * 3600 + min * 60};
    };
    const LocalTimeOf utc = [](std::int64_t t) { return std::optional(local_of(t)); };
    const LocalTimeOf plus_one = [](std::int64_t t) { return std::optional(local_of(t + 3600)); };
    const LocalDateTime january{2025, 1, 5, 14 * 3600 + 3 * 60 + 9};
    EXPECT_EQ(local_timestamp(january, utc), 1736085789.0);
    EXPECT_EQ(local_timestamp(january, plus_one), 1736082189.0);

    EXPECT_EQ(local_timestamp(at(2025, 7, 1, 12, 0), summer_zone), 1751364000.0); // 10:00 UTC
    // 02:30 does not exist on the spring day: the moment of 03:30 summer time, 01:30 UTC.
    EXPECT_EQ(local_timestamp(at(2025, 3, 23, 2, 30), summer_zone), double(kSpringForward + 1800));
    // 02:30 happens twice on the autumn day: the first time, still summer time (00:30 UTC).
    EXPECT_EQ(local_timestamp(at(2025, 10, 26, 2, 30), summer_zone), double(kFallBack - 1800));

    const LocalTimeOf broken = [](std::int64_t) { return std::optional<platform::LocalTime>(); };
    EXPECT_EQ(local_timestamp(january, broken), 1736085789.0); // read as UTC
}

#ifdef _WIN32
TEST(HomeDataTimestamp, SystemZoneFunctionsAcrossAChange) {
    const LocalTimeOf berlin = [](std::int64_t t) {
        return platform::local_time_of(t, "W. Europe Standard Time");
    };
    EXPECT_EQ(local_timestamp({2025, 3, 30, 2 * 3600 + 30 * 60}, berlin), 1743298200.0);  // gap: 03:30 CEST
    EXPECT_EQ(local_timestamp({2025, 10, 26, 2 * 3600 + 30 * 60}, berlin), 1761438600.0); // fold: first, CEST
}
#endif

} // namespace
} // namespace kes::health::home_data
