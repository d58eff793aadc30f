#include "unicode.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

#include "utf.h"

namespace kes::base::unicode {

namespace {

struct LowerEntry {
    char32_t cp;
    char32_t lower[3]; // unused places are 0
};

struct CodeRange {
    char32_t first;
    char32_t last;
};

struct DecompositionEntry {
    char32_t cp;
    std::uint16_t at; // into kDecompositionData
    std::uint8_t length;
};

struct ClassRange {
    char32_t first;
    char32_t last;
    std::uint8_t ccc;
};

#include "unicode_tables.inc"

// Hangul syllables decompose by arithmetic rather than by table.
constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kLeadingFirst = 0x1100;
constexpr char32_t kVowelFirst = 0x1161;
constexpr char32_t kTrailingFirst = 0x11A7;
constexpr char32_t kVowelCount = 21;
constexpr char32_t kTrailingCount = 28;
constexpr char32_t kHangulCount = 19 * kVowelCount * kTrailingCount;

void append_hangul(std::u32string& out, char32_t c) {
    const char32_t index = c - kHangulFirst;
    out.push_back(kLeadingFirst + index / (kVowelCount * kTrailingCount));
    out.push_back(kVowelFirst + index % (kVowelCount * kTrailingCount) / kTrailingCount);
    if (index % kTrailingCount != 0) out.push_back(kTrailingFirst + index % kTrailingCount);
}

void append_decomposition(std::u32string& out, char32_t c) {
    if (c >= kHangulFirst && c < kHangulFirst + kHangulCount) {
        append_hangul(out, c);
        return;
    }
    const auto it = std::lower_bound(std::begin(kDecompositionTable), std::end(kDecompositionTable), c,
                                     [](const DecompositionEntry& e, char32_t v) { return e.cp < v; });
    if (it == std::end(kDecompositionTable) || it->cp != c) {
        out.push_back(c);
        return;
    }
    out.append(kDecompositionData + it->at, it->length);
}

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
        const char32_t c = base::utf::decode_utf8(text, pos, true);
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
        base::utf::append_utf8(out, c);
        return;
    }
    for (char32_t l : e->lower) {
        if (l != 0) base::utf::append_utf8(out, l);
    }
}

std::string to_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Text of ASCII alone, as most paths and names are, lowers byte by byte: no sigma is in it.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (const char c : text)
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        return out;
    }
    bool cased_before = false; // the last character that is not case-ignorable was cased
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = base::utf::decode_utf8(text, pos, true);
        if (c == base::utf::kReplacement && pos - start == 1) {
            out.push_back(text[start]); // not UTF-8: keep the byte as it was
            continue;
        }
        // Final_Sigma: a capital sigma that ends a word lowers to the final form.
        if (c == kCapitalSigma && cased_before && !cased_letter_follows(text, pos)) {
            base::utf::append_utf8(out, kFinalSigma);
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

void append_case_fold(std::u32string& out, char32_t c) {
    const auto it = std::lower_bound(std::begin(kFoldTable), std::end(kFoldTable), c,
                                     [](const LowerEntry& e, char32_t v) { return e.cp < v; });
    if (it == std::end(kFoldTable) || it->cp != c) {
        out.push_back(c);
        return;
    }
    for (char32_t f : it->lower) {
        if (f != 0) out.push_back(f);
    }
}

std::uint8_t combining_class(char32_t c) {
    const auto it = std::upper_bound(std::begin(kCombiningClassRanges), std::end(kCombiningClassRanges), c,
                                     [](char32_t v, const ClassRange& r) { return v < r.first; });
    if (it == std::begin(kCombiningClassRanges) || c > std::prev(it)->last) return 0;
    return std::prev(it)->ccc;
}

std::u32string nfd(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text)
        append_decomposition(out, c);
    // Canonical ordering: each run of marks sorted by class, stable, starters left in place.
    for (std::size_t start = 0; start < out.size();) {
        if (combining_class(out[start]) == 0) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < out.size() && combining_class(out[end]) != 0)
            ++end;
        std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(start),
                         out.begin() + static_cast<std::ptrdiff_t>(end),
                         [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
        start = end;
    }
    return out;
}

bool is_white_space(char32_t c) {
    return in_ranges(kWhiteSpaceRanges, c);
}

std::string_view trim(std::string_view text) {
    std::size_t first = text.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        // An ASCII byte is its own code point: most texts need no decoding.
        const auto byte = static_cast<unsigned char>(text[pos]);
        const char32_t c = byte < 0x80 ? (++pos, char32_t{byte}) : base::utf::decode_utf8(text, pos, true);
        if (is_white_space(c)) continue;
        first = std::min(first, start);
        end = pos;
    }
    return first < end ? text.substr(first, end - first) : std::string_view();
}

