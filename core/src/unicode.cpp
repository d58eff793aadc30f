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

constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kFinalSigma = 0x3C2;

bool is_cased(char32_t c) {
    return in_ranges(kCasedRanges, c);
}

bool is_case_ignorable(char32_t c) {
    return in_ranges(kCaseIgnorableRanges, c);
}

// Whether a cased letter comes next, past any case-ignorable characters.
bool cased_letter_follows(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const char32_t c = utf::decode_utf8(text, pos, true);
        if (!is_case_ignorable(c)) return is_cased(c);
    }
    return false;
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
    bool cased_before = false; // the last character that is not case-ignorable was cased
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = utf::decode_utf8(text, pos, true);
        if (c == utf::kReplacement && pos - start == 1) {
            out.push_back(text[start]); // not UTF-8: keep the byte as it was
            continue;
        }
        // Final_Sigma: a capital sigma that ends a word lowers to the final form.
        if (c == kCapitalSigma && cased_before && !cased_letter_follows(text, pos)) {
            utf::append_utf8(out, kFinalSigma);
        } else {
            append_lower(out, c);
        }
        if (!is_case_ignorable(c)) cased_before = is_cased(c);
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

} // namespace kes::unicode
