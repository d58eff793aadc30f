#pragma once
// Numbers, byte sizes and dates in the user's language. Rounding works on the exact binary value of a
// double, so both builds give the same text for the same value.

#include <string>
#include <string_view>

#include "i18n/msg.h"

namespace kes::i18n {

__extension__ typedef __int128 Int128;

// Inserts the separator before every character but the first whose position counted from the end is a
// multiple of 3: "1234567" gives "1,234,567".
std::string group_digits(std::string_view digits, char separator);

// Digits grouped by "," in English and "." in Portuguese, "-" before a negative value. Takes any 64-bit
// signed or unsigned value.
std::string format_int(Int128 value, Lang lang);

// The value with `decimals` fraction digits (0 or 1 in this program), halves rounded away from zero on the
// exact value: 0.25 gives "0.3", 0.15 (really 0.1499…) gives "0.1". "nan", "inf", "-inf" in both languages.
std::string format_fixed(double value, unsigned decimals, Lang lang);

// Below 1024 the catalogue's "{n} bytes"; else KB without decimals, MB and GB with one, in steps of 1024.
std::string format_size(double bytes, Lang lang);

// The message, with its byte count (if any) as the "size" argument: GB with one decimal from 1 GB up, else
// MB without decimals.
std::string render_sized(const SizedMsg& msg, Lang lang);

// The local date of a Unix time: "Jan 5, 2025" in English, "05/01/2025" in Portuguese. Empty when the date
// lies outside the years -262,144 to 262,143.
std::string format_date(double unix_seconds, Lang lang);

} // namespace kes::i18n
