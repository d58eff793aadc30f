#pragma once
// The Startup apps page's search: the filter that decides which rows the page shows.

#include <string>
#include <string_view>

#include "startup/startup_entry.h"

namespace kes::ui::bridge::startup {

// The texts of an entry that the search looks in, folded (common::fold_text): its display name,
// publisher and entry name.
struct SearchTexts {
    std::string display_name;
    std::string publisher;
    std::string name;
};

SearchTexts search_texts(const kes::startup::StartupEntry& entry);

// Whether the needle (common::needle_of) occurs in one of the folded texts. An empty needle matches
// every entry.
bool matches(const SearchTexts& texts, std::string_view needle);

} // namespace kes::ui::bridge::startup
