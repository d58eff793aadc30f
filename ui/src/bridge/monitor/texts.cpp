/*
 * Turns raw readings held as doubles into a number text and a unit, scaling by powers of 1024
 * where a size or rate needs it. The functions returning ValueUnit do the scaling and rounding,
 * and those returning a string join the same parts, so both forms of a reading agree.
 */
#include "bridge/monitor/texts.h"

#include <cmath>

#include "i18n/numbers.h"

namespace kes::ui::bridge::monitor {

namespace {

constexpr double kKilobyte = 1024.0;
constexpr double kMegabyte = 1024.0 * 1024.0;
constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;

// One decimal below 100, none from there on (and for no number at all).
std::string short_number(double quotient, i18n::Lang lang) {
    // The test sees the quotient before rounding, so 99.97 still gets one decimal and comes out as
    // 100.0, while 100.4 comes out as 100.
    return i18n::format_fixed(quotient, quotient < 100 ? 1 : 0, lang);
}

} // namespace

ValueUnit rate_parts(double bytes_per_second, i18n::Lang lang) {
    // The unit is chosen before rounding: 1,048,575 bytes per second is still below the limit and
    // rounds to 1024 in KB/s.
    if (bytes_per_second < kMegabyte)
        return {i18n::format_fixed(bytes_per_second / kKilobyte, 0, lang), " KB/s"};
    return {short_number(bytes_per_second / kMegabyte, lang), " MB/s"};
}

std::string rate_per_second_text(double bytes_per_second, i18n::Lang lang) {
    return rate_parts(bytes_per_second, lang).joined();
}

std::string gigabyte_text(double bytes, i18n::Lang lang) {
    return memory_used_parts(bytes, lang).joined();
}

ValueUnit size_parts(double bytes, i18n::Lang lang) {
    if (bytes >= kGigabyte) return memory_used_parts(bytes, lang);
    return {i18n::format_fixed(bytes / kMegabyte, 0, lang), " MB"};
}

std::string size_text(double bytes, i18n::Lang lang) {
    return size_parts(bytes, lang).joined();
}

ValueUnit memory_used_parts(double bytes, i18n::Lang lang) {
    return {short_number(bytes / kGigabyte, lang), " GB"};
}

ValueUnit percent_parts(double percent, i18n::Lang lang) {
    return {i18n::format_fixed(percent, 0, lang), "%"};
}

std::string percent_text(double percent, i18n::Lang lang) {
    return percent_parts(percent, lang).joined();
}

std::string process_cpu_text(double percent, i18n::Lang lang) {
    // A NaN compares false with 1, so without its own test it would reach percent_text. 0.99 gives
    // "<1%" and 1.4 gives "1%".
    if (std::isnan(percent) || percent < 1) return "<1%";
    return percent_text(percent, lang);
}

ValueUnit temperature_parts(double celsius, i18n::Lang lang) {
    return {i18n::format_fixed(celsius, 0, lang), " °C"};
}

} // namespace kes::ui::bridge::monitor
