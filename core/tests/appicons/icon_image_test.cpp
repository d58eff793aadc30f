#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appicons/download.h"
#include "appicons/extract.h"
#include "appicons/image.h"
#include "appicons/resize.h"
#include "support/image_fixtures.h"

namespace kes::appicons {
namespace {

using testing::image_fixture;

struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& p) {
    return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

Rgba pixel(const RgbaIcon& icon, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * icon.width + x) * 4;
    const auto byte = [&](std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(icon.pixels[at + i]));
    };
    return {byte(0), byte(1), byte(2), byte(3)};
}

RgbaIcon solid(std::uint32_t width, std::uint32_t height, Rgba colour) {
    RgbaIcon icon;
    icon.width = width;
    icon.height = height;
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        icon.pixels.push_back(static_cast<char>(colour.r));
        icon.pixels.push_back(static_cast<char>(colour.g));
        icon.pixels.push_back(static_cast<char>(colour.b));
        icon.pixels.push_back(static_cast<char>(colour.a));
    }
    return icon;
}

std::string png_of(const RgbaIcon& icon) {
    const auto png = encode_png(icon);
    EXPECT_TRUE(png.has_value());
    return png.value_or("");
}

TEST(IconImage, EachFormatDecodesFromAFileMadeByATool) {
    struct Case {
        const char* file;
        ImageFormat format;
        std::uint32_t width, height;
        Rgba inside; // at the picture's centre
    };
    const Case cases[] = {
        {"disc48.png", ImageFormat::Png, 48, 48, {255, 0, 0, 255}},
        {"square.ico", ImageFormat::Ico, 48, 48, {0, 0, 255, 255}},
        {"green256.ico", ImageFormat::Ico, 256, 256, {0, 255, 0, 255}},
        {"green24.bmp", ImageFormat::Bmp, 24, 24, {0, 255, 0, 255}},
        {"yellow16.gif", ImageFormat::Gif, 16, 16, {255, 255, 0, 255}},
        {"grey32.jpg", ImageFormat::Jpeg, 32, 32, {128, 128, 128, 255}},
        {"magenta40x20.webp", ImageFormat::WebP, 40, 20, {255, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = image_fixture(c.file);
#ifdef _WIN32
        // WebP goes through the Windows Imaging Component, which has no WebP decoder under Wine 8 nor on
        // a Windows without the WebP image extension; WicDecodesThroughTheSameCalls covers that road.
        if (c.format == ImageFormat::WebP && !picture_size(ImageFormat::WebP, bytes)) continue;
#endif
        EXPECT_EQ(sniff_format(bytes), c.format);
        EXPECT_EQ(image_size(bytes), (ImageSize{c.width, c.height}));
        const auto icon = decode_image(bytes);
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->width, c.width);
        EXPECT_EQ(icon->height, c.height);
        EXPECT_EQ(icon->pixels.size(), std::size_t{c.width} * c.height * 4);
        const Rgba centre = pixel(*icon, c.width / 2, c.height / 2);
        // JPEG is lossy; allow it a little.
        EXPECT_NEAR(centre.r, c.inside.r, 2);
        EXPECT_NEAR(centre.g, c.inside.g, 2);
        EXPECT_NEAR(centre.b, c.inside.b, 2);
        EXPECT_EQ(centre.a, c.inside.a);
    }
}

TEST(IconImage, TransparencyOfPngAndIconEntriesIsKept) {
    const auto disc = decode_image(image_fixture("disc48.png"));
    ASSERT_TRUE(disc.has_value());
    EXPECT_EQ(pixel(*disc, 0, 0).a, 0);
    EXPECT_EQ(pixel(*disc, 24, 24), (Rgba{255, 0, 0, 255}));
    int partial = 0; // the anti-aliased rim
    for (std::size_t i = 3; i < disc->pixels.size(); i += 4) {
        const auto alpha = static_cast<unsigned char>(disc->pixels[i]);
        partial += alpha > 0 && alpha < 255;
    }
    EXPECT_GT(partial, 0);

    // A 32-bit entry's own alpha: the top-left quarter is clear, the rest opaque blue.
    const auto square = decode_ico(image_fixture("square.ico"), 32);
    ASSERT_TRUE(square.has_value());
    EXPECT_EQ(square->width, 32u);
    EXPECT_EQ(pixel(*square, 2, 2).a, 0);
    EXPECT_EQ(pixel(*square, 30, 30), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(*square, 30, 2), (Rgba{0, 0, 255, 255}));
}

TEST(IconImage, PalettedIconEntriesReadTheirColoursAndRows) {
    // Rows are stored bottom to top: the red quarter must come out at the top.
    const auto two = decode_image(image_fixture("two16.ico"));
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(pixel(*two, 1, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*two, 14, 1), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(*two, 1, 14), (Rgba{0, 0, 255, 255}));

    const auto three = decode_image(image_fixture("three16.ico"));
    ASSERT_TRUE(three.has_value());
    EXPECT_EQ(pixel(*three, 1, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*three, 14, 14), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*three, 14, 1), (Rgba{0, 0, 255, 255}));
}

