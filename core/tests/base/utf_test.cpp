#include "base/utf.h"

#include <string_view>

#include <gtest/gtest.h>

#include "base/unicode.h"

namespace kes {
namespace {

TEST(Utf, RoundTripsUnpairedSurrogatesThroughWtf8) {
    const std::u16string units = {u'a', 0xD800, u'b', 0xDC80, 0xD83D, 0xDE00};
    const std::string wtf8 = utf::from_utf16(units);
    EXPECT_EQ(wtf8, "a\xED\xA0\x80"
                    "b\xED\xB2\x80\xF0\x9F\x98\x80");
    EXPECT_EQ(utf::to_utf16(wtf8), units);
    EXPECT_EQ(utf::from_utf16_lossy(units), "a\xEF\xBF\xBD"
                                            "b\xEF\xBF\xBD\xF0\x9F\x98\x80");
    EXPECT_EQ(utf::to_lossy(wtf8), utf::from_utf16_lossy(units));
}

TEST(Utf, ValidatesStrictUtf8) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"plain", true},     {"\xC3\xA9", true},  {"\xEF\xBF\xBD", true},  {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},     {"\xC0\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
        {"\xE2\x82", false}, {"\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf::is_valid_utf8(c.text), c.valid) << c.text;
}

TEST(Utf, InvalidBytesBecomeReplacementInUtf16) {
    EXPECT_EQ(utf::to_utf16("a\xFF"
                            "b"),
              (std::u16string{u'a', 0xFFFD, u'b'}));
}

TEST(Unicode, LowerCasesWithFullMapping) {
    EXPECT_EQ(unicode::to_lower("C:\\USERS\\Ünïcode ΣΑΣ"), "c:\\users\\ünïcode σας");
    EXPECT_EQ(unicode::to_lower("\xC4\xB0"), "i\xCC\x87"); // İ lowers to two code points
    EXPECT_EQ(unicode::to_lower("\xED\xA0\x80X"), "\xED\xA0\x80x");
}

TEST(Unicode, CapitalSigmaAtTheEndOfAWordTakesTheFinalForm) {
    const struct {
        std::string_view text;
        std::string_view lower;
    } cases[] = {
        {"ΟΔΟΣ ΟΔΟΣ", "οδος οδος"}, // each word ends in the final form
        {"Σ", "σ"},                 // no cased letter before it
        {"1Σ", "1σ"},
        {"ΑΣ.", "ας."},
        {"Α.Σ", "α.ς"},   // a case-ignorable character between
        {"ΑΣ'Α", "ασ'α"}, // a cased letter follows past one
        {"ΑΣΑ", "ασα"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unicode::to_lower(c.text), c.lower) << c.text;
}

TEST(Unicode, SimpleLowerKeepsCharactersWithLongerForms) {
    EXPECT_EQ(unicode::simple_lower(U'À'), U'à');
    EXPECT_EQ(unicode::simple_lower(U'×'), U'×');
    EXPECT_EQ(unicode::simple_lower(0x130), 0x130u);
    EXPECT_EQ(unicode::simple_lower(0x10400), 0x10428u); // Deseret
}

TEST(Unicode, ClassifiesAlphanumerics) {
    for (char32_t c : {U'a', U'Z', U'7', U'é', U'ж', U'中', U'٣', U'½'})
        EXPECT_TRUE(unicode::is_alphanumeric(c));
    for (char32_t c : {U'_', U'.', U'-', U' ', U'\\', U'"'})
        EXPECT_FALSE(unicode::is_alphanumeric(c));
}

TEST(Unicode, IsolatesNamesThatHoldBidirectionalControls) {
    // FSI and PDI written out, so that the table reads in order.
    const std::string fsi = "\u2068", pdi = "\u2069", lri = "\u2066", rlo = "\u202E";
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain", "document.exe", "document.exe"},
        {"right to left letters but no control", "\u05D0\u05D1.exe", "\u05D0\u05D1.exe"},
        {"empty", "", ""},
        {"an override", rlo + "exe.tnemucod", fsi + rlo + "exe.tnemucod" + pdi},
        {"marks", "a\u200Fb\u200Ec\u061C", fsi + "a\u200Fb\u200Ec\u061C" + pdi},
        {"each embedding and override", "\u202A\u202B\u202C\u202D", fsi + "\u202A\u202B\u202C\u202D" + pdi},
        {"a stray PDI would close ours early", pdi + rlo + "x", fsi + rlo + "x" + pdi},
        {"an isolate left open would take our PDI", lri + "x", fsi + lri + "x" + pdi + pdi},
        {"balanced isolates stay", "a" + lri + "b" + pdi + "c", fsi + "a" + lri + "b" + pdi + "c" + pdi},
        {"invalid bytes pass through", "\xFF" + rlo, fsi + "\xFF" + rlo + pdi},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unicode::isolate_bidi(c.name), c.shown) << c.what;
}

} // namespace
} // namespace kes