bool is_east_asian_wide(char32_t c) {
    return in_ranges(kEastAsianWideRanges, c);
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool starts_with_ascii_lower(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

namespace {

constexpr char32_t kFirstStrongIsolate = 0x2068;
constexpr char32_t kPopDirectionalIsolate = 0x2069;
constexpr char32_t kLeftToRightMark = 0x200E;

bool is_right_to_left_letter(char32_t c) {
    return in_ranges(kRightToLeftLetterRanges, c);
}

// Deeper isolates of a name's own go with their closers: past the algorithm's depth limit an isolate
// stops isolating, and no real name nests this far.
constexpr std::size_t kMaxNestedIsolates = 8;

bool is_embedding_or_override(char32_t c) {
    return c >= 0x202A && c <= 0x202E;
}

bool opens_isolate(char32_t c) {
    return c >= 0x2066 && c <= 0x2068;
}

bool is_bidi_control(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || is_explicit_bidi_formatting(c);
}

struct Unit {
    std::size_t start, size;
    char32_t c;
    bool kept = true;
};

std::vector<Unit> units_of(std::string_view name) {
    std::vector<Unit> units;
    for (std::size_t pos = 0; pos < name.size();) {
        const std::size_t start = pos;
        const char32_t c = base::utf::decode_utf8(name, pos, true);
        units.push_back({start, pos - start, c});
    }
    return units;
}

// Drops the embeddings and overrides, a closer with nothing to close, an isolate never closed and the
// isolates nested too deep with their closers; the isolates that stay are balanced.
void drop_unsound_controls(std::span<Unit> units) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < units.size(); ++i) {
        Unit& unit = units[i];
        if (is_embedding_or_override(unit.c)) {
            unit.kept = false;
        } else if (opens_isolate(unit.c)) {
            open.push_back(i);
        } else if (unit.c == kPopDirectionalIsolate) {
            if (open.empty()) {
                unit.kept = false;
                continue;
            }
            const bool too_deep = open.size() > kMaxNestedIsolates;
            units[open.back()].kept = !too_deep;
            unit.kept = !too_deep;
            open.pop_back();
        }
    }
    for (std::size_t i : open)
        units[i].kept = false;
}

// Whether the units are one FSI and the PDI that closes it, with the rest between them: a name this
// function has shown already, or one that came isolated.
bool isolated_whole(const std::vector<Unit>& units) {
    if (units.size() < 2 || units.front().c != kFirstStrongIsolate) return false;
    std::size_t depth = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (opens_isolate(units[i].c)) ++depth;
        if (units[i].c == kPopDirectionalIsolate && depth > 0 && --depth == 0) return i + 1 == units.size();
    }
    return false;
}

// What a renderer draws as nothing (Default_Ignorable_Code_Point) and the interlinear annotation marks.
constexpr CodeRange kInvisibleRanges[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};
// Emoji and the symbols that take an emoji form, the parts of emoji sequences.
constexpr CodeRange kPictographicRanges[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C},   {0x2049, 0x2049}, {0x2122, 0x2122},
    {0x2139, 0x2139}, {0x2194, 0x21AA}, {0x231A, 0x23FF},   {0x24C2, 0x24C2}, {0x25AA, 0x25FE},
    {0x2600, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B55},   {0x3030, 0x3030}, {0x303D, 0x303D},
    {0x3297, 0x3297}, {0x3299, 0x3299}, {0x1F000, 0x1FAFF},
};
// Scripts whose words need the joiners: cursive joining and conjuncts.
constexpr CodeRange kJoiningScriptRanges[] = {
    {0x0600, 0x08FF}, {0x0900, 0x0DFF}, {0x0F00, 0x0FFF}, {0x1000, 0x109F},
    {0x1780, 0x18AF}, {0xA840, 0xA87F}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFE},
};
// Where a variation selector chooses among forms: emoji, ideographs, Mongolian and mathematical symbols.
constexpr CodeRange kVariantBaseRanges[] = {
    {0x1800, 0x18AF}, {0x2200, 0x22FF}, {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x3FFFF},
};

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kMongolianVowelSeparator = 0x180E;
constexpr char32_t kBlackFlag = 0x1F3F4;

bool is_variation_selector(char32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x180B && c <= 0x180D) ||
           c == 0x180F;
}

bool is_tag(char32_t c) {
    return c >= 0xE0020 && c <= 0xE007F;
}

// A digit, "#" or "*" before the keycap's enclosing mark.
bool is_keycap(char32_t base, char32_t after) {
    return ((base >= '0' && base <= '9') || base == '#' || base == '*') && after == 0x20E3;
}

bool is_hangul_jamo(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}

