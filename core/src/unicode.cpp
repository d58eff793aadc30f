#include "unicode.h"

#include <algorithm>
#include <iterator>

#include "utf.h"

namespace kes::unicode {

namespace {

struct LowerEntry {
    char32_t cp;
    char32_t lower[3]; // unused places are 0
};

struct CodeRange {
    char32_t first;
    char32_t last;
};

#include "unicode_tables.inc"

const LowerEntry* find_lower(char32_t c) {
    const auto it = std::lower_bound(std::begin(kLowerTable), std::end(kLowerTable), c,
                                     [](const LowerEntry& e, char32_t v) { return e.cp < v; });
    return it != std::end(kLowerTable) && it->cp == c ? it : nullptr;
}

template <std::size_t N> bool in_ranges(const CodeRange (&ranges)[N], char32_t c) {
    const auto it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                     [](char32_t v, const CodeRange& r) { return v < r.first; });
    return it != std::begin(ranges) && c <= std::prev(it)->last;
}

} // namespace

void append_lower(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        return;
    }
    const LowerEntry* e = find_lower(c);
    if (!e) {
        utf::append_utf8(out, c);
        return;
    }
    for (char32_t l : e->lower) {
        if (l != 0) utf::append_utf8(out, l);
    }
}

std::string to_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = utf::decode_utf8(text, pos, true);
        if (c == utf::kReplacement && pos - start == 1) {
            out.push_back(text[start]); // not UTF-8: keep the byte as it was
            continue;
        }
        append_lower(out, c);
    }
    return out;
}

char32_t simple_lower(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    const LowerEntry* e = find_lower(c);
    return e && e->lower[1] == 0 ? e->lower[0] : c;
}

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return in_ranges(kAlphabeticRanges, c) || in_ranges(kNumericRanges, c);
}

bool is_white_space(char32_t c) {
    return in_ranges(kWhiteSpaceRanges, c);
}

std::string_view trim(std::string_view text) {
    std::size_t first = text.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (is_white_space(utf::decode_utf8(text, pos, true))) continue;
        first = std::min(first, start);
        end = pos;
    }
    return first < end ? text.substr(first, end - first) : std::string_view();
}

} // namespace kes::unicode

namespace kes::unicode {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

} // namespace kes::unicode
