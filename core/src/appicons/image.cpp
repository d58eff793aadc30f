/*
 * Turns the bytes of an image file into RGBA pixels and writes such pixels back as PNG.
 * decode_image tells the format by its signature. An icon file goes through ico_images, which
 * collects the usable entries, and pick_ico_image, which chooses one for the wanted size; the
 * other formats go to picture_size and decode_picture. An icon entry holds either a whole PNG or a
 * bare bitmap, which decode_dib unpacks into BGRA and a mask for rgba_from_bgra to merge.
 * decode_dib relies on dib_size having accepted the same data first. No state is kept between
 * calls.
 */
#include "appicons/image.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kes::appicons {

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::size_t kIconDirBytes = 6;
constexpr std::size_t kIconEntryBytes = 16;
constexpr std::size_t kDibHeaderBytes = 40;

// Little-endian; the caller must have checked that both bytes exist. The casts to unsigned char
// keep a byte of 0x80 or more from spreading its sign into the upper bits: 0x80 0x01 reads as
// 0x0180.
std::uint32_t read_u16(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
    return read_u16(bytes, at) | read_u16(bytes, at + 2) << 16;
}

bool fits(const ImageSize& size) {
    return size.width >= 1 && size.height >= 1 && size.width <= kMaxDecodeSide &&
           size.height <= kMaxDecodeSide;
}

// One image of an icon file: its bytes and the size its own header gives.
struct IcoImage {
    std::string_view data;
    ImageSize size;
};

std::optional<ImageSize> dib_size(std::string_view data) {
    // Both the data and the header length stored in it must reach 40 bytes: decode_dib reads
    // fields up to byte 35 without checking again, and starts the palette right after the stored
    // length.
    if (data.size() < kDibHeaderBytes || read_u32(data, 0) < kDibHeaderBytes) return std::nullopt;
    const auto width = static_cast<std::int32_t>(read_u32(data, 4));
    // Read as signed so that a negative height, which marks rows stored top to bottom, is refused;
    // decode_dib expects them bottom to top.
    const auto height = static_cast<std::int32_t>(read_u32(data, 8));
    // The height counts the colour rows and the mask rows.
    if (width <= 0 || height <= 0 || height % 2 != 0) return std::nullopt;
    return ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height / 2)};
}

std::vector<IcoImage> ico_images(std::string_view bytes) {
    std::vector<IcoImage> images;
    if (bytes.size() < kIconDirBytes || read_u16(bytes, 0) != 0 || read_u16(bytes, 2) != 1) return images;
    const std::uint32_t count = read_u16(bytes, 4);
    if (bytes.size() < kIconDirBytes + std::size_t{count} * kIconEntryBytes) return images;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = kIconDirBytes + std::size_t{i} * kIconEntryBytes;
        const std::uint64_t length = read_u32(bytes, entry + 8);
        const std::uint64_t offset = read_u32(bytes, entry + 12);
        // Added in 64 bits, so two large 32-bit values can't wrap around and pass. A bad entry is
        // only skipped, whereas a directory that is cut short gives no images at all.
        if (offset + length > bytes.size()) continue;
        const std::string_view data = bytes.substr(offset, length);
        // The size comes from the image's own header; the directory entry is used only for the
        // length and offset.
        const auto size =
            data.starts_with(kPngSignature) ? picture_size(ImageFormat::Png, data) : dib_size(data);
        // Entries too large to decode drop out here, so a file with entries of 2048 and 256 pixels
        // still gives the one of 256.
        if (size && fits(*size)) images.push_back({data, *size});
    }
    return images;
}

std::uint32_t edge(const IcoImage& image) {
    return std::max(image.size.width, image.size.height);
}

