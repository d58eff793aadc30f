#pragma once
// Icons of files as the platform extracts them: the shell and GDI on Windows; on the simulated PC,
// icon files only (a simulated program holds no pictures).

#include <cstdint>
#include <optional>
#include <string_view>

#include "appicons/rgba_icon.h"

namespace kes::platform {

// The icon at the index at the size (16...256); none when there is none.
std::optional<appicons::RgbaIcon> extract_icon(std::string_view path, std::int32_t index, std::uint32_t size);

} // namespace kes::platform