// Whether an invisible character does its work where it stands: a joiner inside a word of a script
// that needs it or inside an emoji sequence, a variation selector after a character with variants, the
// tags of a flag, a Hangul filler in a syllable, a grapheme joiner before a mark.
bool works_here(std::span<const Unit> units, std::size_t i) {
    const char32_t c = units[i].c;
    const char32_t before = i > 0 ? units[i - 1].c : 0;
    const char32_t after = i + 1 < units.size() ? units[i + 1].c : 0;
    if (c == kZeroWidthNonJoiner || c == kZeroWidthJoiner || c == kMongolianVowelSeparator) {
        if (in_ranges(kJoiningScriptRanges, before) && in_ranges(kJoiningScriptRanges, after)) return true;
        std::size_t base = i;
        while (base > 0 && is_variation_selector(units[base - 1].c))
            --base;
        return c == kZeroWidthJoiner && base > 0 && in_ranges(kPictographicRanges, units[base - 1].c) &&
               in_ranges(kPictographicRanges, after);
    }
    if (is_variation_selector(c))
        return in_ranges(kPictographicRanges, before) || in_ranges(kVariantBaseRanges, before) ||
               is_keycap(before, after);
    if (is_tag(c)) {
        std::size_t first = i;
        while (first > 0 && is_tag(units[first - 1].c))
            --first;
        return first > 0 && units[first - 1].c == kBlackFlag;
    }
    if (c == 0x115F || c == 0x1160) return is_hangul_jamo(before) || is_hangul_jamo(after);
    if (c == 0x034F) return combining_class(after) != 0;
    return false;
}

constexpr char32_t kMarkOpen = 0x2039;

// Shown as marks wherever they stand: a NUL, an unpaired surrogate, which no text can draw, and the
// sign every mark opens with, so that no name's own text reads as a mark.
bool is_marked(char32_t c) {
    return c == 0 || c == kMarkOpen || base::utf::is_surrogate(c);
}

void append_mark(std::string& out, char32_t c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\u2039U+";
    int digits = 4;
    while (digits < 6 && (c >> (4 * digits)) != 0)
        ++digits;
    for (int d = digits - 1; d >= 0; --d)
        out.push_back(kHex[(c >> (4 * d)) & 0xF]);
    out += "\u203A";
}

} // namespace

bool is_right_to_left(char32_t c) {
    return in_ranges(kRightToLeftRanges, c);
}

bool is_explicit_bidi_formatting(char32_t c) {
    return is_embedding_or_override(c) || opens_isolate(c) || c == kPopDirectionalIsolate;
}

std::string isolate_bidi(std::string_view name) {
    if (std::all_of(name.begin(), name.end(),
                    [](char b) { return b != 0 && static_cast<unsigned char>(b) < 0x80; }))
        return std::string(name);
    std::vector<Unit> all = units_of(name);
    const std::span<Unit> inside =
        isolated_whole(all) ? std::span<Unit>(all).subspan(1, all.size() - 2) : std::span<Unit>(all);
    // Marks, punctuation and digits of right-to-left scripts make no word that reads right to left.
    const bool right_to_left = std::any_of(inside.begin(), inside.end(),
                                           [](const Unit& unit) { return is_right_to_left_letter(unit.c); });
    if (right_to_left) {
        drop_unsound_controls(inside);
    } else {
        // Without a right-to-left letter the controls can only reorder digits and punctuation.
        for (Unit& unit : inside)
            unit.kept = unit.kept && !is_bidi_control(unit.c);
    }
    std::string out;
    out.reserve(name.size() + 6);
    if (right_to_left) base::utf::append_utf8(out, kFirstStrongIsolate);
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const Unit& unit = inside[i];
        if (!unit.kept) continue;
        if (is_marked(unit.c) ||
            (in_ranges(kInvisibleRanges, unit.c) && !is_bidi_control(unit.c) && !works_here(inside, i))) {
            append_mark(out, unit.c);
        } else {
            out.append(name.substr(unit.start, unit.size));
        }
        // A lone right-to-left sign would still carry the digits and spaces after it along with it;
        // a left-to-right mark after it (and its combining marks) keeps them where they stand.
        if (!right_to_left && is_right_to_left(unit.c) && !in_ranges(kInvisibleRanges, unit.c) &&
            (i + 1 == inside.size() || combining_class(inside[i + 1].c) == 0))
            base::utf::append_utf8(out, kLeftToRightMark);
    }
    if (right_to_left) base::utf::append_utf8(out, kPopDirectionalIsolate);
    return out;
}

std::string single_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = base::utf::decode_utf8(text, pos, true);
        // The same marks as invisible characters: every font draws them, unlike the Control Pictures.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
            append_mark(out, c);
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

} // namespace kes::base::unicode
