// Every picture decoder and the icon file reader on any bytes, then the PNG encoder on what they give:
// nothing may read or write outside its buffers, nor ask for more memory than the picture's size needs.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "appicons/download.h"
#include "appicons/image.h"

namespace {

using kes::appicons::ImageFormat;
using kes::appicons::RgbaIcon;

void encode(const std::optional<RgbaIcon>& icon) {
    if (!icon) return;
    if (icon->pixels.size() != std::size_t{icon->width} * icon->height * 4) std::abort();
    if (!kes::appicons::encode_png(*icon)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Each decoder on every input, whatever its signature says.
    for (ImageFormat format :
         {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Gif, ImageFormat::Bmp, ImageFormat::WebP}) {
        (void)kes::appicons::picture_size(format, bytes);
        encode(kes::appicons::decode_picture(format, bytes));
    }
    encode(kes::appicons::decode_ico(bytes, 32));
    encode(kes::appicons::decode_icon(bytes));
    return 0;
}
