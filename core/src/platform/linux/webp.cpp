#include "platform/webp.h"

#include <webp/decode.h>

namespace kes::platform {

std::optional<appicons::ImageSize> webp_size(std::string_view bytes) {
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &width, &height))
        return std::nullopt;
    return appicons::ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

std::optional<appicons::RgbaIcon> decode_webp(std::string_view bytes) {
    const auto size = webp_size(bytes);
    if (!size) return std::nullopt;
    appicons::RgbaIcon icon;
    icon.width = size->width;
    icon.height = size->height;
    icon.pixels.resize(std::size_t{size->width} * size->height * 4);
    if (!WebPDecodeRGBAInto(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                            reinterpret_cast<std::uint8_t*>(icon.pixels.data()), icon.pixels.size(),
                            static_cast<int>(size->width * 4)))
        return std::nullopt;
    return icon;
}

} // namespace kes::platform
