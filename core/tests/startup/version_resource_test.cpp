/*
 * Checks how texts are read out of a version resource, using resources that build() puts together
 * in memory. build() takes the string tables by language code, then the translation list, whose
 * entries hold the language in the low word and the code page in the high one: 0x04B00407 comes
 * back as "040704b0". The tests start with query(), which takes a full path, go on to
 * translation_codes() and query_version_string(), which work through languages in order, and end
 * with damaged bytes.
 */
#include "startup/version_resource.h"

#include <gtest/gtest.h>

#include "startup/startup_files.h"

namespace kes::startup::version_resource {
namespace {

// The tables are blank in opposite places, the German one in its description and the English one
// in its company, so a lookup that accepts a blank gives a wrong answer for the description.
const std::string kResource =
    build({{"040704b0", {{"FileDescription", "  "}, {"CompanyName", "Beispiel GmbH"}}},
           {"040904b0", {{"FileDescription", "Example Tool"}, {"CompanyName", ""}}}},
          {0x04B00407, 0x04B00409});

TEST(VersionResource, ValuesAreFoundByTheirPathWhateverTheLetterCase) {
    const auto value = query(kResource, "\\StringFileInfo\\040904b0\\FileDescription");
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->text);
    EXPECT_EQ(value->length, 13u); // the terminating NUL included
    EXPECT_EQ(value_text(*value), std::string("Example Tool\0", 13));
    const auto upper = query(kResource, "\\STRINGFILEINFO\\040904B0\\filedescription");
    ASSERT_TRUE(upper);
    EXPECT_EQ(value_text(*upper), value_text(*value));
    EXPECT_FALSE(query(kResource, "\\StringFileInfo\\041604b0\\FileDescription"));
    EXPECT_FALSE(query(kResource, "\\StringFileInfo\\040904b0\\FileVersion"));
    EXPECT_TRUE(query(kResource, "\\")) << "the root block";
}

TEST(VersionResource, TheFileOwnLanguagesComeFirstThenTheUsualEnglishOnes) {
    // 040904b0 appears twice, once from the file's own list and once as a usual code: duplicates
    // are kept.
    EXPECT_EQ(startup::translation_codes(kResource),
              (std::vector<std::string>{"040704b0", "040904b0", "040904b0", "040904e4", "04090000"}));
    const std::string no_list = build({{"040904e4", {{"CompanyName", "Late Corp"}}}}, {});
    EXPECT_EQ(startup::translation_codes(no_list),
              (std::vector<std::string>{"040904b0", "040904e4", "04090000"}));
    EXPECT_EQ(startup::query_version_string(no_list, startup::translation_codes(no_list), "CompanyName"),
              "Late Corp");
}

TEST(VersionResource, ABlankValueCountsAsAbsentAndTheNextLanguageIsTried) {
    const auto codes = startup::translation_codes(kResource);
    EXPECT_EQ(startup::query_version_string(kResource, codes, "FileDescription"), "Example Tool");
    EXPECT_EQ(startup::query_version_string(kResource, codes, "CompanyName"), "Beispiel GmbH");
    EXPECT_EQ(startup::query_version_string(kResource, codes, "ProductName"), "");
    const std::string padded = build({{"040904b0", {{"CompanyName", " \t Padded Inc.\n "}}}}, {});
    EXPECT_EQ(startup::query_version_string(padded, {"040904b0"}, "CompanyName"), "Padded Inc.");
}

TEST(VersionResource, ALengthBeyondItsBlockIsCutAtTheBlockAndDamageGivesNothing) {
    std::string resource = build({{"040904b0", {{"CompanyName", "Acme"}}}}, {});
    // The explicit length of 8 keeps the NULs inside the UTF-16 text; without it the string would
    // end after "A".
    const std::size_t at = resource.find(std::string("A\0c\0m\0e\0", 8));
    ASSERT_NE(at, std::string::npos);
    // The value length is stored just before the key "CompanyName"; make it claim far too much.
    const std::size_t key_at = resource.find(std::string("C\0o\0m\0p\0a\0n\0y\0", 14));
    // Low byte first, the two bytes make 0x7FFF, a length of 32767.
    resource[key_at - 4] = static_cast<char>(0xFF);
    resource[key_at - 3] = 0x7F;
    EXPECT_EQ(startup::query_version_string(resource, {"040904b0"}, "CompanyName"), "Acme");
    // Cuts the resource at each size from 0 to one byte short of whole; a partly read name such as
    // "Beispiel" fails the test.
    for (std::size_t size = 0; size < kResource.size(); ++size) {
        const std::string cut = kResource.substr(0, size);
        const std::string text =
            startup::query_version_string(cut, startup::translation_codes(cut), "CompanyName");
        EXPECT_TRUE(text.empty() || text == "Beispiel GmbH") << size;
    }
}

} // namespace
} // namespace kes::startup::version_resource
