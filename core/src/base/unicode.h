#pragma once
// Unicode character data from generated tables, the same in both builds; never the C locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace kes::base::unicode {

// Appends the full lower-case mapping of c (one to three code points) as UTF-8.
void append_lower(std::string& out, char32_t c);
// The full lower-case form of a UTF-8 text, a word-final capital sigma as the final form; WTF-8
// surrogates and invalid bytes pass through as they are.
std::string to_lower(std::string_view text);
// The one-character lower-case form of c, or c itself when its lower-case form is not one character.
char32_t simple_lower(char32_t c);
// Alphabetic or numeric (general category Nd, Nl or No).
bool is_alphanumeric(char32_t c);
// The White_Space property.
bool is_white_space(char32_t c);
// The text without white space at either end.
std::string_view trim(std::string_view text);
// Appends the full case folding of c (CaseFolding.txt, statuses C and F; one to three code points).
void append_case_fold(std::u32string& out, char32_t c);
// The canonical combining class of c; 0 for a starter.
std::uint8_t combining_class(char32_t c);
// Canonical decomposition (NFD), marks put in canonical order.
std::u32string nfd(std::u32string_view text);
// East Asian Width Wide or Fullwidth.
bool is_east_asian_wide(char32_t c);
// The text with the letters A to Z in lower case; every other byte as it is.
std::string ascii_lower(std::string_view text);
// Whether text begins with prefix, letters A to Z of text compared as lower case; prefix is lower case.
bool starts_with_ascii_lower(std::string_view text, std::string_view prefix);
// Whether c is right to left for the bidirectional algorithm (classes R, AL and AN, and the code points
// of the right-to-left blocks not yet assigned).
bool is_right_to_left(char32_t c);
// Whether c is an explicit bidirectional formatting character: an embedding, an override or an isolate
// (U+202A to U+202E, U+2066 to U+2069); the marks (U+200E, U+200F, U+061C) are not.
bool is_explicit_bidi_formatting(char32_t c);
// A name from outside, to show among other text as what its characters are. In a name without a
// right-to-left letter every bidirectional control goes, as it could only reorder digits and
// punctuation, and a left-to-right mark follows each right-to-left sign. In one with, the embeddings and
// overrides (U+202A to U+202E), isolates left unbalanced and those nested deeper than a few levels go, so the
// name cannot reorder itself, and the name comes back between FSI and PDI (U+2068, U+2069), so it cannot
// reorder what stands around it either. An invisible character shows as a mark naming it ("‹U+200B›"),
// unless it does its work where it stands: a joiner inside a word of a joining script or an emoji sequence, a
// variation selector after a character with variants, a flag's tags; so do a NUL and an unpaired surrogate
// (WTF-8), which no text can draw, and the "‹" that opens every mark, so that no name's own text reads as a
// mark. Apply it once, where the name is shown, to the name as it came: a second pass marks the marks.
std::string isolate_bidi(std::string_view name);
// The text for a place that shows one line: each control character (C0, DEL and C1) and line or
// paragraph separator as the mark that names it ("‹U+000A›"). It marks no "‹", so it may follow
// isolate_bidi or take a message already rendered.
std::string single_line(std::string_view text);

} // namespace kes::base::unicode