// Whether image suits the wanted size better than best: at least that large beats smaller; among
// those large enough the smaller wins, among the others the larger.
bool suits_better(const IcoImage& image, const IcoImage& best, std::uint32_t wanted) {
    const bool large_enough = edge(image) >= wanted;
    if (large_enough != (edge(best) >= wanted)) return large_enough;
    // With 32 wanted and edges of 16, 48 and 256, the 48 replaces the 16 and then stays. Both
    // comparisons are strict, so among equal edges the first in the file wins.
    return large_enough ? edge(image) < edge(best) : edge(image) > edge(best);
}

std::optional<IcoImage> pick_ico_image(std::string_view bytes, std::uint32_t wanted) {
    std::optional<IcoImage> best;
    for (const IcoImage& image : ico_images(bytes)) {
        if (!best || suits_better(image, *best, wanted)) best = image;
    }
    return best;
}

// A colour bitmap of 1, 4, 8, 24 or 32 bits per pixel with its AND mask, rows bottom to top.
std::optional<RgbaIcon> decode_dib(std::string_view data, ImageSize size) {
    const std::uint32_t header = read_u32(data, 0);
    const std::uint32_t bits = read_u16(data, 14);
    if (read_u32(data, 16) != 0) return std::nullopt; // compressed
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    std::uint32_t colours = 0;
    if (bits <= 8) {
        colours = read_u32(data, 32);
        // Zero stands for the full palette, and a larger count is cut to it: 4 bits give at most
        // 16 colours.
        if (colours == 0 || colours > (1U << bits)) colours = 1U << bits;
    }
    const std::uint64_t palette_at = header;
    const std::uint64_t pixels_at = palette_at + std::uint64_t{colours} * 4;
    // Rows are padded to whole groups of 4 bytes: 17 pixels of 24 bits are 408 bits and take 52
    // bytes, while their mask row takes 4.
    const std::uint64_t stride = (std::uint64_t{size.width} * bits + 31) / 32 * 4;
    const std::uint64_t mask_stride = (std::uint64_t{size.width} + 31) / 32 * 4;
    const std::uint64_t mask_at = pixels_at + stride * size.height;
    if (mask_at > data.size()) return std::nullopt;
    // Missing colour rows refuse the image, but a missing or short mask is only left out.
    const bool has_mask = mask_at + mask_stride * size.height <= data.size();

    const std::size_t count = std::size_t{size.width} * size.height;
    std::string bgra(count * 4, '\0');
    std::string mask(has_mask ? count * 4 : 0, '\0');
    for (std::uint32_t y = 0; y < size.height; ++y) {
        const std::uint64_t row = pixels_at + stride * (size.height - 1 - y);
        const std::uint64_t mask_row = mask_at + mask_stride * (size.height - 1 - y);
        for (std::uint32_t x = 0; x < size.width; ++x) {
            char* out = &bgra[(std::size_t{y} * size.width + x) * 4];
            if (bits >= 24) {
                std::memcpy(out, data.data() + row + std::uint64_t{x} * (bits / 8), bits / 8);
            } else {
                const std::uint64_t bit = std::uint64_t{x} * bits;
                const auto byte = static_cast<unsigned char>(data[row + bit / 8]);
                // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 1 gives
                // bit 4, a shift of 0 and so the low half of the byte.
                const std::uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1U << bits) - 1);
                // An index past a shortened palette leaves the pixel black; otherwise pixel data
                // would be read as a colour.
                if (index < colours) std::memcpy(out, data.data() + palette_at + std::uint64_t{index} * 4, 3);
            }
            // Without 32 bits there is no alpha, and rgba_from_bgra turns to the mask only when
            // every alpha byte is 0.
            if (bits != 32) out[3] = 0;
            if (has_mask) {
                const auto byte = static_cast<unsigned char>(data[mask_row + x / 8]);
                mask[(std::size_t{y} * size.width + x) * 4] =
                    static_cast<char>((byte >> (7 - x % 8)) & 1 ? 0xFF : 0);
            }
        }
    }
    return rgba_from_bgra(bgra, has_mask ? std::optional<std::string_view>(mask) : std::nullopt, size.width,
                          size.height);
}

