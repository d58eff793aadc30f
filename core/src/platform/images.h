#pragma once
// Pictures decoded by the platform's own maintained decoders: natively libpng, libjpeg-turbo, giflib and
// libwebp (with a small reader of uncompressed bitmaps), on Windows the Windows Imaging Component. The
// ICO container is read by the caller; only its PNG entries come here.

#include <optional>
#include <string_view>

#include "appicons/image.h"

namespace kes::platform {

// The picture's size from its header (a GIF: its logical screen); none when it can't be read.
std::optional<appicons::ImageSize> picture_size(appicons::ImageFormat format, std::string_view bytes);
// The picture (a GIF: its first frame) as RGBA; none when it is damaged, is not of the format, or a
// side is above appicons::kMaxDecodeSide. Nothing is allocated for the pixels before that check.
std::optional<appicons::RgbaIcon> decode_picture(appicons::ImageFormat format, std::string_view bytes);

} // namespace kes::platform
