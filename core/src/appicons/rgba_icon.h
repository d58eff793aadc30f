#pragma once
// One extracted or decoded icon picture.

#include <cstdint>
#include <string>

namespace kes::appicons {

struct RgbaIcon {
    std::string pixels; // red, green, blue, alpha per pixel; rows top to bottom, no gap
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const RgbaIcon&, const RgbaIcon&) = default;
};

} // namespace kes::appicons
