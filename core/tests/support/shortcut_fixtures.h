#pragma once
// The shortcut files made by Windows' own shell-link object (under Wine), as bytes.

#include <string>
#include <string_view>

namespace kes::testing {

// The bytes of fixtures/<name>; fails the test when there is no such fixture.
std::string shortcut_fixture(std::string_view name);

} // namespace kes::testing