TEST(IconImage, IconEntryNearestTheWantedSize) {
    const std::string ico = image_fixture("square.ico"); // 16, 32 and 48
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {1, 16}, {16, 16}, {17, 32}, {32, 32}, {40, 48}, {256, 48}, {kMaxDecodeSide, 48}};
    for (const auto& [wanted, got] : cases) {
        const auto icon = decode_ico(ico, wanted);
        ASSERT_TRUE(icon.has_value()) << wanted;
        EXPECT_EQ(icon->width, got) << wanted;
    }
}

TEST(IconImage, DamagedOrForeignBytesGiveNothing) {
    const std::string png = image_fixture("disc48.png");
    const std::string ico = image_fixture("square.ico");
    const std::string cases[] = {
        "",
        "plain text, not a picture",
        png.substr(0, 40),              // cut inside the pixel data
        ico.substr(0, 30),              // directory entries past the end
        std::string("\0\0\1\0\0\0", 6), // an icon file without entries
        std::string("\0\0\2\0\1\0", 6), // a cursor file
    };
    for (const std::string& bytes : cases) {
        EXPECT_FALSE(decode_image(bytes).has_value()) << bytes.size();
        EXPECT_FALSE(decode_icon(bytes).has_value()) << bytes.size();
    }
}

// Builders of small crafted files: big-endian numbers, JPEG segments, PNG chunks.
std::string be16(std::uint32_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string be32(std::uint32_t v) {
    return be16(v >> 16) + be16(v & 0xFFFF);
}

std::string jpeg_segment(char marker, const std::string& body) {
    return std::string("\xFF") + marker + be16(static_cast<std::uint32_t>(body.size() + 2)) + body;
}

// A Huffman table: the count of codes of each length 1 to 16, then their symbols.
std::string huffman(char table, const std::vector<int>& counts, const std::string& symbols) {
    std::string body(1, table);
    for (int length = 0; length < 16; ++length)
        body += static_cast<char>(length < static_cast<int>(counts.size()) ? counts[length] : 0);
    return jpeg_segment('\xC4', body + symbols);
}

// An 8 x 8 grey baseline JPEG of one block with the given DC table; its AC table has the one code "0",
// the end of the block.
std::string jpeg_8x8(const std::string& dc_table, const std::string& scan) {
    return std::string("\xFF\xD8", 2) + jpeg_segment('\xDB', std::string(1, '\0') + std::string(64, '\1')) +
           jpeg_segment('\xC0',
                        std::string("\x08", 1) + be16(8) + be16(8) + std::string("\x01\x01\x11\x00", 4)) +
           dc_table + huffman('\x10', {1}, std::string(1, '\0')) +
           jpeg_segment('\xDA', std::string("\x01\x01\x00\x00\x3F\x00", 6)) + scan + "\xFF\xD9";
}

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

std::string png_chunk(std::string_view type, const std::string& data, std::uint32_t length) {
    const std::string typed = std::string(type) + data;
    return be32(length) + typed + be32(crc32(typed));
}

TEST(IconImage, HostileFilesAreRefused) {
    // The DC code "0" (no difference) and the AC code "0" (end of block), padded with ones.
    const std::string one_block("\x3F", 1);
    const std::string dc_one_code = huffman('\x00', {1}, std::string(1, '\0'));
    const std::string ihdr = png_chunk("IHDR", be32(8) + be32(8) + std::string("\x08\x06\0\0\0", 5), 13);
    const std::string png_head = std::string("\x89PNG\r\n\x1a\n", 8) + ihdr;
    const std::string gif_head = std::string("GIF89a", 6) + std::string("\x10\0\x10\0\x80\0\0", 7) +
                                 std::string(6, '\0') + // a global table of two colours
                                 std::string("\x2C\0\0\0\0", 5);

    // The builders make a picture that decodes; each case below breaks one thing in it.
    const auto sound = decode_image(jpeg_8x8(dc_one_code, one_block));
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(pixel(*sound, 4, 4), (Rgba{128, 128, 128, 255}));

    // Stray bytes between two segments, common in real icons, damage no pixel.
    std::string untidy = jpeg_8x8(dc_one_code, one_block);
    untidy.insert(untidy.find("\xFF\xC4"), std::string("\0\0\x12", 3));
    const auto tolerated = decode_image(untidy);
    ASSERT_TRUE(tolerated.has_value());
    EXPECT_EQ(*tolerated, *sound);

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"a JPEG table of more than 256 codes",
         jpeg_8x8(huffman('\x00', std::vector<int>(16, 17), std::string(272, '\0')), one_block)},
        {"a JPEG table of more codes than its lengths can hold (a symbol index below the table)",
         jpeg_8x8(huffman('\x00', {3}, std::string(3, '\0')), one_block)},
        {"a PNG whose IDAT declares about 2 GiB",
         png_head + be32(0x7FFFFFF0) + "IDAT" + std::string("\x78\x9C", 2) + std::string(64, '\0')},
        {"a PNG of 100,000 x 1 pixels",
         std::string("\x89PNG\r\n\x1a\n", 8) +
             png_chunk("IHDR", be32(100'000) + be32(1) + std::string("\x08\x06\0\0\0", 5), 13)},
        {"a GIF frame of 65,535 x 65,535 pixels on a 16 x 16 screen",
         gif_head + std::string("\xFF\xFF\xFF\xFF\0\x02", 6) + std::string("\x02\x44\x01\0;", 5)},
        {"a bitmap whose pixels lie past its end",
         std::string("BM", 2) + std::string(8, '\0') + std::string("\x00\x10\x00\x00", 4) +
             std::string("\x28\0\0\0\x08\0\0\0\x08\0\0\0\x01\0\x18\0", 16) + std::string(24, '\0')},
    };
#ifndef _WIN32
    // Windows' own decoder decodes a damaged scan as far as it goes instead of refusing it, within the
    // picture's bounds; the Linux decoders are held to refusing one.
    cases.push_back(
        {"a JPEG scan whose code is in no table", jpeg_8x8(dc_one_code, std::string("\xFF\x00", 2))});
    cases.push_back({"a JPEG whose scan holds no data", jpeg_8x8(dc_one_code, "")});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decode_image(c.bytes).has_value());
        EXPECT_FALSE(decode_icon(c.bytes).has_value());
    }
}

