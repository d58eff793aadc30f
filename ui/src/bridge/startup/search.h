#pragma once
// The Startup apps page's search: the filter that decides which rows the page shows.

#include <string_view>

#include "startup/startup_entry.h"

namespace kes::ui::bridge::startup {

// Whether the needle (common::needle_of) occurs in the folded display name, publisher or entry name.
// An empty needle matches every entry.
bool matches(const kes::startup::StartupEntry& entry, std::string_view needle);

} // namespace kes::ui::bridge::startup
