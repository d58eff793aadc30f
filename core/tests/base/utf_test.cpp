/*
 * Checks the conversions between UTF-16, WTF-8 and lossy UTF-8, then the text functions built on
 * code points: lower-casing, single-line display, alphanumeric classes and the display of names
 * that may hold right-to-left text. Most tests run a table of inputs and expected outputs.
 * Malformed input is spelled as hex escapes, and string literals are split where the next letter
 * would otherwise be read as another hex digit.
 */
#include "base/utf.h"

#include <string_view>

#include <gtest/gtest.h>

#include "base/unicode.h"

namespace kes::base::utf {
namespace {

TEST(Utf, RoundTripsUnpairedSurrogatesThroughWtf8) {
    const std::u16string units = {u'a', 0xD800, u'b', 0xDC80, 0xD83D, 0xDE00};
    const std::string wtf8 = base::utf::from_utf16(units);
    // 0xD800 and 0xDC80 have no partner and become three bytes each, ED A0 80 and ED B2 80. The
    // pair D83D DE00 becomes the four bytes of U+1F600.
    EXPECT_EQ(wtf8, "a\xED\xA0\x80"
                    "b\xED\xB2\x80\xF0\x9F\x98\x80");
    EXPECT_EQ(base::utf::to_utf16(wtf8), units);
    // Each unpaired surrogate turns into one U+FFFD (EF BF BD), while the real pair survives.
    EXPECT_EQ(base::utf::from_utf16_lossy(units), "a\xEF\xBF\xBD"
                                                  "b\xEF\xBF\xBD\xF0\x9F\x98\x80");
    // Both routes must agree, so to_lossy has to replace the three bytes of a surrogate with one
    // mark, not three.
    EXPECT_EQ(base::utf::to_lossy(wtf8), base::utf::from_utf16_lossy(units));
}

TEST(Utf, ValidatesStrictUtf8) {
    // The invalid rows are a lead byte alone, an overlong form, an encoded surrogate, U+110000
    // (one past the last code point), a sequence cut short and a continuation byte alone.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"plain", true},     {"\xC3\xA9", true},  {"\xEF\xBF\xBD", true},  {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},     {"\xC0\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
        {"\xE2\x82", false}, {"\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base::utf::is_valid_utf8(c.text), c.valid) << c.text;
}

TEST(Utf, InvalidBytesBecomeReplacementInUtf16) {
    // The byte FF never occurs in UTF-8. It costs one 0xFFFD and must not swallow the letter after
    // it.
    EXPECT_EQ(base::utf::to_utf16("a\xFF"
                                  "b"),
              (std::u16string{u'a', 0xFFFD, u'b'}));
}

TEST(Unicode, LowerCasesWithFullMapping) {
    EXPECT_EQ(base::unicode::to_lower("C:\\USERS\\Ünïcode ΣΑΣ"), "c:\\users\\ünïcode σας");
    EXPECT_EQ(base::unicode::to_lower("\xC4\xB0"), "i\xCC\x87"); // İ lowers to two code points
    // An encoded surrogate passes through unchanged and doesn't stop the X after it from being
    // lowered.
    EXPECT_EQ(base::unicode::to_lower("\xED\xA0\x80X"), "\xED\xA0\x80x");
}

TEST(Unicode, CapitalSigmaAtTheEndOfAWordTakesTheFinalForm) {
    // The final form needs a cased letter before the sigma and none after it, with case-ignorable
    // characters skipped on both sides. In "ΑΣ'Α" the apostrophe is skipped and the second Α
    // found, so the sigma stays σ.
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
        EXPECT_EQ(base::unicode::to_lower(c.text), c.lower) << c.text;
}

TEST(Unicode, SimpleLowerKeepsCharactersWithLongerForms) {
    EXPECT_EQ(base::unicode::simple_lower(U'À'), U'à');
    EXPECT_EQ(base::unicode::simple_lower(U'×'), U'×');
    // The full lower case of U+0130 is two code points, which a one-to-one mapping can't return,
    // so the character stays as it is.
    EXPECT_EQ(base::unicode::simple_lower(0x130), 0x130u);
    EXPECT_EQ(base::unicode::simple_lower(0x10400), 0x10428u); // Deseret
}

TEST(Unicode, OneLineShowsControlCharactersAsMarks) {
    const struct {
        // A view with a stated length keeps the NUL in the "nul" row: four bytes, where a plain
        // pointer would end after three.
        std::string_view text;
        std::string_view shown;
    } cases[] = {
        {"a\nb\x1b"
         "c",
         "a‹U+000A›b‹U+001B›c"},
        {"tab\there\r\n", "tab‹U+0009›here‹U+000D›‹U+000A›"},
        {std::string_view("nul\0", 4), "nul‹U+0000›"},
        {"del\x7f", "del‹U+007F›"},
        {"next\u0085line\u2028par\u2029", "next‹U+0085›line‹U+2028›par‹U+2029›"},
        {"plain ação \u05D0", "plain ação \u05D0"},
        {"\xFF\x0a", "\xFF‹U+000A›"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::unicode::single_line(c.text), c.shown) << c.text;
        // Showing the shown text again must change nothing, so ‹ and › themselves are left alone
        // here.
        EXPECT_EQ(base::unicode::single_line(c.shown), c.shown) << c.text << ": shown twice";
    }
}

TEST(Unicode, ClassifiesAlphanumerics) {
    for (char32_t c : {U'a', U'Z', U'7', U'é', U'ж', U'中', U'٣', U'½'})
        EXPECT_TRUE(base::unicode::is_alphanumeric(c));
    for (char32_t c : {U'_', U'.', U'-', U' ', U'\\', U'"'})
        EXPECT_FALSE(base::unicode::is_alphanumeric(c));
}

TEST(Unicode, ShowsANameAsWhatItsCharactersAre) {
    // FSI and PDI written out, so that the table reads in order.
    const std::string fsi = "\u2068", pdi = "\u2069", lri = "\u2066", rli = "\u2067", rlo = "\u202E";
    const std::string arabic = "\u0645\u062A\u0635\u0641\u062D", hebrew = "\u05D0\u05D1";
    std::string nested_open, nested_close, kept_open, kept_close;
    // 130 levels exceed the 125 that the Unicode bidirectional algorithm allows. The expected name
    // keeps only the outer 8 pairs, inside the added FSI and PDI.
    for (int i = 0; i < 130; ++i) {
        nested_open += lri;
        nested_close += pdi;
        if (i < 8) kept_open += lri, kept_close += pdi;
    }
    // Overrides and embeddings go from every name. A name with right-to-left letters is wrapped in
    // FSI and PDI and keeps its marks and balanced isolates; a left-to-right name loses them and
    // gets no wrapping. Invisible characters are spelled out unless a script or an emoji sequence
    // needs them. In the last three rows a Hebrew sign, a Hebrew point or an Arabic digit isn't
    // enough for wrapping and gets a U+200E after it instead.
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain", "document.exe", "document.exe"},
        {"empty", "", ""},
        {"accents but nothing right to left", "Configurações", "Configurações"},
        {"an override reversing the whole name", rlo + "exe.tnemucod", "exe.tnemucod"},
        {"an override reversing the end", "Evil" + rlo + "gpj.exe", "Evilgpj.exe"},
        {"each embedding and override", "a\u202A\u202B\u202C\u202D\u202Eb", "ab"},
        {"a stray PDI", pdi + "x" + pdi, "x"},
        {"an isolate never closed", lri + "x", "x"},
        {"isolates in a left-to-right name go", "a" + lri + "b" + pdi + "c" + rli + "1 2" + pdi, "abc1 2"},
        {"marks in a left-to-right name go", "Ver \u200F1 2\u200E 3\u061C", "Ver 1 2 3"},
        {"balanced isolates stay in a right-to-left name", hebrew + lri + "b" + pdi + "c",
         fsi + hebrew + lri + "b" + pdi + "c" + pdi},
        {"130 nested isolates keep the outer few", nested_open + hebrew + nested_close,
         fsi + kept_open + hebrew + kept_close + pdi},
        {"marks stay in a right-to-left name", hebrew + "\u200Fb\u200Ec\u061C",
         fsi + hebrew + "\u200Fb\u200Ec\u061C" + pdi},
        {"a name shown before, marks gone", fsi + "a\u200Fb" + pdi, "ab"},
        {"zero-width characters show", "Pay\u200Bpal\u2060\uFEFF", "Pay‹U+200B›pal‹U+2060›‹U+FEFF›"},
        {"a joiner between Latin letters shows", "Pay\u200Dpa\u200Cl", "Pay‹U+200D›pa‹U+200C›l"},
        {"a soft hyphen and a Hangul filler show", "Micro\u00ADsoft\u3164", "Micro‹U+00AD›soft‹U+3164›"},
        {"an invisible tag shows", "x\U000E0041", "x‹U+E0041›"},
        {"the joiners of a Persian word stay", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
         fsi + "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645" + pdi},
        {"a Devanagari conjunct's joiner stays", "\u0915\u094D\u200D\u0937", "\u0915\u094D\u200D\u0937"},
        {"an emoji sequence stays",
         "Team \U0001F468\u200D\U0001F469\u200D\U0001F467 \u2764\uFE0F\u200D\U0001F525",
         "Team \U0001F468\u200D\U0001F469\u200D\U0001F467 \u2764\uFE0F\u200D\U0001F525"},
        {"a keycap and a flag stay", "1\uFE0F\u20E3 \U0001F3F4\U000E0067\U000E0062\U000E007F",
         "1\uFE0F\u20E3 \U0001F3F4\U000E0067\U000E0062\U000E007F"},
        {"a variation selector after a letter shows", "Pay\uFE0Fpal", "Pay‹U+FE0F›pal"},
        {"a zero-width space in a right-to-left name shows", hebrew + "\u200B",
         fsi + hebrew + "‹U+200B›" + pdi},
        {"a Hebrew name", hebrew + ".exe", fsi + hebrew + ".exe" + pdi},
        {"an Arabic name", arabic, fsi + arabic + pdi},
        {"a name mixing both directions", "Firefox " + arabic + " 2", fsi + "Firefox " + arabic + " 2" + pdi},
        {"an override inside a right-to-left name", arabic + rlo + "exe", fsi + arabic + "exe" + pdi},
        {"an isolate of the name's own", rli + arabic + pdi + ".exe",
         fsi + rli + arabic + pdi + ".exe" + pdi},
        {"invalid bytes pass through", "\xFF" + rlo + "x", "\xFFx"},
        {"a NUL shows", std::string("A\0B", 3), "A‹U+0000›B"},
        {"a typed mark reads as typed", "A‹U+200B›B", "A‹U+2039›U+200B›B"},
        {"a closing sign alone is a sign", "A›B", "A›B"},
        {"unpaired surrogates show", "Sur\xED\xA0\x80 \xED\xBF\xBF\U0001F600",
         "Sur‹U+D800› ‹U+DFFF›\U0001F600"},
        {"a Hebrew sign is no right-to-left word", "Ver\u05F3 " + rli + "1 2" + pdi, "Ver\u05F3\u200E 1 2"},
        {"a Hebrew point is none either", "Pay\u05C4 \u200F10 - 20", "Pay\u05C4\u200E 10 - 20"},
        {"an Arabic digit keeps its place", "Build \u0663 - \u0662", "Build \u0663\u200E - \u0662\u200E"},
    };
    // Unlike single_line, the result isn't fed back in: the opening sign of a typed mark is itself
    // spelled out as ‹U+2039›, so a second pass would change the text.
    for (const auto& c : cases)
        EXPECT_EQ(base::unicode::isolate_bidi(c.name), c.shown) << c.what;
}

} // namespace
} // namespace kes::base::utf