std::optional<RgbaIcon> decode_ico_image(const IcoImage& image) {
    if (image.data.starts_with(kPngSignature)) return decode_picture(ImageFormat::Png, image.data);
    return decode_dib(image.data, image.size);
}

// The write callback for stb; context is the std::string that encode_png passes, and appending
// keeps the output whole if it comes in several pieces.
void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

} // namespace

std::optional<ImageFormat> sniff_format(std::string_view bytes) {
    if (bytes.starts_with(kPngSignature)) return ImageFormat::Png;
    // The length is given because the literal starts with a zero byte, which would otherwise end
    // it at once.
    if (bytes.starts_with(std::string_view("\0\0\1\0", 4))) return ImageFormat::Ico;
    if (bytes.starts_with("BM")) return ImageFormat::Bmp;
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
        return ImageFormat::WebP;
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return ImageFormat::Gif;
    if (bytes.starts_with("\xFF\xD8\xFF")) return ImageFormat::Jpeg;
    return std::nullopt;
}

std::optional<ImageSize> image_size(std::string_view bytes) {
    const auto format = sniff_format(bytes);
    if (!format) return std::nullopt;
    switch (*format) {
    case ImageFormat::Ico: {
        // The same wanted size as in decode_image, so both settle on the same entry.
        const auto image = pick_ico_image(bytes, kMaxDecodeSide);
        if (!image) return std::nullopt;
        return image->size;
    }
    default:
        return picture_size(*format, bytes);
    }
}

std::optional<RgbaIcon> decode_image(std::string_view bytes) {
    const auto format = sniff_format(bytes);
    if (!format) return std::nullopt;
    if (*format == ImageFormat::Ico) return decode_ico(bytes, kMaxDecodeSide);
    const auto size = image_size(bytes);
    if (!size || !fits(*size)) return std::nullopt;
    auto icon = decode_picture(*format, bytes);
    // A decoder result that disagrees with the header is refused, so a returned picture has the
    // size that image_size reports.
    if (!icon || icon->width != size->width || icon->height != size->height) return std::nullopt;
    return icon;
}

std::optional<RgbaIcon> decode_ico(std::string_view bytes, std::uint32_t wanted) {
    const auto image = pick_ico_image(bytes, wanted);
    if (!image) return std::nullopt;
    return decode_ico_image(*image);
}

RgbaIcon rgba_from_bgra(std::string_view bgra, std::optional<std::string_view> mask, std::uint32_t width,
                        std::uint32_t height) {
    bool has_alpha = false;
    // A single non-zero alpha byte makes the alpha channel count for the whole picture, and the
    // mask is then ignored.
    for (std::size_t i = 3; i < bgra.size(); i += 4)
        has_alpha = has_alpha || bgra[i] != 0;
    const bool use_mask = !has_alpha && mask && mask->size() == bgra.size();
    RgbaIcon icon;
    icon.width = width;
    icon.height = height;
    icon.pixels.resize(bgra.size());
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        icon.pixels[i] = bgra[i + 2];
        icon.pixels[i + 1] = bgra[i + 1];
        icon.pixels[i + 2] = bgra[i];
        if (has_alpha)
            icon.pixels[i + 3] = bgra[i + 3];
        else if (use_mask)
            icon.pixels[i + 3] = static_cast<char>((*mask)[i] == 0 ? 0xFF : 0);
        else
            icon.pixels[i + 3] = static_cast<char>(0xFF);
    }
    return icon;
}

std::optional<std::string> encode_png(const RgbaIcon& icon) {
    // stb gets only a pointer and the dimensions, so a pixel buffer of another length must be
    // stopped here.
    if (icon.width == 0 || icon.height == 0 ||
        icon.pixels.size() != std::size_t{icon.width} * icon.height * 4)
        return std::nullopt;
    std::string png;
    if (!stbi_write_png_to_func(append_bytes, &png, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), 4, icon.pixels.data(),
                                static_cast<int>(icon.width * 4)))
        return std::nullopt;
    return png;
}

} // namespace kes::appicons
