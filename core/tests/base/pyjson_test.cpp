/*
 * Checks a JSON reader and writer against exact texts, error positions and round trips. Text goes
 * through loads into a tree of values and back out through dumps, whose option set decides
 * indentation, key order and escaping. Integers are held as digits, so they keep their exact value
 * at any accepted length. Strings are UTF-8, with the UTF-16 units kept beside the text only where
 * it holds an unpaired surrogate, and many cases below exist to show that equality, ordering and
 * output respect those units.
 */
#include "base/pyjson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace kes::base::pyjson {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string repeat(std::string_view part, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += part;
    return out;
}

// On a parse failure this records a test failure and returns a default value, which is written as
// null, so the calling test goes on instead of stopping. The text is cut to 80 bytes because some
// inputs run to thousands.
JsonValue read_ok(std::string_view text) {
    auto result = loads(text);
    EXPECT_TRUE(result.ok()) << text.substr(0, 80) << " -> "
                             << (result.ok() ? ""
                                             : result.error().message + " at " +
                                                   std::to_string(result.error().position));
    return result.ok() ? std::move(result).value() : JsonValue();
}

// JsonInt holds the decimal digits, not a machine integer, which is how a number of 30 or 4300
// digits compares exactly.
JsonValue int_value(std::string text) {
    return JsonValue(JsonInt{std::move(text)});
}
JsonValue str_value(std::string text) {
    return JsonValue(JsonStr(std::move(text)));
}

// The spelling decides the kind: "1" is an integer, while "2.0" and "1e2" are floats even though
// their values are whole. Integer "-0" loses its sign, since integers have no negative zero.
TEST(PyjsonRead, NumbersAndSpecialFloats) {
    const JsonValue value = read_ok("[1, 2.0, -0, 1e2, NaN, -Infinity]");
    const JsonArray* items = value.as_array();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), 6u);
    EXPECT_EQ((*items)[0], int_value("1"));
    EXPECT_EQ((*items)[1], JsonValue(2.0));
    EXPECT_EQ((*items)[2], int_value("0"));
    EXPECT_EQ((*items)[3], JsonValue(100.0));
    // NaN is checked by its kind and with isnan, because under the IEEE rules it does not compare
    // equal to itself.
    ASSERT_EQ((*items)[4].kind(), JsonKind::Float);
    EXPECT_TRUE(std::isnan(*(*items)[4].as_float()));
    EXPECT_EQ((*items)[5], JsonValue(-kInf));
    EXPECT_EQ(dumps(value, CANONICAL_OPTIONS), "[1,2.0,0,100.0,NaN,-Infinity]");
}

// Accepted texts and their canonical form: number grammar, float conversion at the limits of the
// double range, whitespace, literals and escapes.
TEST(PyjsonRead, AcceptedTextsInCanonicalForm) {
    // Out-of-range floats become infinity or a signed zero instead of failing. The exponent has to
    // be combined with the digits before anything is rounded: with 320 zeros and then a 1, the
    // fraction is 1e-321, and the exponent 330 brings it to 1e9. A zero stays zero under any
    // exponent. The 4301 digits followed by ".5" are a float, so the limit on integer digits does
    // not apply to them.
    const struct {
        std::string input;
        std::string canonical;
    } cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"-0.0", "-0.0"},
        {"-12", "-12"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"1E5", "100000.0"},
        {"2.5e+3", "2500.0"},
        {"-1.5e-3", "-0.0015"},
        {"1e400", "Infinity"},
        {"-1e400", "-Infinity"},
        {"1e-400", "0.0"},
        {"-1e-400", "-0.0"},
        {"1e99999999999999999999", "Infinity"},
        {"0.5e-99999999999999999999", "0.0"},
        {"0e99999999999999999999", "0.0"},
        {"1" + std::string(400, '0') + ".0", "Infinity"},
        {"-0." + std::string(400, '0') + "1", "-0.0"},
        {"0." + std::string(320, '0') + "1e330", "1000000000.0"},
        {std::string(4301, '1') + ".5", "Infinity"},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"NaN", "NaN"},
        {"Infinity", "Infinity"},
        {" \t\n\r[ \t\n\r1 \t\n\r, \r\n\"a\" ] \t\n\r", "[1,\"a\"]"},
        {"{ \"a\" : [ ] , \"b\" : { } }", "{\"a\":[],\"b\":{}}"},
        {R"("\"\\\/\b\f\n\r\t")", R"("\"\\/\b\f\n\r\t")"},
        {R"("\u00E9\u00e9\u0000")", R"("\u00e9\u00e9\u0000")"},
        {"\"\xC3\xA9\xF0\x9F\x98\x80\"", R"("\u00e9\ud83d\ude00")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dumps(read_ok(c.input), CANONICAL_OPTIONS), c.canonical) << c.input;
}

