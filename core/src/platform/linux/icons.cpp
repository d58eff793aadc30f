#include "appicons/extract.h"

#include "appicons/image.h"
#include "platform/files.h"

namespace kes::appicons {

namespace {

// Far above any real icon file; a larger file is not read.
constexpr std::uint64_t kMaxIconFileBytes = 4 * 1024 * 1024;

} // namespace

std::optional<RgbaIcon> extract_icon(std::string_view path, std::int32_t index, std::uint32_t size) {
    // An icon file holds one icon; its entries are the sizes of that icon.
    if (index != 0) return std::nullopt;
    const auto length = platform::file_size(path);
    if (!length || *length > kMaxIconFileBytes) return std::nullopt;
    const auto bytes = platform::read_file(path);
    if (!bytes || sniff_format(*bytes) != ImageFormat::Ico) return std::nullopt;
    return decode_ico(*bytes, size);
}

} // namespace kes::appicons
