#pragma once
// How the Live monitor writes its readings: rates, sizes, percentages and temperatures as a value and
// a unit shown side by side, or as one text. Sizes and rates count in steps of 1,024; the number of
// decimals follows the unrounded quotient.

#include <string>

#include "i18n/msg.h"

namespace kes::ui::bridge::monitor {

// The digits and the unit beside them; the unit carries its leading blank, except "%".
struct ValueUnit {
    std::string value;
    std::string unit;

    std::string joined() const { return value + unit; }
    friend bool operator==(const ValueUnit&, const ValueUnit&) = default;
};

// KB/s without decimals below 1 MB/s, else MB/s with one decimal below 100; no GB/s step.
ValueUnit rate_parts(double bytes_per_second, i18n::Lang lang);
std::string rate_per_second_text(double bytes_per_second, i18n::Lang lang);
// Gigabytes with one decimal below 100, as one text: "15.9 GB".
std::string gigabyte_text(double bytes, i18n::Lang lang);
// GB from 1 GB up, else whole MB; no KB step.
ValueUnit size_parts(double bytes, i18n::Lang lang);
// The same as one text: "512 MB".
std::string size_text(double bytes, i18n::Lang lang);
// GB even below 1 GB.
ValueUnit memory_used_parts(double bytes, i18n::Lang lang);
ValueUnit percent_parts(double percent, i18n::Lang lang);
std::string percent_text(double percent, i18n::Lang lang);
// "<1%" below one percent (and for no number at all), else the percent text.
std::string process_cpu_text(double percent, i18n::Lang lang);
ValueUnit temperature_parts(double celsius, i18n::Lang lang);

} // namespace kes::ui::bridge::monitor