TEST(PyjsonRead, ReportsEachFailureWithItsPosition) {
    // Positions are byte offsets. A number ends at the last byte that completes it, so "1." is a
    // valid 1 followed by extra data at offset 1. Nesting is reported just after the opening
    // bracket that goes too deep: the 1001st object begins at 5000 and the error is at 5001.
    // Invalid UTF-8 is reported where the run of plain characters ends, not at the bad byte, so a
    // control character or a missing closing quote in that run is reported instead.
    const struct {
        std::string input;
        std::string message;
        std::size_t position;
    } cases[] = {
        {"", "expecting value", 0},
        {"   ", "expecting value", 3},
        {"-", "expecting value", 0},
        {"[-x]", "expecting value", 1},
        {"-Inf", "expecting value", 0},
        {"tru", "expecting value", 0},
        {"True", "expecting value", 0},
        {"nan", "expecting value", 0},
        {"\f1", "expecting value", 0},
        {"\xEF\xBB\xBF"
         "1",
         "expecting value", 0},
        {".5", "expecting value", 0},
        {"[1,]", "expecting value", 3},
        {"{\"a\":}", "expecting value", 5},
        {"nulls", "extra data", 4},
        {"1.", "extra data", 1},
        {"01", "extra data", 1},
        {"1e", "extra data", 1},
        {"1e+", "extra data", 1},
        {"1 \f", "extra data", 2},
        {"[] []", "extra data", 3},
        {"[1 2]", "expecting ',' delimiter", 3},
        {"[1", "expecting ',' delimiter", 2},
        {"[[1]}", "expecting ',' delimiter", 4},
        {"{\"a\":1 \"b\":2}", "expecting ',' delimiter", 7},
        {"{\"a\":1", "expecting ',' delimiter", 6},
        {"{\"a\":1,}", "expecting property name enclosed in double quotes", 7},
        {"{\"a\":1, }", "expecting property name enclosed in double quotes", 8},
        {"{", "expecting property name enclosed in double quotes", 1},
        {"{1:2}", "expecting property name enclosed in double quotes", 1},
        {"{'a':2}", "expecting property name enclosed in double quotes", 1},
        {"{\"a\" 1}", "expecting ':' delimiter", 5},
        {"{\"a\"", "expecting ':' delimiter", 4},
        {repeat("[", 1001), "nesting too deep", 1001},
        {repeat("{\"a\":", 1001), "nesting too deep", 5001},
        {std::string(4301, '9'), "integer too long", 0},
        {"[1, -" + std::string(4301, '9') + "]", "integer too long", 4},
        {"\"abc", "unterminated string", 4},
        {"\"abc\\", "unterminated string", 5},
        {"\"\xFF", "unterminated string", 2},
        {"\"a\tb\"", "invalid control character", 2},
        {std::string("\"\0\"", 3), "invalid control character", 1},
        {"\"\xFF\x01\"", "invalid control character", 2},
        {"\"\xC3\"", "invalid UTF-8", 2},
        {"\"ok\\n\xED\xA0\x80\\n\"", "invalid UTF-8", 8},
        {"\"\\x\"", "invalid \\escape", 2},
        {"\"\\U0041\"", "invalid \\escape", 2},
        {"\"\\u12\"", "invalid \\uXXXX escape", 3},
        {"\"\\u12", "invalid \\uXXXX escape", 3},
        {"\"\\u00g0\"", "invalid \\uXXXX escape", 3},
        {"\"\\ud800\\u12G4\"", "invalid \\uXXXX escape", 9},
    };
    for (const auto& c : cases) {
        const auto result = loads(c.input);
        ASSERT_FALSE(result.ok()) << c.input.substr(0, 40);
        EXPECT_EQ(result.error().message, c.message) << c.input.substr(0, 40);
        EXPECT_EQ(result.error().position, c.position) << c.input.substr(0, 40);
    }
}

