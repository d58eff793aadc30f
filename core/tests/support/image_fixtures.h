#pragma once
// The small pictures made by scripts/make_icon_fixtures.sh (ImageMagick and cwebp), as bytes.

#include <string>
#include <string_view>

namespace kes::testing {

// The bytes of fixtures/images/<name>; fails the test when there is no such fixture.
std::string image_fixture(std::string_view name);

} // namespace kes::testing
