#pragma once
// The Startup apps page's search: the case folding its texts are compared in, and the filter that
// decides which rows the page shows.

#include <string>
#include <string_view>
#include <vector>

#include "startup/startup_entry.h"

namespace kes::ui::bridge::startup {

// Each character's full lower-case form, with "ß" written "ss", "ſ" as "s" and "ς" as "σ". Accents,
// spaces and everything else stay as they are.
std::string fold_text(std::string_view text);

// Whether the folded needle occurs in the folded display name, publisher or entry name. An empty
// needle matches every entry.
bool matches(const kes::startup::StartupEntry& entry, std::string_view needle);

// The needle of a filter text: trimmed of white space at both ends, then folded.
std::string needle_of(std::string_view filter);

} // namespace kes::ui::bridge::startup
