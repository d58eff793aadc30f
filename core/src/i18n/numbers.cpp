#include "i18n/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/timezone.h"

namespace kes::i18n {

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr double kKiB = 1024.0;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

char group_separator(Lang lang) {
    return is_portuguese(lang) ? '.' : ',';
}

char decimal_separator(Lang lang) {
    return is_portuguese(lang) ? ',' : '.';
}

// Whole values beyond the signed 64-bit range saturate at its limits.
std::int64_t saturate(double whole) {
    if (whole >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
    if (whole < -0x1p63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(whole);
}

// Every digit of a finite non-negative double, "integer.fraction": the fraction of a double never has more
// than 1074 digits, so a larger precision involves no rounding.
std::string exact_decimal(double value, unsigned fraction_digits) {
    const int precision = static_cast<int>(std::max(1100u, fraction_digits + 1));
    std::string text(320 + static_cast<std::size_t>(precision), '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, precision);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

// Adds one to the last digit, carrying left; a carry out of the first digit puts a 1 in front.
void increment(std::string& digits) {
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return;
        }
        *digit = '0';
    }
    digits.insert(digits.begin(), '1');
}

struct CivilDate {
    std::int64_t year;
    unsigned month; // 1-12
    unsigned day;   // 1-31
};

// Days from 1970-01-01 in the proleptic Gregorian calendar, in eras of 400 years.
constexpr std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146'097 + static_cast<std::int64_t>(day_of_era) - 719'468;
}

constexpr CivilDate civil_from_days(std::int64_t days) {
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const auto day_of_era = static_cast<unsigned>(days - era * 146'097);
    const unsigned year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned shifted_month = (5 * day_of_year + 2) / 153;
    const unsigned day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

// Far beyond any clock, and small enough that no day count near them overflows.
constexpr std::int64_t kFirstDay = days_from_civil(-262'144, 1, 1);
constexpr std::int64_t kLastDay = days_from_civil(262'143, 12, 31);

std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return value % divisor != 0 && (value < 0) != (divisor < 0) ? quotient - 1 : quotient;
}

// The zone's offset from UTC in seconds at the instant. Instants the zone functions don't take (before
// 1601, after 30827) get the offset of the nearest one they do, which keeps a zone's usual offset for far
// dates rather than jumping to UTC; a system that converts nothing leaves UTC.
std::int64_t utc_offset_at(std::int64_t unix_seconds) {
    const std::int64_t instant =
        std::clamp(unix_seconds, platform::kZoneFirstSecond, platform::kZoneLastSecond);
    const auto local = platform::local_time_of(instant);
    if (!local) return 0;
    const std::int64_t local_seconds =
        days_from_civil(local->year, local->month, local->day) * kSecondsPerDay +
        std::int64_t{local->hour} * 3600 + std::int64_t{local->minute} * 60 + std::int64_t{local->second};
    return local_seconds - instant;
}

std::string size_in(double value, unsigned decimals, std::string_view unit, Lang lang) {
    return format_fixed(value, decimals, lang).append(" ").append(unit);
}

} // namespace

std::string group_digits(std::string_view digits, char separator) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::string format_int(Int128 value, Lang lang) {
    __extension__ typedef unsigned __int128 UInt128;
    UInt128 magnitude = value < 0 ? UInt128{0} - static_cast<UInt128>(value) : static_cast<UInt128>(value);
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    std::reverse(digits.begin(), digits.end());
    // Appended rather than "-" + text, which GCC's -O3 misreads as an overlapping copy.
    std::string out(value < 0 ? "-" : "");
    return out.append(group_digits(digits, group_separator(lang)));
}

std::string format_fixed(double value, unsigned decimals, Lang lang) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    const std::string exact = exact_decimal(std::fabs(value), decimals);
    const std::size_t point = exact.find('.');
    std::string kept = exact.substr(0, point) + exact.substr(point + 1, decimals);
    if (exact[point + 1 + decimals] >= '5') increment(kept);
    const std::size_t integer_digits = kept.size() - decimals;
    std::string out = value < 0 ? "-" : "";
    out += group_digits(std::string_view(kept).substr(0, integer_digits), group_separator(lang));
    if (decimals > 0) out.append(1, decimal_separator(lang)).append(kept, integer_digits);
    return out;
}

std::string format_size(double bytes, Lang lang) {
    if (bytes < kKiB) return render(Msg::text("{n} bytes").set_arg("n", saturate(std::trunc(bytes))), lang);
    const double kib = bytes / kKiB;
    if (kib < kKiB) return size_in(kib, 0, "KB", lang);
    const double mib = kib / kKiB;
    if (mib < kKiB) return size_in(mib, 1, "MB", lang);
    return size_in(mib / kKiB, 1, "GB", lang);
}

std::string render_sized(const SizedMsg& msg, Lang lang) {
    if (!msg.bytes) return render(msg.msg, lang);
    const auto bytes = static_cast<double>(*msg.bytes);
    std::string size =
        bytes / kGiB >= 1 ? size_in(bytes / kGiB, 1, "GB", lang) : size_in(bytes / kMiB, 0, "MB", lang);
    return render(Msg(msg.msg).set_string("size", std::move(size)), lang);
}

std::string format_date(double unix_seconds, Lang lang) {
    const std::int64_t seconds = std::isnan(unix_seconds) ? 0 : saturate(std::floor(unix_seconds));
    const std::int64_t utc_day = floor_div(seconds, kSecondsPerDay);
    if (utc_day < kFirstDay || utc_day > kLastDay) return {};
    const std::int64_t local_day = floor_div(seconds + utc_offset_at(seconds), kSecondsPerDay);
    if (local_day < kFirstDay || local_day > kLastDay) return {};
    const CivilDate date = civil_from_days(local_day);
    if (!is_portuguese(lang)) return fmt::format("{} {}, {}", kMonths[date.month - 1], date.day, date.year);
    return fmt::format("{:02}/{:02}/{}{:04}", date.day, date.month, date.year < 0 ? "-" : "",
                       date.year < 0 ? -date.year : date.year);
}

} // namespace kes::i18n
