#pragma once
// Bringing an icon picture down to the cache's size.

#include <cstdint>
#include <optional>

#include "appicons/image.h"

namespace kes::appicons {

inline constexpr std::uint32_t kIconEdge = 96;

// The size that fits the picture into kIconEdge x kIconEdge keeping its proportions (integer
// arithmetic); the picture's own size when both sides fit; none when a side would come out 0.
std::optional<ImageSize> fit_size(ImageSize size);
// The picture resampled to the size with a triangle filter whose support grows with the reduction,
// colours weighted by alpha.
RgbaIcon resample(const RgbaIcon& icon, ImageSize size);

} // namespace kes::appicons
