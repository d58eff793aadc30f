#pragma once
// WebP pictures, decoded by the platform: libwebp natively, the Windows Imaging Component on Windows.

#include <optional>
#include <string_view>

#include "appicons/image.h"

namespace kes::platform {

// The picture's size from its header; none when it can't be read.
std::optional<appicons::ImageSize> webp_size(std::string_view bytes);
// The picture as RGBA; none when it can't be decoded.
std::optional<appicons::RgbaIcon> decode_webp(std::string_view bytes);

} // namespace kes::platform
