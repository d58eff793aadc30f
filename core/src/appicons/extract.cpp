/*
 * Checks and limits the arguments of icon extraction and bitmap conversion before passing them to
 * extract_icon and rgba_from_bgra, which do the work.
 */
#include "appicons/extract.h"

#include <algorithm>
#include <limits>

#include "appicons/image.h"

namespace kes::appicons {

std::uint32_t shell_icon_size(std::uint32_t size) {
    return std::clamp<std::uint32_t>(size, 16, 256);
}

std::optional<RgbaIcon> extract_icon_rgba(std::string_view path, std::int64_t index, std::uint32_t size) {
    // Tested while still 64 bits wide: narrowed first, 4,294,967,296 would become 0 and pick the
    // first icon.
    if (index < std::numeric_limits<std::int32_t>::min() || index > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    return extract_icon(path, static_cast<std::int32_t>(index), shell_icon_size(size));
}

std::optional<RgbaIcon> bgra_to_rgba(std::string_view colour, std::optional<std::string_view> mask,
                                     std::uint32_t width, std::uint32_t height) {
    if (width < 1 || width > kMaxExtractSide || height < 1 || height > kMaxExtractSide) return std::nullopt;
    // The side limits above keep this product at 1,048,576 bytes or less, so it can't overflow.
    if (colour.size() != std::size_t{width} * height * 4) return std::nullopt;
    return rgba_from_bgra(colour, mask, width, height);
}

} // namespace kes::appicons
