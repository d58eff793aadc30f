#pragma once
// Windows only: a shortcut file made by the system's own shell-link object, as a user's shortcut is.

#include <string>

namespace kes::testing {

// Saves a shortcut at link_path that points at target; false when the system refused.
bool make_shortcut(const std::string& link_path, const std::string& target);

} // namespace kes::testing
