/*
 * Folds text in two steps, lower case first and then the few letters that lower case alone leaves
 * apart, and searches by plain byte comparison of the folded UTF-8.
 */
#include "bridge/common/search_fold.h"

#include "base/unicode.h"
#include "base/utf.h"

namespace kes::ui::bridge::common {

namespace {

void append_folded(std::string& out, char32_t lowered) {
    switch (lowered) {
    // A capital U+1E9E gets here too, as it lowers to U+00DF first.
    case U'\u00DF':
        out += "ss";
        return;
    case U'\u017F':
        out += 's';
        return;
    case U'\u03C2':
        base::utf::append_utf8(out, U'\u03C3');
        return;
    default:
        base::utf::append_utf8(out, lowered);
    }
}

} // namespace

std::string fold_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        // ASCII lowers to itself but for A to Z, and folds no further: most names are ASCII alone.
        if (const auto byte = static_cast<unsigned char>(text[pos]); byte < 0x80) {
            out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
            ++pos;
            continue;
        }
        // One character can lower to several code points, so the result is decoded again and each
        // is folded.
        std::string lower;
        base::unicode::append_lower(lower, base::utf::decode_utf8(text, pos, true));
        for (std::size_t at = 0; at < lower.size();)
            append_folded(out, base::utf::decode_utf8(lower, at, true));
    }
    return out;
}

std::string needle_of(std::string_view query) {
    return fold_text(base::unicode::trim(query));
}

// Only the text is folded here: the needle must come from needle_of, or a capital in it never
// matches.
bool holds(std::string_view text, std::string_view needle) {
    return needle.empty() || fold_text(text).find(needle) != std::string::npos;
}

} // namespace kes::ui::bridge::common
