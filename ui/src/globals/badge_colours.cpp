/*
 * Derives both badge colours from the hue alone: chroma and brightness are fixed, the hue picks
 * which channels carry the chroma, and the offset lifts all three to the brightness.
 */
#include "badge_colours.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kes::ui::globals {
namespace {

// One channel byte; an exact half rounds down. Single precision throughout, so both builds agree.
int channel_byte(float channel, float offset) {
    float v = (channel + offset) * 255.0F;
    // The cast truncates, so only a fraction past one half is pushed over: 53.55 becomes 54, 99.45
    // stays 99.
    if (std::fmod(v, 1.0F) > 0.5F) v += 0.5F;
    return static_cast<int>(std::clamp(v, 0.0F, 255.0F));
}

QColor hsv_colour(int hue, float chroma, float offset) {
    float h = std::fmod(static_cast<float>(hue), 360.0F);
    // fmod keeps the sign: -30 becomes 330, in sector 5.
    if (h < 0) h += 360.0F;
    const float sector_position = h / 60.0F;
    const float x = chroma * (1.0F - std::fabs(std::fmod(sector_position, 2.0F) - 1.0F));
    std::array<float, 3> rgb{};
    switch (static_cast<int>(sector_position)) {
    case 0:
        rgb = {chroma, x, 0};
        break;
    case 1:
        rgb = {x, chroma, 0};
        break;
    case 2:
        rgb = {0, chroma, x};
        break;
    case 3:
        rgb = {0, x, chroma};
        break;
    case 4:
        rgb = {x, 0, chroma};
        break;
    case 5:
        rgb = {chroma, 0, x};
        break;
    default:
        break;
    }
    return QColor(channel_byte(rgb[0], offset), channel_byte(rgb[1], offset), channel_byte(rgb[2], offset));
}

} // namespace

// Hue 0 gives red 0.39 and green and blue 0.21, the bytes 99, 54, 54.
QColor badge_tile_colour(int hue) {
    constexpr float kChroma = 0.4615F * 0.39F;
    return hsv_colour(hue, kChroma, 0.39F - kChroma);
}

QColor badge_letter_colour(int hue) {
    constexpr float kChroma = 0.1538F * 0.975F;
    return hsv_colour(hue, kChroma, 0.975F - kChroma);
}

} // namespace kes::ui::globals
