#pragma once
// How the pages' search boxes compare texts: both sides folded alike, so "STRASSE" finds "Straße" and
// a capital sigma finds a final one. Accents count: "edge" does not find "Édge". The package manager's
// output is folded further, its marks dropped (winget::fold_text), because its phrases are looked for
// in whatever accents the tool's language writes.

#include <string>
#include <string_view>

namespace kes::ui::bridge::common {

// Each character's full lower-case form, with "ß" written "ss", "ſ" as "s" and "ς" as "σ". Accents,
// spaces and everything else stay as they are.
std::string fold_text(std::string_view text);

// The needle of a search text: trimmed of white space at both ends, then folded.
std::string needle_of(std::string_view query);

// Whether the folded text holds the needle; an empty needle is in every text.
bool holds(std::string_view text, std::string_view needle);

} // namespace kes::ui::bridge::common