TEST(PyjsonRead, IntegerDigitLimit) {
    // The limit counts digits and not the sign, so the negative text is 4301 bytes long and still
    // accepted. One digit more fails, as the failure table shows.
    for (const std::string& text : {std::string(4300, '7'), "-" + std::string(4300, '7')}) {
        const JsonValue value = read_ok(text);
        EXPECT_EQ(value, int_value(text));
        EXPECT_EQ(dumps(value, CANONICAL_OPTIONS), text);
    }
}

TEST(PyjsonRead, ReadsAndWritesAThousandNestedLevels) {
    const std::string arrays = repeat("[", 1000) + repeat("]", 1000);
    const JsonValue value = read_ok(arrays);
    // Counts the arrays that hold another one. Of 1000 levels the innermost is empty and ends the
    // walk before it is counted, hence 999. The loop goes down by pointer and does not recurse.
    int depth = 0;
    for (const JsonValue* v = &value; v->as_array(); ++depth) {
        const JsonArray& items = *v->as_array();
        if (items.empty()) break;
        ASSERT_EQ(items.size(), 1u);
        v = &items[0];
    }
    EXPECT_EQ(depth, 999);
    EXPECT_EQ(dumps(value, CANONICAL_OPTIONS), arrays);

    // 999 objects around one array also make 1000 levels, which shows that both kinds of container
    // count towards the same limit.
    const std::string objects = repeat("{\"a\":", 999) + "[]" + repeat("}", 999);
    EXPECT_EQ(dumps(read_ok(objects), CANONICAL_OPTIONS), objects);
}

// The filler keys push the object past the size at which key lookup switches strategy.
TEST(PyjsonRead, DuplicateKeysMergeInPlace) {
    for (const std::size_t filler : {0u, 40u}) {
        std::string text = "{";
        for (std::size_t i = 0; i < filler; ++i)
            text += "\"k" + std::to_string(i) + "\":0,";
        text += R"("a":1,"b":2,"\ud800":4,"\ufffd":5,"a":3,"\ud800":{"x":[6]})";
        const JsonValue value = read_ok(text + "}");
        const JsonObject* object = value.as_object();
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->entries.size(), filler + 4) << filler;
        // Skips the filler, so the same four entries are checked with and without it.
        const JsonEntry* tail = object->entries.data() + filler;
        EXPECT_EQ(tail[0], (JsonEntry{JsonStr("a"), int_value("3")}));
        EXPECT_EQ(tail[1], (JsonEntry{JsonStr("b"), int_value("2")}));
        EXPECT_EQ(tail[2].key, JsonStr::from_units(u"\xD800"));
        EXPECT_EQ(dumps(tail[2].value, CANONICAL_OPTIONS), R"({"x":[6]})");
        EXPECT_EQ(tail[3], (JsonEntry{JsonStr("\xEF\xBF\xBD"), int_value("5")}));
    }
}

