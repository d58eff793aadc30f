#pragma once
// The letter tile that stands in for a program's icon: a hue and a letter taken from its name.

#include <QString>

#include <string_view>

namespace kes::ui::bridge::common {

// 0 to 359 from the trimmed, folded name; 0 for an empty name.
int name_hue(std::string_view name);
// The first letter or digit of the trimmed name in upper case; "?" when there is none.
QString initial_letter(std::string_view name);

} // namespace kes::ui::bridge::common
