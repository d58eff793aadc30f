// The generated Unicode look-ups against answers read from the data files by a separate script,
// over every code point.

#include <gtest/gtest.h>

#include <string>

#include "base/unicode.h"
#include "base/utf.h"
#include "winget/table.h"

namespace kes {
namespace {

// The fold test walks this table with a cursor that only moves forward, so rows must ascend by cp.
// A code point without a row is expected to fold to itself.
struct FoldCase {
    char32_t cp;
    const char32_t* folded;
};

// A run lasts until the next run's first, and the last one to U+10FFFF. The first run counts from
// code point 0, whatever its own first says.
struct WidthRun {
    char32_t first;
    int width;
};

struct NfdCase {
    const char32_t* source;
    const char32_t* nfd;
};

#include "unicode_check.inc"

std::string utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text)
        base::utf::append_utf8(out, c);
    return out;
}

bool is_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

TEST(UnicodeData, FoldTextAgreesWithTheDataOnEveryCodePoint) {
    std::size_t next = 0;
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF && mismatches < 20; ++c) {
        if (is_surrogate(c)) continue;
        std::u32string expected(1, c);
        if (next < std::size(kFoldCases) && kFoldCases[next].cp == c) expected = kFoldCases[next++].folded;
        const std::string got = winget::fold_text(utf8(std::u32string(1, c)));
        if (got != utf8(expected)) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c);
            ++mismatches;
        }
    }
    // A row that is out of order or doubled stalls the cursor, which then ends short of the
    // table's size.
    EXPECT_EQ(next, std::size(kFoldCases));
}

TEST(UnicodeData, CharWidthAgreesWithTheDataOnEveryCodePoint) {
    std::size_t run = 0;
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF && mismatches < 20; ++c) {
        // Looks one run ahead and moves at most one run per code point, so each first must be
        // greater than the one before.
        if (run + 1 < std::size(kWidthRuns) && kWidthRuns[run + 1].first == c) ++run;
        if (winget::char_width(c) != kWidthRuns[run].width) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c);
            ++mismatches;
        }
    }
}

TEST(UnicodeData, NfdAgreesWithTheNormalizationTests) {
    int mismatches = 0;
    for (const NfdCase& test : kNfdCases) {
        // Both sides are read up to their first zero, so a case can't contain U+0000.
        if (base::unicode::nfd(test.source) == std::u32string_view(test.nfd)) continue;
        ADD_FAILURE() << utf8(test.source);
        if (++mismatches == 20) break;
    }
}

} // namespace
} // namespace kes
