/*
 * Derives both parts of the tile from the trimmed name alone, so the same name gets the same tile
 * on every run.
 */
#include "bridge/common/letter_tile.h"

#include <cstdint>

#include "base/unicode.h"
#include "base/utf.h"
#include "bridge/common/search_fold.h"

namespace kes::ui::bridge::common {

namespace {

constexpr std::uint64_t kHueFactor = 37;
constexpr std::uint64_t kHues = 360;

} // namespace

// Each code point is weighted by its place, so the order of letters counts: "ab" sums 97 + 2 × 98
// = 293 and gives hue 41, "ba" gives 4.
int name_hue(std::string_view name) {
    const std::string folded = common::fold_text(base::unicode::trim(name));
    std::uint64_t sum = 0;
    std::uint64_t position = 0;
    for (std::size_t pos = 0; pos < folded.size();)
        sum += static_cast<std::uint64_t>(base::utf::decode_utf8(folded, pos, true)) * ++position;
    return static_cast<int>((sum * kHueFactor) % kHues);
}

QString initial_letter(std::string_view name) {
    const std::string_view trimmed = base::unicode::trim(name);
    for (std::size_t pos = 0; pos < trimmed.size();) {
        const char32_t c = base::utf::decode_utf8(trimmed, pos, true);
        if (base::unicode::is_alphanumeric(c)) return QString::fromUcs4(&c, 1).toUpper();
    }
    return QStringLiteral("?");
}

} // namespace kes::ui::bridge::common
