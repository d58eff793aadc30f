#include "appicons/resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kes::appicons {

namespace {

struct Tap {
    std::uint32_t first = 0;
    std::vector<float> weights;
};

// For every output position along one axis, the source pixels it reads and their weights: a
// triangle of support 1 stretched by the reduction ratio, centred on the output pixel's centre.
std::vector<Tap> taps(std::uint32_t from, std::uint32_t to) {
    const float ratio = static_cast<float>(from) / static_cast<float>(to);
    const float scale = std::max(ratio, 1.0F);
    std::vector<Tap> result(to);
    for (std::uint32_t out = 0; out < to; ++out) {
        const float centre = (static_cast<float>(out) + 0.5F) * ratio;
        const auto first = static_cast<std::int64_t>(std::floor(centre - scale));
        const auto last = static_cast<std::int64_t>(std::ceil(centre + scale));
        Tap& tap = result[out];
        tap.first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(first, 0, from - 1));
        const auto end = static_cast<std::uint32_t>(std::clamp<std::int64_t>(last, 1, from));
        float total = 0;
        for (std::uint32_t i = tap.first; i < end; ++i) {
            const float distance = (static_cast<float>(i) + 0.5F - centre) / scale;
            const float weight = std::max(0.0F, 1.0F - std::abs(distance));
            tap.weights.push_back(weight);
            total += weight;
        }
        if (total > 0)
            for (float& weight : tap.weights)
                weight /= total;
    }
    return result;
}

std::uint8_t to_byte(float value) {
    return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0F, 255.0F));
}

} // namespace

std::optional<ImageSize> fit_size(ImageSize size) {
    if (size.width == 0 || size.height == 0) return std::nullopt;
    if (size.width <= kIconEdge && size.height <= kIconEdge) return size;
    const std::uint64_t q = std::uint64_t{size.width} * kIconEdge / size.height;
    const ImageSize fitted =
        q > kIconEdge
            ? ImageSize{kIconEdge,
                        static_cast<std::uint32_t>(std::uint64_t{size.height} * kIconEdge / size.width)}
            : ImageSize{static_cast<std::uint32_t>(q), kIconEdge};
    if (fitted.width == 0 || fitted.height == 0) return std::nullopt;
    return fitted;
}

RgbaIcon resample(const RgbaIcon& icon, ImageSize size) {
    const std::uint32_t width = icon.width;
    const std::uint32_t height = icon.height;
    std::vector<float> premultiplied(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < premultiplied.size(); i += 4) {
        const auto alpha = static_cast<std::uint32_t>(static_cast<unsigned char>(icon.pixels[i + 3]));
        for (std::size_t c = 0; c < 3; ++c) {
            const auto colour = static_cast<std::uint32_t>(static_cast<unsigned char>(icon.pixels[i + c]));
            premultiplied[i + c] = static_cast<float>((colour * alpha + 127) / 255);
        }
        premultiplied[i + 3] = static_cast<float>(alpha);
    }

    const std::vector<Tap> across = taps(width, size.width);
    std::vector<float> rows(std::size_t{size.width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < size.width; ++x) {
            const Tap& tap = across[x];
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const std::size_t from = (std::size_t{y} * width + tap.first + k) * 4;
                const std::size_t to = (std::size_t{y} * size.width + x) * 4;
                for (std::size_t c = 0; c < 4; ++c)
                    rows[to + c] += premultiplied[from + c] * tap.weights[k];
            }
        }
    }

    const std::vector<Tap> down = taps(height, size.height);
    RgbaIcon result;
    result.width = size.width;
    result.height = size.height;
    result.pixels.resize(std::size_t{size.width} * size.height * 4);
    for (std::uint32_t y = 0; y < size.height; ++y) {
        const Tap& tap = down[y];
        for (std::uint32_t x = 0; x < size.width; ++x) {
            std::array<float, 4> sum{};
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const std::size_t from = ((tap.first + k) * size.width + x) * 4;
                for (std::size_t c = 0; c < 4; ++c)
                    sum[c] += rows[from + c] * tap.weights[k];
            }
            const std::uint32_t alpha = to_byte(sum[3]);
            const std::size_t to = (std::size_t{y} * size.width + x) * 4;
            for (std::size_t c = 0; c < 3; ++c) {
                const std::uint32_t colour = to_byte(sum[c]);
                const std::uint32_t plain =
                    alpha == 0 ? 0 : std::min<std::uint32_t>(255, (colour * 255 + alpha / 2) / alpha);
                result.pixels[to + c] = static_cast<char>(plain);
            }
            result.pixels[to + 3] = static_cast<char>(alpha);
        }
    }
    return result;
}

} // namespace kes::appicons