TEST(IconImage, PngRoundTrip) {
    const auto disc = decode_image(image_fixture("disc48.png"));
    ASSERT_TRUE(disc.has_value());
    const auto again = decode_image(png_of(*disc));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *disc);
    EXPECT_FALSE(encode_png(RgbaIcon{"abc", 1, 1}).has_value());
}

TEST(IconNormalise, SizeCases) {
    struct Case {
        std::uint32_t width, height;
        std::optional<ImageSize> result;
    };
    const Case cases[] = {
        {1025, 10, std::nullopt},                                     // larger than 1,024 a side
        {10, 1025, std::nullopt},        {7, 7, std::nullopt},        // under 8
        {8, 200, ImageSize{3, 96}},      {48, 48, ImageSize{48, 48}}, // fits as it is
        {96, 96, ImageSize{96, 96}},     {256, 128, ImageSize{96, 48}},
        {100, 300, ImageSize{32, 96}},   {800, 40, ImageSize{96, 4}}, // the size-8 floor is on the source
        {1000, 8, std::nullopt},                                      // its height would come out 0
        {1024, 1024, ImageSize{96, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const auto icon = decode_icon(png_of(solid(c.width, c.height, {10, 200, 30, 255})));
        ASSERT_EQ(icon.has_value(), c.result.has_value());
        if (!icon) continue;
        EXPECT_EQ((ImageSize{icon->width, icon->height}), *c.result);
        EXPECT_EQ(icon->pixels.size(), std::size_t{icon->width} * icon->height * 4);
        // A picture of one colour stays that colour through the resampling.
        EXPECT_EQ(pixel(*icon, 0, 0), (Rgba{10, 200, 30, 255}));
        EXPECT_EQ(pixel(*icon, icon->width - 1, icon->height - 1), (Rgba{10, 200, 30, 255}));
    }
}

TEST(IconNormalise, ByteLimits) {
    EXPECT_FALSE(decode_icon("").has_value());
    // A valid picture followed by padding past 524,288 bytes is refused for its length alone.
    std::string padded = png_of(solid(16, 16, {1, 2, 3, 255}));
    EXPECT_TRUE(decode_icon(padded).has_value());
    padded.resize(kMaxIconBytes + 1, '\0');
    EXPECT_FALSE(decode_icon(padded).has_value());
}

TEST(IconNormalise, ClearPixelsLendNoColourWhenReduced) {
    // Left half opaque white, right half fully transparent black: without weighting by alpha, the
    // reduced picture's middle would turn grey.
    RgbaIcon icon = solid(200, 200, {255, 255, 255, 255});
    for (std::uint32_t y = 0; y < 200; ++y) {
        for (std::uint32_t x = 100; x < 200; ++x)
            icon.pixels.replace((std::size_t{y} * 200 + x) * 4, 4, 4, '\0');
    }
    const RgbaIcon reduced = resample(icon, {96, 96});
    const Rgba middle = pixel(reduced, 48, 48);
    EXPECT_GT(middle.a, 0);
    EXPECT_LT(middle.a, 255);
    EXPECT_EQ(middle.r, 255);
    EXPECT_EQ(middle.g, 255);
    EXPECT_EQ(pixel(reduced, 10, 10), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixel(reduced, 90, 10).a, 0);
}

TEST(IconNormalise, ReductionAveragesOverTheRatio) {
    // Stripes of one pixel, black and white, halved: a support of one source pixel would keep
    // stripes; one stretched by the ratio gives an even grey.
    RgbaIcon icon = solid(192, 192, {0, 0, 0, 255});
    for (std::uint32_t y = 0; y < 192; ++y) {
        for (std::uint32_t x = 0; x < 192; x += 2)
            icon.pixels.replace((std::size_t{y} * 192 + x) * 4, 3, 3, '\xFF');
    }
    const RgbaIcon reduced = resample(icon, {96, 96});
    for (std::uint32_t x = 1; x < 95; ++x)
        EXPECT_NEAR(pixel(reduced, x, 50).r, 128, 2) << x;
}

TEST(IconExtract, BgraToRgba) {
    const std::string two_pixels("\x01\x02\x03\x00\x04\x05\x06\x00", 8);
    struct Case {
        const char* name;
        std::string colour;
        std::optional<std::string> mask;
        std::uint32_t width, height;
        std::optional<std::string> rgba;
    };
    const Case cases[] = {
        {"own alpha kept", std::string("\x01\x02\x03\x80\x04\x05\x06\x00", 8), std::string(8, '\xFF'), 2, 1,
         std::string("\x03\x02\x01\x80\x06\x05\x04\x00", 8)},
        {"mask's black is opaque", two_pixels, std::string("\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 8), 2, 1,
         std::string("\x03\x02\x01\xFF\x06\x05\x04\x00", 8)},
        {"no mask: opaque", two_pixels, std::nullopt, 2, 1,
         std::string("\x03\x02\x01\xFF\x06\x05\x04\xFF", 8)},
        {"mask of another length ignored", two_pixels, std::string(4, '\xFF'), 2, 1,
         std::string("\x03\x02\x01\xFF\x06\x05\x04\xFF", 8)},
        {"byte count not width x height x 4", two_pixels, std::nullopt, 1, 1, std::nullopt},
        {"zero width", "", std::nullopt, 0, 1, std::nullopt},
        {"wider than 512", std::string(513 * 4, '\0'), std::nullopt, 513, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto icon = bgra_to_rgba(
            c.colour, c.mask ? std::optional<std::string_view>(*c.mask) : std::nullopt, c.width, c.height);
        ASSERT_EQ(icon.has_value(), c.rgba.has_value());
        if (icon) {
            EXPECT_EQ(icon->pixels, *c.rgba);
        }
    }
}

TEST(IconExtract, SizeAndIndexLimits) {
    EXPECT_EQ(shell_icon_size(8), 16u);
    EXPECT_EQ(shell_icon_size(32), 32u);
    EXPECT_EQ(shell_icon_size(1000), 256u);
    EXPECT_FALSE(extract_icon_rgba("C:\\Windows\\notepad.exe", 2147483648LL, 32).has_value());
    EXPECT_FALSE(extract_icon_rgba("C:\\Windows\\notepad.exe", -2147483649LL, 32).has_value());
    EXPECT_FALSE(extract_icon_rgba(std::string("C:\\Windows\\note\0pad.exe", 24), 0, 32).has_value());
    EXPECT_FALSE(extract_icon_rgba("C:\\no such folder\\missing.exe", 0, 32).has_value());
}

#ifdef _WIN32
TEST(IconImage, WicTakesOnlyTheFormatItIsAskedFor) {
    // Each format has its own WIC decoder: a PNG is no JPEG, even though WIC could read it.
    const std::string png = image_fixture("disc48.png");
    EXPECT_EQ(picture_size(ImageFormat::Png, png), (ImageSize{48, 48}));
    EXPECT_FALSE(picture_size(ImageFormat::Jpeg, png).has_value());
    EXPECT_FALSE(decode_picture(ImageFormat::Jpeg, png).has_value());
    EXPECT_FALSE(decode_picture(ImageFormat::Png, "not a picture").has_value());
}

TEST(IconExtract, AWineProgramsIconHasWidthTimesHeightTimesFourBytes) {
    const auto icon = extract_icon_rgba("C:\\windows\\system32\\notepad.exe", 0, 32);
    ASSERT_TRUE(icon.has_value());
    EXPECT_GE(icon->width, 1u);
    EXPECT_GE(icon->height, 1u);
    EXPECT_EQ(icon->pixels.size(), std::size_t{icon->width} * icon->height * 4);
}
#endif

} // namespace
} // namespace kes::appicons