TEST(PyjsonString, SurrogateEscapes) {
    // The text column has U+FFFD for each unpaired surrogate, and the units column is set only
    // when there is one. The escaped output is made from the units and gives the surrogate back,
    // while the raw output is made from the text and cannot. Some literals are split because a C++
    // hex escape takes every hex digit that follows: "\xD800A" would be one number.
    const struct {
        std::string literal;
        std::string text;
        std::optional<std::u16string> units;
        std::string ascii;
        std::string raw;
    } cases[] = {
        {R"("\ud800")", "\xEF\xBF\xBD", u"\xD800", R"("\ud800")", "\"\xEF\xBF\xBD\""},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80", std::nullopt, R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80", std::nullopt, R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
        {R"("\ud800\u0041")",
         "\xEF\xBF\xBD"
         "A",
         u"\xD800"
         "A",
         R"("\ud800A")",
         "\"\xEF\xBF\xBD"
         "A\""},
        {R"("\udc80x")", "\xEF\xBF\xBDx", u"\xDC80x", R"("\udc80x")", "\"\xEF\xBF\xBDx\""},
        {R"("\ud800\ud800")", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xD800\xD800", R"("\ud800\ud800")",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {R"("\ude00\ud83d")", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDE00\xD83D", R"("\ude00\ud83d")",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {R"("\ud800\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80", u"\xD800\xD83D\xDE00",
         R"("\ud800\ud83d\ude00")", "\"\xEF\xBF\xBD\xF0\x9F\x98\x80\""},
        {R"("\ud800\n")", "\xEF\xBF\xBD\n", u"\xD800\n", R"("\ud800\n")", "\"\xEF\xBF\xBD\\n\""},
        {"\"\\ud800\xC3\xA9\"", "\xEF\xBF\xBD\xC3\xA9", u"\xD800\x00E9", R"("\ud800\u00e9")",
         "\"\xEF\xBF\xBD\xC3\xA9\""},
    };
    for (const auto& c : cases) {
        const JsonValue value = read_ok(c.literal);
        const JsonStr* s = value.as_str();
        ASSERT_NE(s, nullptr) << c.literal;
        EXPECT_EQ(s->text(), c.text) << c.literal;
        // The units pointer is null for text without unpaired surrogates, so it is turned into an
        // optional to compare absence and content in one check.
        EXPECT_EQ(s->units() ? std::optional(*s->units()) : std::nullopt, c.units) << c.literal;
        EXPECT_EQ(dumps(value, UNDO_LOG_OPTIONS), c.ascii) << c.literal;
        EXPECT_EQ(dumps(value, SETTINGS_OPTIONS), c.raw) << c.literal;
    }
}

TEST(PyjsonString, FromUnitsKeepsUnitsOnlyForUnpairedSurrogates) {
    // A proper pair becomes one four-byte character and the units are dropped. The string is then
    // the same as one built from UTF-8 text, and the two compare equal as keys.
    const JsonStr paired = JsonStr::from_units(u"a\xD83D\xDE00\x00E9");
    EXPECT_EQ(paired.text(), "a\xF0\x9F\x98\x80\xC3\xA9");
    EXPECT_EQ(paired.units(), nullptr);

    const JsonStr unpaired = JsonStr::from_units(u"a\xDBFF");
    EXPECT_EQ(unpaired.text(), "a\xEF\xBF\xBD");
    ASSERT_NE(unpaired.units(), nullptr);
    EXPECT_EQ(*unpaired.units(), u"a\xDBFF");
}

TEST(PyjsonValue, CopiesKeepUnitsAndAreIndependent) {
    const std::string text = R"({"\ud800":["\udc00",1]})";
    const JsonValue original = read_ok(text);
    // Copies must be deep: the change below reaches an array inside an object, and a shared child
    // would alter the original too.
    JsonValue copy = original;
    EXPECT_EQ(copy, original);
    JsonValue assigned = str_value("x");
    assigned = original;
    EXPECT_EQ(dumps(assigned, CANONICAL_OPTIONS), text);

    // The new member is added after the surrogate key but written before it, because the canonical
    // options sort and "b" is below U+D800.
    copy.as_object()->set_bool("b", true);
    (*copy.as_object()->entries[0].value.as_array())[1] = JsonValue();
    EXPECT_EQ(dumps(copy, CANONICAL_OPTIONS), R"({"b":true,"\ud800":["\udc00",null]})");
    EXPECT_EQ(dumps(original, CANONICAL_OPTIONS), text);
}

TEST(PyjsonWrite, StringEscapes) {
    const struct {
        std::string text;
        std::string ascii;
        std::string raw;
    } cases[] = {
        {"\xC3\xA9", R"("\u00e9")", "\"\xC3\xA9\""},
        {"\x7F", R"("\u007f")", "\"\x7F\""},
        {"\x1B", R"("\u001b")", R"("\u001b")"},
        {std::string("\0\x1F", 2), R"("\u0000\u001f")", R"("\u0000\u001f")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")", R"("\b\f\n\r\t")"},
        {"\"\\/", R"("\"\\/")", R"("\"\\/")"},
        {" ~plain", R"(" ~plain")", R"(" ~plain")"},
        {"\xEF\xBF\xBF", R"("\uffff")", "\"\xEF\xBF\xBF\""},
        {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
        {"\xF4\x8F\xBF\xBF", R"("\udbff\udfff")", "\"\xF4\x8F\xBF\xBF\""},
        // Text made by code that is not UTF-8 still gives valid output.
        {"a\xFF", R"("a\ufffd")", "\"a\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        const JsonValue value = str_value(c.text);
        EXPECT_EQ(dumps(value, CANONICAL_OPTIONS), c.ascii) << c.text;
        EXPECT_EQ(dumps(value, SETTINGS_OPTIONS), c.raw) << c.text;
    }
}

TEST(PyjsonFloatRepr, ShortestRoundTripText) {
    // The text is the shortest that reads back to the same double. Plain notation covers 0.0001 up
    // to but not including 1e16, and exponents outside that have a sign and at least two digits. A
    // whole number gets ".0", without which it would read back as an integer. The names for NaN
    // and the infinities differ from those dumps writes.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e-5, "1e-05"},
        {1.25e-5, "1.25e-05"},
        {-1e-7, "-1e-07"},
        {0.0001, "0.0001"},
        {0.00123, "0.00123"},
        {123456789.0, "123456789.0"},
        {123.45, "123.45"},
        {100.0, "100.0"},
        {-2.5, "-2.5"},
        {1.0 / 3, "0.3333333333333333"},
        {0.30000000000000004, "0.30000000000000004"},
        {2.5e16, "2.5e+16"},
        {12345678901234567890.0, "1.2345678901234567e+19"},
        {1.5e300, "1.5e+300"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(float_repr(c.value), c.text) << c.text;
}

// Bit patterns spread over the whole double range must read back bit for bit.
TEST(PyjsonFloatRepr, ReadsBackToTheSameDouble) {
    // A fixed start makes the sequence the same in each run, so a failure can be repeated.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps modulo 2 to the 64th, so the overflow in this step is well
        // defined.
        state = state * 6364136223846793005u + 1442695040888963407u;
        double d = 0;
        // Copying the bytes gives the double with exactly this bit pattern; a conversion would
        // give the nearest value to the number instead.
        std::memcpy(&d, &state, sizeof d);
        // Infinities and NaN are left out because float_repr spells them "inf" and "nan", which
        // loads does not accept.
        if (!std::isfinite(d)) continue;
        const std::string text = float_repr(d);
        const JsonValue value = read_ok(text);
        ASSERT_EQ(value.kind(), JsonKind::Float) << text;
        std::uint64_t back = 0;
        std::memcpy(&back, value.as_float(), sizeof back);
        // Comparing bits is stricter than comparing values: it would notice a zero that came back
        // with the wrong sign.
        ASSERT_EQ(back, state) << text;
    }
}

// Two keys and what the comparison under test answers for them.
struct KeyPair {
    JsonStr a;
    JsonStr b;
    bool answer;
};

TEST(PyjsonKeys, Equality) {
    // The explicit length puts a zero byte inside the third pair's second key, so a comparison
    // that stopped at the zero would wrongly find them equal. An unpaired surrogate differs from a
    // real U+FFFD and from other surrogates, although they share the same text.
    const KeyPair cases[] = {
        {JsonStr("a"), JsonStr("a"), true},
        {JsonStr("a"), JsonStr("b"), false},
        {JsonStr("a"), JsonStr(std::string("a\0", 2)), false},
        {JsonStr::from_units(u"abc"), JsonStr("abc"), true},
        {JsonStr::from_units(u"\xD800"), JsonStr("\xEF\xBF\xBD"), false},
        {JsonStr::from_units(u"\xD800"), JsonStr::from_units(u"\xD800"), true},
        {JsonStr::from_units(u"\xD800"), JsonStr::from_units(u"\xDC00"), false},
    };
    for (const auto& c : cases) {
        // Asked both ways round, since equality that checked the units of only one side could
        // depend on the order of its arguments.
        EXPECT_EQ(JsonStr::eq(c.a, c.b), c.answer) << c.a.text() << " / " << c.b.text();
        EXPECT_EQ(JsonStr::eq(c.b, c.a), c.answer) << c.b.text() << " / " << c.a.text();
    }
}

// Code point order, which differs from UTF-16 unit order above U+FFFF.
TEST(PyjsonKeys, Order) {
    const JsonStr lone_high = JsonStr::from_units(u"\xD800");
    const JsonStr lone_low = JsonStr::from_units(u"\xDC00");
    const JsonStr private_use("\xEE\x80\x80"); // U+E000
    const JsonStr emoji("\xF0\x9F\x98\x80");   // U+1F600
    // The emoji's first UTF-16 unit is 0xD83D, below 0xE000, so unit order would put it before the
    // private-use character; by code point 0x1F600 comes after. A lone surrogate sorts by its own
    // value and not by its replacement text: U+D800 is below U+E000, but U+FFFD would be above.
    // Equal keys answer false, as a strict order for sorting needs.
    const KeyPair cases[] = {
        {JsonStr("a"), JsonStr("ab"), true},
        {JsonStr("ab"), JsonStr("a"), false},
        {JsonStr("a"), JsonStr("a"), false},
        {JsonStr("B"), JsonStr("a"), true},
        {JsonStr("b"), JsonStr("\xC3\xA9"), true},
        {private_use, emoji, true},
        {lone_high, private_use, true},
        {private_use, lone_high, false},
        {lone_low, emoji, true},
        {emoji, lone_low, false},
        {lone_high, lone_low, true},
        {lone_high,
         JsonStr::from_units(u"\xD800"
                             "a"),
         true},
        {JsonStr::from_units(u"\xD800"
                             "a"),
         lone_high, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_less(c.a, c.b), c.answer) << c.a.text() << " < " << c.b.text();
}

TEST(PyjsonWrite, SortKeysUsesCodePointOrder) {
    // Upper case comes before lower case, and the lone U+DC00 falls between U+00E9 and U+E000. The
    // surrogate pair counts as one code point and therefore goes last.
    const JsonValue value =
        read_ok(R"({"b":1,"a":2,"B":3,"\u00e9":4,"\udc00":5,"\ud83d\ude00":6,"\ue000":7})");
    EXPECT_EQ(dumps(value, CANONICAL_OPTIONS),
              R"({"B":3,"a":2,"b":1,"\u00e9":4,"\udc00":5,"\ue000":7,"\ud83d\ude00":6})");
}

TEST(PyjsonObject, SettersReplaceInPlaceOrAppend) {
    JsonValue value = read_ok(R"({"a":1,"\ud800":2,"b":3})");
    // A reference into value, so the edits made through it are what dumps sees below.
    JsonObject& object = *value.as_object();
    // The existing key is an unpaired surrogate whose text happens to be U+FFFD. Looking up the
    // text must not find it, and for the same reason set_str below appends a fifth entry instead
    // of replacing the number 2.
    EXPECT_EQ(object.find("\xEF\xBF\xBD"), nullptr);
    object.set_str("a", "x");
    object.set_bool("b", false);
    object.set_bool("c", true);
    object.set_str("\xEF\xBF\xBD", "y");
    EXPECT_EQ(
        dumps(value, UNDO_LOG_OPTIONS),
        "{\n  \"a\": \"x\",\n  \"\\ud800\": 2,\n  \"b\": false,\n  \"c\": true,\n  \"\\ufffd\": \"y\"\n}");
    // The appended key was given as valid text, so it has no units and stands for a real U+FFFD.
    EXPECT_EQ(object.entries.back().key.units(), nullptr);
    ASSERT_NE(object.find("c"), nullptr);
    EXPECT_EQ(*object.find("c"), JsonValue(true));
    EXPECT_EQ(*object.find("\xEF\xBF\xBD"), str_value("y"));
}

TEST(PyjsonWrite, EmptyContainersStayOnOneLine) {
    // Only a container with something in it breaks the line. The inner array of "c" is empty and
    // stays closed up, though it sits on an indented line of its own.
    const JsonValue value = read_ok(R"({"a":[],"b":{},"c":[[]]})");
    EXPECT_EQ(dumps(JsonValue(JsonArray{}), SETTINGS_OPTIONS), "[]");
    EXPECT_EQ(dumps(JsonValue(JsonObject{}), UNDO_LOG_OPTIONS), "{}");
    EXPECT_EQ(dumps(value, UNDO_LOG_OPTIONS), "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    []\n  ]\n}");
}

TEST(PyjsonWrite, AppendsAtTheGivenDepth) {
    // Existing text shows that write_value appends. The depth does not indent the first line,
    // which continues after "x="; it moves the later ones. At two spaces a level, depth 1 puts the
    // key at four spaces and the closing brace at two.
    std::string out = "x=";
    write_value(out, read_ok(R"({"k":[1]})"), UNDO_LOG_OPTIONS, 1);
    EXPECT_EQ(out, "x={\n    \"k\": [\n      1\n    ]\n  }");
}

// The same document in each of the program's three layouts, read back to the same value.
TEST(PyjsonRoundTrip, EachOptionSet) {
    // The document mixes what the layouts treat differently: characters outside ASCII, keys out of
    // order, empty containers, and numbers whose spelling changes, such as 1e300, which is written
    // as 1e+300.
    const std::string source = R"({"name":"Kestrune \u00e9 \ud83d\ude00","list":[1,2.5,true,null,[],{}],)"
                               R"("nested":{"z":"tab\there \"q\" \\","a":-0.0,"big":1e300,"n":-7}})";
    const JsonValue document = read_ok(source);
    // Settings use one space a level and raw UTF-8, the undo log two spaces and ASCII escapes, and
    // the canonical form no white space, sorted keys and ASCII escapes. The indented layouts keep
    // the keys in document order.
    const struct {
        const char* name;
        DumpOptions options;
        std::string expected;
    } cases[] = {
        {"settings", SETTINGS_OPTIONS,
         "{\n"
         " \"name\": \"Kestrune \xC3\xA9 \xF0\x9F\x98\x80\",\n"
         " \"list\": [\n  1,\n  2.5,\n  true,\n  null,\n  [],\n  {}\n ],\n"
         " \"nested\": {\n"
         "  \"z\": \"tab\\there \\\"q\\\" \\\\\",\n"
         "  \"a\": -0.0,\n  \"big\": 1e+300,\n  \"n\": -7\n"
         " }\n"
         "}"},
        {"undo log", UNDO_LOG_OPTIONS,
         "{\n"
         "  \"name\": \"Kestrune \\u00e9 \\ud83d\\ude00\",\n"
         "  \"list\": [\n    1,\n    2.5,\n    true,\n    null,\n    [],\n    {}\n  ],\n"
         "  \"nested\": {\n"
         "    \"z\": \"tab\\there \\\"q\\\" \\\\\",\n"
         "    \"a\": -0.0,\n    \"big\": 1e+300,\n    \"n\": -7\n"
         "  }\n"
         "}"},
        {"canonical", CANONICAL_OPTIONS,
         R"({"list":[1,2.5,true,null,[],{}],"name":"Kestrune \u00e9 \ud83d\ude00",)"
         R"("nested":{"a":-0.0,"big":1e+300,"n":-7,"z":"tab\there \"q\" \\"}})"},
    };
    for (const auto& c : cases) {
        const std::string text = dumps(document, c.options);
        EXPECT_EQ(text, c.expected) << c.name;
        const JsonValue again = read_ok(text);
        // Writing the re-read value must give the same bytes, so saving a file repeatedly does not
        // make it drift.
        EXPECT_EQ(dumps(again, c.options), text) << c.name;
        // Sorting changes the order of the entries, so the value read back from the canonical text
        // is not compared with the document directly; the stable text above covers it.
        if (!c.options.sort_keys) {
            EXPECT_EQ(again, document) << c.name;
        }
    }
}

