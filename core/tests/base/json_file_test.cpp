/*
 * Pins the text rules around storing JSON in files: which names count as a save's temporary files,
 * which name a set-aside copy gets, and how byte order marks, line ends and lock names are
 * handled. The helpers work on text and a lookup callback, so no test here touches a disk.
 */
#include "base/json_file.h"

#include <set>

#include <gtest/gtest.h>

namespace kes::base::json_file {
namespace {

TEST(JsonFile, TemporaryNamesAreOnlyASavesOwn) {
    const struct {
        std::string_view name;
        bool temp;
    } cases[] = {
        {"changes-0123abcd.tmp", true},  {"changes-0123abc.tmp", false},   {"changes-0123abcde.tmp", false},
        {"changes-0123ABCD.tmp", false}, {"changes-0123abcd.tmpx", false}, {"xchanges-0123abcd.tmp", false},
        {"changes-0123abcd", false},     {"changes.json", false},          {"changes-0123-bcd.tmp", false},
    };
    // The arguments demand the prefix, exactly 8 lower-case hex digits, then the suffix with
    // nothing left over, so 7 or 9 digits both fail.
    for (const auto& c : cases)
        EXPECT_EQ(is_temp_name(c.name, "changes-", 8, "0123456789abcdef", ".tmp"), c.temp) << c.name;
}

TEST(JsonFile, ASetAsideNameIsNeverOneTaken) {
    const platform::LocalTime t{2025, 1, 5, 14, 3, 9, 0};
    const struct {
        std::set<std::string> taken;
        std::string name;
    } cases[] = {
        {{}, "state.json.bad-20250105-140309"},
        {{"state.json.bad-20250105-140309"}, "state.json.bad-20250105-140309-2"},
        {{"state.json.bad-20250105-140309", "state.json.bad-20250105-140309-2"},
         "state.json.bad-20250105-140309-3"},
        {{"state.json.bad-20250105-140309-2"}, "state.json.bad-20250105-140309"},
    };
    // Numbering starts at 2 and the first free name wins; with only the "-2" name taken, the
    // unnumbered one is still free.
    for (const auto& c : cases)
        EXPECT_EQ(
            set_aside_name("state.json", t, [&](const std::string& name) { return c.taken.contains(name); }),
            c.name);
}

TEST(JsonFile, ReadsAndWritesTheTextAsTheFileHoldsIt) {
    EXPECT_EQ(without_byte_order_mark("\xEF\xBB\xBF{}"), "{}");
    EXPECT_EQ(without_byte_order_mark("\xEF\xBB\xBF\xEF\xBB\xBF{}"), "\xEF\xBB\xBF{}");
    EXPECT_EQ(without_byte_order_mark("\xEF\xBB{}"), "\xEF\xBB{}");
    EXPECT_EQ(crlf("{\n  \"a\": 1\n}\n"), "{\r\n  \"a\": 1\r\n}\r\n");
    EXPECT_EQ(lock_path("C:\\Data\\ui.json"), "C:\\Data\\ui.json.lock");

    // The raw string hands the parser an unpaired surrogate escape, which plain_str refuses just
    // as it does a number or a missing key.
    const auto object = base::pyjson::loads(R"({"plain": "x", "broken": "\ud800", "number": 1})");
    ASSERT_TRUE(object && object->as_object());
    ASSERT_NE(plain_str(*object->as_object(), "plain"), nullptr);
    EXPECT_EQ(*plain_str(*object->as_object(), "plain"), "x");
    for (const char* key : {"broken", "number", "missing"})
        EXPECT_EQ(plain_str(*object->as_object(), key), nullptr) << key;
}

} // namespace
} // namespace kes::base::json_file
