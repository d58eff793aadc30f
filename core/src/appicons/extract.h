#pragma once
// The icon stored in a program, a library or an icon file as an RGBA picture, through the Windows
// shell and GDI (on Linux, icon files only).

#include <cstdint>
#include <optional>
#include <string_view>

#include "appicons/rgba_icon.h"

namespace kes::appicons {

inline constexpr std::uint32_t kMaxExtractSide = 512;

// The icon at the index (0 and up count the file's icons; a negative index names a resource id) at
// the size, limited to 16...256; the picture has the size the shell returned. None when the index
// doesn't fit 32 bits, the path holds a NUL, or no icon can be had.
std::optional<RgbaIcon> extract_icon_rgba(std::string_view path, std::int64_t index, std::uint32_t size);
// The size actually asked of the shell.
std::uint32_t shell_icon_size(std::uint32_t size);
// A bitmap's blue-green-red-alpha bytes, with its optional mask, as RGBA (rgba_from_bgra); none unless
// both sides are 1...512 and the colour bytes number width x height x 4.
std::optional<RgbaIcon> bgra_to_rgba(std::string_view colour, std::optional<std::string_view> mask,
                                     std::uint32_t width, std::uint32_t height);

// The icon at the index at the size (16...256) as the platform extracts it: the shell and GDI on
// Windows; on the simulated PC, icon files only (a simulated program holds no pictures). None when
// there is none.
std::optional<RgbaIcon> extract_icon(std::string_view path, std::int32_t index, std::uint32_t size);

} // namespace kes::appicons
