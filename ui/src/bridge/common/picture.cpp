/*
 * Checks an icon's size against its byte count, then copies it line by line into an image that
 * owns its pixels.
 */
#include "bridge/common/picture.h"

#include <cstring>

namespace kes::ui::bridge::common {

QImage picture(const appicons::RgbaIcon& icon) {
    const std::size_t bytes = std::size_t(icon.width) * icon.height * 4;
    // Zero sizes need their own test, since an empty buffer would match them.
    if (icon.width == 0 || icon.height == 0 || icon.pixels.size() != bytes) return {};
    QImage image(int(icon.width), int(icon.height), QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), icon.pixels.data() + std::size_t(y) * icon.width * 4,
                    std::size_t(icon.width) * 4);
    return image;
}

} // namespace kes::ui::bridge::common
