#pragma once
// Icon pictures from the bytes of an image file: PNG, ICO, BMP, WebP, GIF or JPEG, decoded to RGBA,
// and RGBA written back as PNG. Sizes are read from the header first, so a picture larger than
// kMaxDecodeSide a side is refused before anything is allocated for its pixels.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "appicons/rgba_icon.h"

namespace kes::appicons {

inline constexpr std::uint32_t kMaxDecodeSide = 1024;

enum class ImageFormat { Png, Ico, Bmp, WebP, Gif, Jpeg };

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// The format that the bytes' signature names; none for any other.
std::optional<ImageFormat> sniff_format(std::string_view bytes);
// The picture's size from its header (an icon file: the entry that decode_image would take).
std::optional<ImageSize> image_size(std::string_view bytes);
// The whole picture as RGBA; none when it is not one of the six formats, is damaged, or is larger than
// kMaxDecodeSide a side. An icon file gives its largest entry.
std::optional<RgbaIcon> decode_image(std::string_view bytes);
// The entry of an icon file nearest the size: the smallest at least that large, else the largest.
std::optional<RgbaIcon> decode_ico(std::string_view bytes, std::uint32_t wanted);
// Pixels of 4 bytes (blue, green, red, alpha) to RGBA. When no pixel has alpha, a mask of the same
// length makes opaque the pixels whose mask pixel's first byte is 0 and clears the others; without
// one every pixel is opaque. The byte count must be width x height x 4.
RgbaIcon rgba_from_bgra(std::string_view bgra, std::optional<std::string_view> mask, std::uint32_t width,
                        std::uint32_t height);
// An 8-bit RGBA PNG; none when it can't be encoded.
std::optional<std::string> encode_png(const RgbaIcon& icon);

// The platform's own maintained decoders give the next two: natively libpng, libjpeg-turbo, giflib and
// libwebp (with a small reader of uncompressed bitmaps), on Windows the Windows Imaging Component. An icon
// file's container is read here; only its PNG entries go to them.

// The picture's size from its header (a GIF: its logical screen); none when it can't be read.
std::optional<ImageSize> picture_size(ImageFormat format, std::string_view bytes);
// The picture (a GIF: its first frame) as RGBA; none when it is damaged, is not of the format, or a
// side is above kMaxDecodeSide. Nothing is allocated for the pixels before that check.
std::optional<RgbaIcon> decode_picture(ImageFormat format, std::string_view bytes);

} // namespace kes::appicons