TEST(PyJsonEqual, ComparesByTheStoredValueRules) {
    // Values of different kinds differ even when they are numerically equal, so 1 is not 1.0. The
    // two 30-digit integers differ in the last digit and would round to the same double, so they
    // must be compared as digits. NaN equals NaN and 0.0 differs from -0.0, the reverse of the C++
    // operator on doubles. Array order matters, while the order of object members does not.
    const struct {
        std::string_view a;
        std::string_view b;
        bool equal;
    } cases[] = {
        {"null", "null", true},
        {"true", "true", true},
        {"true", "false", false},
        {"1", "1", true},
        {"1", "1.0", false},
        {"1", "true", false},
        {"1", "\"1\"", false},
        {"123456789012345678901234567890", "123456789012345678901234567890", true},
        {"123456789012345678901234567890", "123456789012345678901234567891", false},
        {"1.0", "1e0", true},
        {"0.1", "0.1", true},
        {"NaN", "NaN", true},
        {"0.0", "-0.0", false},
        {"Infinity", "Infinity", true},
        {"Infinity", "-Infinity", false},
        {"\"a\"", "\"a\"", true},
        {"\"a\"", "\"A\"", false},
        {"\"\\ud800\"", "\"\\ud800\"", true},
        {"\"\\ud800\"", "\"\\ufffd\"", false},
        {"[]", "[]", true},
        {"[1, [2, null]]", "[1, [2, null]]", true},
        {"[1, 2]", "[2, 1]", false},
        {"[1]", "[1, 1]", false},
        {"[]", "{}", false},
        {R"({"a": 1, "b": [2]})", R"({"b": [2], "a": 1})", true},
        {R"({"a": 1})", R"({"a": 1, "b": 2})", false},
        {R"({"a": 1})", R"({"A": 1})", false},
        {R"({"a": 1})", R"({"a": 1.0})", false},
        {R"({"a": {"x": NaN}})", R"({"a": {"x": NaN}})", true},
    };
    for (const auto& c : cases) {
        const auto a = loads(c.a);
        const auto b = loads(c.b);
        ASSERT_TRUE(a.ok() && b.ok()) << c.a << " / " << c.b;
        // Each pair is compared in both directions. Looking up only the left object's members on
        // the right would find {"a": 1} equal to {"a": 1, "b": 2}, and just the swapped call would
        // show the difference.
        EXPECT_EQ(json_equal(*a, *b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(json_equal(*b, *a), c.equal) << c.b << " vs " << c.a;
    }
}

} // namespace
} // namespace kes::base::pyjson
