/*
 * Reads PNG, JPEG, GIF, BMP and WebP pictures from memory and gives either their size or their
 * pixels as packed RGBA bytes, top row first. picture_size and decode_picture pick a reader by the
 * given format, and nothing is kept between calls. The size queries decode no pixels; the decoders
 * also hold the size to kMaxDecodeSide before they allocate a canvas with blank. BMP is parsed
 * here by hand, the other formats through their C libraries. Failures end in an empty optional.
 */
#include "appicons/image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

namespace kes::appicons {

namespace {

using appicons::ImageFormat;
using appicons::ImageSize;
using appicons::RgbaIcon;

// Real progressive pictures have about ten scans; each scan costs a pass over the whole picture.
constexpr int kMaxJpegScans = 100;

// Tested before each canvas is allocated, so a header that claims a huge side costs no memory.
bool fits(const ImageSize& size) {
    return size.width >= 1 && size.height >= 1 && size.width <= appicons::kMaxDecodeSide &&
           size.height <= appicons::kMaxDecodeSide;
}

// Pixels that a decoder leaves unwritten stay fully transparent. The size_t first factor widens
// the whole product; 16 x 16 gives 1024 bytes.
RgbaIcon blank(const ImageSize& size) {
    return RgbaIcon{std::string(std::size_t{size.width} * size.height * 4, '\0'), size.width, size.height};
}

// Little-endian: bytes 34 12 read as 0x1234. The casts keep a byte of 0x80 or more from widening
// to a negative number. The range is not checked, so the caller must know that at + 1 lies inside
// bytes.
std::uint32_t read_u16(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
    return read_u16(bytes, at) | read_u16(bytes, at + 2) << 16;
}

// PNG through libpng's simplified reader, which keeps its error handling to itself.
class PngReader {
public:
    // libpng keeps a pointer to bytes, not a copy, so the data must outlive the reader. A failed
    // start leaves opened_ false, and then size and decode both return nothing.
    explicit PngReader(std::string_view bytes) {
        image_.version = PNG_IMAGE_VERSION;
        opened_ = png_image_begin_read_from_memory(&image_, bytes.data(), bytes.size()) != 0;
    }
    ~PngReader() { png_image_free(&image_); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    std::optional<ImageSize> size() const {
        if (!opened_) return std::nullopt;
        return ImageSize{image_.width, image_.height};
    }

    std::optional<RgbaIcon> decode() {
        const auto header = size();
        if (!header || !fits(*header)) return std::nullopt;
        image_.format = PNG_FORMAT_RGBA;
        RgbaIcon icon = blank(*header);
        // A row stride of 0 means rows packed without gaps, as blank lays them out. The call also
        // releases libpng's read state, so a reader decodes at most once.
        if (!png_image_finish_read(&image_, nullptr, icon.pixels.data(), 0, nullptr)) return std::nullopt;
        return icon;
    }

private:
    // Has to start zeroed: libpng refuses to begin when the opaque pointer is already set, and
    // png_image_free does nothing when it is null.
    png_image image_{};
    bool opened_ = false;
};

// manager must stay the first member: libjpeg hands the callbacks a pointer to it, which they cast
// to JpegErrors to reach jump.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's default error_exit ends the process. This one goes back to the setjmp in read_jpeg,
// whose frame must still be on the stack.
[[noreturn]] void jpeg_fail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// A code in no table or data cut short would have libjpeg make up the missing pixels, so such a
// picture is refused; other warnings (stray bytes between segments, common in real icons) change no
// pixel.
void jpeg_warn(j_common_ptr info, int level) {
    if (level >= 0) return;
    const int code = info->err->msg_code;
    if (code == JWRN_HUFF_BAD_CODE || code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF) jpeg_fail(info);
}

// libjpeg calls this while it works through the data, so a progressive file is dropped on reaching
// scan 101, not after all its passes.
void jpeg_count_scans(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans) jpeg_fail(info);
}

// The JPEG's size from its header and, when pixels is given and the size fits, its RGBA pixels; false
// when libjpeg finds the data damaged. Only C objects live between the setjmp and the longjmp.
bool read_jpeg(std::string_view bytes, ImageSize& size, RgbaIcon* pixels) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_fail;
    errors.manager.emit_message = jpeg_warn;
    progress.progress_monitor = jpeg_count_scans;
    // Set before jpeg_create_decompress because that call can fail too. info starts zeroed, so
    // destroying it is valid even if nothing was created yet.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // jpeg_create_decompress clears the struct apart from err and client_data, so progress can
    // only be attached after it.
    info.progress = &progress;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    size = ImageSize{info.image_width, info.image_height};
    // A size that does not fit still returns true, with pixels untouched; decode_jpeg recognises
    // that case by the empty buffer.
    if (pixels && fits(size)) {
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        const ImageSize out{info.output_width, info.output_height};
        // The row pointers below are computed from size, so output of other dimensions would be
        // written to the wrong place.
        if (out != size) jpeg_fail(reinterpret_cast<j_common_ptr>(&info));
        *pixels = blank(size);
        while (info.output_scanline < info.output_height) {
            auto* row = reinterpret_cast<JSAMPROW>(pixels->pixels.data() +
                                                   std::size_t{info.output_scanline} * size.width * 4);
            if (jpeg_read_scanlines(&info, &row, 1) != 1) jpeg_fail(reinterpret_cast<j_common_ptr>(&info));
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return true;
}

std::optional<ImageSize> jpeg_size(std::string_view bytes) {
    ImageSize size;
    if (!read_jpeg(bytes, size, nullptr)) return std::nullopt;
    return size;
}

std::optional<RgbaIcon> decode_jpeg(std::string_view bytes) {
    ImageSize size;
    RgbaIcon icon;
    if (!read_jpeg(bytes, size, &icon) || icon.pixels.empty()) return std::nullopt;
    return icon;
}

// GIF through giflib, read record by record so that only the first frame is ever held.
struct GifSource {
    std::string_view bytes;
    std::size_t at = 0;
};

// Near the end this hands over fewer bytes than asked, which giflib treats as an error, so data
// cut short fails. at never passes bytes.size(), which keeps the subtraction from wrapping.
int gif_read(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t wanted = length > 0 ? static_cast<std::size_t>(length) : 0;
    const std::size_t n = std::min(wanted, source->bytes.size() - source->at);
    std::memcpy(out, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// The handle keeps a pointer to source, so source must outlive it; both callers declare it first
// and so destroy it last. DGifOpen already reads the signature and screen size through gif_read
// and gives null when that fails.
GifHandle open_gif(GifSource& source) {
    int error = 0;
    return GifHandle(DGifOpen(&source, gif_read, &error));
}

ImageSize screen_of(const GifFileType& gif) {
    return ImageSize{static_cast<std::uint32_t>(std::max(gif.SWidth, 0)),
                     static_cast<std::uint32_t>(std::max(gif.SHeight, 0))};
}

// Skips an extension; a graphic control block gives the first frame's transparent colour.
bool read_gif_extension(GifFileType& gif, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(&gif, &code, &block) == GIF_ERROR) return false;
    // block points at a length byte followed by the data, hence the 4 in block[0] and the fields
    // from block + 1. The loop runs on until giflib sets block to null at the terminator, because
    // the next record can only be read from there.
    for (bool first = true; block; first = false) {
        GraphicsControlBlock control{};
        if (first && code == GRAPHICS_EXT_FUNC_CODE && block[0] == 4 &&
            DGifExtensionToGCB(4, block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
        if (DGifGetExtensionNext(&gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// The first frame drawn on a clear canvas of the logical screen's size; parts outside it are cut.
std::optional<RgbaIcon> read_gif_frame(GifFileType& gif, const ImageSize& screen, int transparent) {
    if (DGifGetImageDesc(&gif) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& desc = gif.Image;
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif.SColorMap;
    const auto max_side = static_cast<int>(appicons::kMaxDecodeSide);
    // The frame states its sides apart from the screen's, so they are limited again: Width sets
    // the line buffer and Height the number of rows to decode.
    if (!colours || desc.Width <= 0 || desc.Height <= 0 || desc.Width > max_side || desc.Height > max_side)
        return std::nullopt;
    RgbaIcon icon = blank(screen);
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    // Interlaced rows come in four passes: every eighth from 0, every eighth from 4, every fourth from 2,
    // every second from 1.
    constexpr int kStarts[] = {0, 4, 2, 1};
    constexpr int kSteps[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    // Ten interlaced rows arrive as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    for (int pass = 0; pass < passes; ++pass) {
        const int step = desc.Interlace ? kSteps[pass] : 1;
        for (int y = desc.Interlace ? kStarts[pass] : 0; y < desc.Height; y += step) {
            // Rows outside the screen are decoded as well, since the compressed rows can only be
            // read in sequence.
            if (DGifGetLine(&gif, line.data(), desc.Width) == GIF_ERROR) return std::nullopt;
            const std::uint32_t row = static_cast<std::uint32_t>(desc.Top + y);
            for (int x = 0; x < desc.Width; ++x) {
                const int index = line[static_cast<std::size_t>(x)];
                const std::uint32_t column = static_cast<std::uint32_t>(desc.Left + x);
                // transparent is -1 when the frame has no transparent colour, which no index
                // equals. Skipped pixels keep the zeros from blank.
                if (index == transparent || index >= colours->ColorCount || row >= screen.height ||
                    column >= screen.width)
                    continue;
                const GifColorType& colour = colours->Colors[index];
                char* out = &icon.pixels[(std::size_t{row} * screen.width + column) * 4];
                out[0] = static_cast<char>(colour.Red);
                out[1] = static_cast<char>(colour.Green);
                out[2] = static_cast<char>(colour.Blue);
                out[3] = static_cast<char>(0xFF);
            }
        }
    }
    return icon;
}

std::optional<ImageSize> gif_size(std::string_view bytes) {
    GifSource source{bytes};
    const GifHandle gif = open_gif(source);
    if (!gif) return std::nullopt;
    return screen_of(*gif);
}

std::optional<RgbaIcon> decode_gif(std::string_view bytes) {
    GifSource source{bytes};
    const GifHandle gif = open_gif(source);
    if (!gif || !fits(screen_of(*gif))) return std::nullopt;
    int transparent = NO_TRANSPARENT_COLOR;
    // A control block comes before the frame it describes, so transparent is settled when the
    // first image record turns up. A stream that ends without an image gives nothing.
    while (true) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return std::nullopt;
        if (type == IMAGE_DESC_RECORD_TYPE) return read_gif_frame(*gif, screen_of(*gif), transparent);
        if (type != EXTENSION_RECORD_TYPE || !read_gif_extension(*gif, transparent)) return std::nullopt;
    }
}

// An uncompressed bitmap file: 1, 4 or 8 bits a pixel with a palette, 24, or 32 (with the usual
// blue, green, red masks when they are given); rows bottom to top, or top to bottom for a negative
// height.
struct BmpLayout {
    ImageSize size;
    std::uint32_t bits = 0;
    std::uint32_t colours = 0;
    std::uint64_t palette_at = 0;
    std::uint64_t pixels_at = 0;
    std::uint64_t stride = 0;
    bool top_down = false;
};

constexpr std::size_t kBmpFileHeader = 14;
constexpr std::size_t kBmpInfoHeader = 40;

// Checks the length itself: the masks end at byte 66, 12 past the 54 that bmp_layout has made sure
// of.
bool has_usual_masks(std::string_view bytes) {
    constexpr std::size_t at = kBmpFileHeader + kBmpInfoHeader;
    return bytes.size() >= at + 12 && read_u32(bytes, at) == 0x00FF0000 &&
           read_u32(bytes, at + 4) == 0x0000FF00 && read_u32(bytes, at + 8) == 0x000000FF;
}

std::optional<BmpLayout> bmp_layout(std::string_view bytes) {
    // These 54 bytes cover the fixed offsets read below, the last field being bytes 46 to 49.
    // Offsets count from the start of the file.
    if (bytes.size() < kBmpFileHeader + kBmpInfoHeader || !bytes.starts_with("BM")) return std::nullopt;
    const std::uint64_t header = read_u32(bytes, 14);
    const auto width = static_cast<std::int32_t>(read_u32(bytes, 18));
    const auto height = static_cast<std::int32_t>(read_u32(bytes, 22));
    const std::uint32_t compression = read_u32(bytes, 30);
    BmpLayout layout;
    layout.bits = read_u16(bytes, 28);
    // INT32_MIN is refused because negating it below would overflow.
    if (header < kBmpInfoHeader || read_u16(bytes, 26) != 1 || width <= 0 || height == 0 ||
        height == INT32_MIN)
        return std::nullopt;
    const bool plain = compression == 0 || (compression == 3 && layout.bits == 32 && has_usual_masks(bytes));
    const std::uint32_t bits = layout.bits;
    if (!plain || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) return std::nullopt;
    layout.size = ImageSize{static_cast<std::uint32_t>(width),
                            static_cast<std::uint32_t>(height < 0 ? -height : height)};
    layout.top_down = height < 0;
    if (bits <= 8) {
        layout.colours = read_u32(bytes, 46);
        // A count of 0 means the full table, 256 entries at 8 bits. Larger counts are cut to what
        // a pixel can address.
        if (layout.colours == 0 || layout.colours > (1U << bits)) layout.colours = 1U << bits;
    }
    layout.palette_at = kBmpFileHeader + header;
    layout.pixels_at = read_u32(bytes, 10);
    // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits take (240 + 31) / 32 * 4 = 32
    // bytes, 30 of data and 2 of padding.
    layout.stride = (std::uint64_t{layout.size.width} * bits + 31) / 32 * 4;
    // decode_bmp relies on this check for its pixel and palette reads. The 64-bit sums cannot
    // wrap: even the largest sides at 32 bits a pixel stay below 2^64.
    if (layout.palette_at + std::uint64_t{layout.colours} * 4 > bytes.size() ||
        layout.pixels_at + layout.stride * layout.size.height > bytes.size())
        return std::nullopt;
    return layout;
}

std::optional<RgbaIcon> decode_bmp(std::string_view bytes) {
    const auto layout = bmp_layout(bytes);
    if (!layout || !fits(layout->size)) return std::nullopt;
    const ImageSize size = layout->size;
    RgbaIcon icon = blank(size);
    bool has_alpha = false;
    for (std::uint32_t y = 0; y < size.height; ++y) {
        // The output runs top to bottom, so in a bottom-up file of 10 rows y = 0 reads stored row
        // 9.
        const std::uint64_t row =
            layout->pixels_at + layout->stride * (layout->top_down ? y : size.height - 1 - y);
        for (std::uint32_t x = 0; x < size.width; ++x) {
            const char* in = nullptr;
            if (layout->bits >= 24) {
                in = bytes.data() + row + std::uint64_t{x} * (layout->bits / 8);
            } else {
                // The leftmost pixel sits in the highest bits. At 4 bits a pixel, x = 3 starts at
                // bit 12: byte 1, shift 8 - 4 - 4 = 0, so the low half of that byte.
                const std::uint64_t bit = std::uint64_t{x} * layout->bits;
                const auto byte = static_cast<unsigned char>(bytes[row + bit / 8]);
                const std::uint32_t index =
                    (byte >> (8 - layout->bits - bit % 8)) & ((1U << layout->bits) - 1);
                // Only colours entries were checked to lie inside the file; a pixel that points
                // past them stays clear.
                if (index >= layout->colours) continue;
                in = bytes.data() + layout->palette_at + std::uint64_t{index} * 4;
            }
            char* out = &icon.pixels[(std::size_t{y} * size.width + x) * 4];
            // Pixels and palette entries both store blue, green, red, so the order is turned
            // round. A palette entry's fourth byte is ignored.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = layout->bits == 32 ? in[3] : static_cast<char>(0xFF);
            has_alpha = has_alpha || (layout->bits == 32 && in[3] != 0);
        }
    }
    // A 32-bit bitmap whose fourth bytes are all 0 has no alpha: it is opaque.
    if (layout->bits == 32 && !has_alpha) {
        for (std::size_t i = 3; i < icon.pixels.size(); i += 4)
            icon.pixels[i] = static_cast<char>(0xFF);
    }
    return icon;
}

std::optional<ImageSize> webp_size(std::string_view bytes) {
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &width, &height))
        return std::nullopt;
    return ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

std::optional<RgbaIcon> decode_webp(std::string_view bytes) {
    const auto size = webp_size(bytes);
    if (!size || !fits(*size)) return std::nullopt;
    RgbaIcon icon = blank(*size);
    // libwebp gets the buffer's length and stride, and fails if the picture would not fit.
    if (!WebPDecodeRGBAInto(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                            reinterpret_cast<std::uint8_t*>(icon.pixels.data()), icon.pixels.size(),
                            static_cast<int>(size->width * 4)))
        return std::nullopt;
    return icon;
}

} // namespace

// The result is not held to kMaxDecodeSide, so a picture can have a size here and still be refused
// by decode_picture. Ico gives nothing in either function.
std::optional<ImageSize> picture_size(ImageFormat format, std::string_view bytes) {
    switch (format) {
    case ImageFormat::Png:
        return PngReader(bytes).size();
    case ImageFormat::Jpeg:
        return jpeg_size(bytes);
    case ImageFormat::Gif:
        return gif_size(bytes);
    case ImageFormat::Bmp: {
        const auto layout = bmp_layout(bytes);
        if (!layout) return std::nullopt;
        return layout->size;
    }
    case ImageFormat::WebP:
        return webp_size(bytes);
    case ImageFormat::Ico:
        break;
    }
    return std::nullopt;
}

std::optional<RgbaIcon> decode_picture(ImageFormat format, std::string_view bytes) {
    switch (format) {
    case ImageFormat::Png:
        return PngReader(bytes).decode();
    case ImageFormat::Jpeg:
        return decode_jpeg(bytes);
    case ImageFormat::Gif:
        return decode_gif(bytes);
    case ImageFormat::Bmp:
        return decode_bmp(bytes);
    case ImageFormat::WebP:
        return decode_webp(bytes);
    case ImageFormat::Ico:
        break;
    }
    return std::nullopt;
}

} // namespace kes::appicons
