#pragma once
// UTF-8, WTF-8 and UTF-16 conversions. Windows strings may hold unpaired surrogates; they travel
// through the core as WTF-8 (the surrogate encoded like any other code point) and become UTF-16
// again only at the Win32 call.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kes::base::utf {

inline constexpr char32_t kReplacement = 0xFFFD;

inline bool is_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
inline bool is_high_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool is_low_surrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Appends the UTF-8 form of a code point; surrogates get their generalized (WTF-8) form.
void append_utf8(std::string& out, char32_t c);

// Decodes the code point at pos and advances pos. Strict UTF-8: an invalid or truncated sequence
// gives U+FFFD for its first byte and advances by one. With allow_surrogates, the WTF-8 form of a
// surrogate is accepted and returned as the surrogate itself.
char32_t decode_utf8(std::string_view text, std::size_t& pos, bool allow_surrogates = false);

// The code points of a text, each decoded as decode_utf8 does.
std::u32string to_utf32(std::string_view text, bool allow_surrogates = false);
// The UTF-8 (WTF-8 for surrogates) form of code points.
std::string from_utf32(std::u32string_view points);

// True when text is valid UTF-8 (no surrogate code points).
bool is_valid_utf8(std::string_view text);
// The offset of the first byte that is not valid UTF-8; none for valid text.
std::optional<std::size_t> invalid_utf8_at(std::string_view text);

// WTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string to_utf16(std::string_view wtf8);
// UTF-16 to WTF-8, keeping unpaired surrogates.
std::string from_utf16(std::u16string_view units);
// UTF-16 to UTF-8, each unpaired surrogate replaced by U+FFFD.
std::string from_utf16_lossy(std::u16string_view units);
// WTF-8 to UTF-8, each encoded surrogate replaced by U+FFFD.
std::string to_lossy(std::string_view wtf8);

// Appends the UTF-16 units of a code point.
void append_utf16(std::u16string& out, char32_t c);

} // namespace kes::base::utf
