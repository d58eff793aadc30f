#pragma once
// Unicode character data from generated tables, the same in both builds; never the C locale.

#include <string>
#include <string_view>

namespace kes::unicode {

// Appends the full lower-case mapping of c (one to three code points) as UTF-8.
void append_lower(std::string& out, char32_t c);
// The full lower-case form of a UTF-8 text, a word-final capital sigma as the final form; WTF-8
// surrogates and invalid bytes pass through as they are.
std::string to_lower(std::string_view text);
// The one-character lower-case form of c, or c itself when its lower-case form is not one character.
char32_t simple_lower(char32_t c);
// Alphabetic or numeric (general category Nd, Nl or No).
bool is_alphanumeric(char32_t c);

} // namespace kes::unicode
