/*
 * Checks the conversion between raw registry data and JSON values in both directions, and the
 * writing of converted values. Tables give decode() bytes and a type and compare the JSON value,
 * or give encode_data() JSON text and a type and compare either the bytes or the exact error
 * message. A round-trip test joins the two, because data that was decoded has to encode back
 * unchanged. encode() runs against a registry that records writes, which shows that a value that
 * cannot be converted never reaches it. The remaining tests take the smaller conversions and the
 * JSON object setters on their own.
 */
#include "reg/codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kes::reg::codec {
namespace {

using base::pyjson::JsonValue;

// Text that does not parse marks the test as failed and yields a default value, so the caller's
// loop can go on to its other rows.
JsonValue json(std::string_view text) {
    auto value = base::pyjson::loads(text);
    EXPECT_TRUE(value.ok()) << text;
    return value.ok() ? std::move(value).value() : JsonValue();
}

std::string canonical(const JsonValue& value) {
    return base::pyjson::dumps(value, base::pyjson::CANONICAL_OPTIONS);
}

// Takes int so that characters and numbers up to 0xFF can be mixed in one list; each is cut to a
// byte.
Bytes bytes(std::initializer_list<int> list) {
    Bytes out;
    for (const int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Records the writes the encoder makes; a test may make set_value fail.
class RecordingRegistry final : public Registry {
public:
    // Holds its own copies of path and name, because set_value receives only views that need not
    // outlive the call.
    struct Write {
        Hive hive;
        std::string path;
        std::string name;
        RegValue value;
    };
    std::vector<Write> writes;
    std::optional<IoError> set_error;

    // Apart from set_value, the methods here are fixed answers: lookups find nothing, deletes
    // succeed, and none of them is recorded.
    Result<bool> key_exists(Hive, std::string_view, RegView) override { return false; }
    Result<std::optional<RegValue>> read_value(Hive, std::string_view, std::string_view, RegView) override {
        return std::optional<RegValue>();
    }
    Result<void> set_value(Hive hive, std::string_view path, std::string_view name,
                           const RegValue& value) override {
        // Comes before the recording, so a refused write leaves no entry in writes.
        if (set_error) return fail(*set_error);
        writes.push_back({hive, std::string(path), std::string(name), value});
        return {};
    }
    Result<void> delete_value(Hive, std::string_view, std::string_view) override { return {}; }
    Result<KeyInfo> query_info(Hive, std::string_view) override { return KeyInfo{}; }
    Result<void> delete_key(Hive, std::string_view) override { return {}; }
    Result<std::vector<NamedValue>> list_values(Hive, std::string_view, RegView) override {
        return std::vector<NamedValue>();
    }
    Result<std::vector<std::string>> list_subkeys(Hive, std::string_view, RegView) override {
        return std::vector<std::string>();
    }
};

// Numbers are little-endian and tolerate a wrong length. Missing high bytes count as zero, so 01
// 02 is 0x0201 = 513, and bytes past the type's width are ignored, so 01 00 00 00 FF is 1.
TEST(CodecDecode, EveryTypeHasItsJsonForm) {
    const struct {
        std::uint32_t type;
        // String data is read as UTF-16 units up to the first zero unit, and an odd last byte is
        // dropped: 'a' 0 'b' gives "a", and a single byte gives "". The terminator may be missing,
        // as in the "hi" row.
        Bytes data;
        // In a string list, a zero unit ends an item and one more ends the list, so an empty item
        // in the middle is kept: a, 0, 0, b, 0, 0 gives "a", "", "b". Types without a form of
        // their own become an object with hex text, while empty binary data becomes null rather
        // than empty hex.
        std::string expected; // JSON text
    } cases[] = {
        {kRegDword, bytes({0xFF, 0xFF, 0xFF, 0xFF}), "4294967295"},
        {kRegDword, {}, "0"},
        {kRegDword, bytes({0x01, 0x02}), "513"},
        {kRegDword, bytes({0x01, 0, 0, 0, 0xFF}), "1"},
        {kRegQword, {}, "0"},
        {kRegQword, Bytes(8, 0xFF), "18446744073709551615"},
        {kRegQword, bytes({0x01, 0x02}), "513"},
        {kRegSz, bytes({'a', 0, 'b', 0, 'c', 0, 0, 0, 'd', 0, 'e', 0, 'f', 0}), R"("abc")"},
        {kRegSz, {}, R"("")"},
        {kRegSz, bytes({'a'}), R"("")"},
        {kRegSz, bytes({'a', 0, 'b'}), R"("a")"},
        {kRegSz, bytes({'h', 0, 'i', 0}), R"("hi")"},
        {kRegSz, bytes({0x00, 0xD8}), R"("\ud800")"},
        {kRegSz, bytes({0x3D, 0xD8, 0x00, 0xDE, 0, 0}), R"("\ud83d\ude00")"},
        {kRegExpandSz, bytes({'%', 0, 'T', 0, '%', 0, 0, 0}), R"("%T%")"},
        {kRegMultiSz, {}, "[]"},
        {kRegMultiSz, bytes({'a'}), "[]"},
        {kRegMultiSz, bytes({0, 0}), "[]"},
        {kRegMultiSz, bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}), R"(["a","b"])"},
        {kRegMultiSz, bytes({'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0}), R"(["a","","b"])"},
        {kRegMultiSz, bytes({'a', 0, 'b', 0}), R"(["ab"])"},
        {kRegMultiSz, bytes({'a', 0, 0, 0, 'b', 0}), R"(["a","b"])"},
        {kRegMultiSz, bytes({0, 0xDC, 0, 0, 0, 0}), R"(["\udc00"])"},
        {kRegBinary, bytes({0x00, 0xAB}), R"({"hex":"00ab"})"},
        {kRegBinary, {}, "null"},
        {kRegNone, {}, "null"},
        {kRegNone, bytes({0x10}), R"({"hex":"10"})"},
        {5, bytes({0x12, 0x34, 0x56, 0x78}), R"({"hex":"12345678"})"},
        {12345, bytes({0xFE}), R"({"hex":"fe"})"},
    };
    for (const auto& c : cases) {
        const JsonValue decoded = decode(RegValue{c.data, c.type});
        // Compares the parsed values, not their text, so the spelling of the expected JSON does
        // not matter.
        EXPECT_EQ(decoded, json(c.expected))
            << "type " << c.type << " expected " << c.expected << ", got " << canonical(decoded);
    }
}

TEST(CodecDecode, StringWithUnpairedSurrogateKeepsItsUnits) {
    const JsonValue decoded = decode(RegValue{bytes({'a', 0, 0x00, 0xD8, 0, 0}), kRegSz});
    const base::pyjson::JsonStr* s = decoded.as_str();
    ASSERT_NE(s, nullptr);
    // A lone surrogate has no valid UTF-8 form, so the string must offer its UTF-16 units for
    // nothing to be lost.
    ASSERT_NE(s->units(), nullptr);
    EXPECT_EQ(*s->units(), std::u16string(u"a\xD800"));
    // The encoder adds the terminator that decoding removed and writes the lone unit 0xD800 as it
    // stands.
    EXPECT_EQ(encode_data(decoded, kRegSz).value(), bytes({'a', 0, 0x00, 0xD8, 0, 0}));
}

// Accepted numbers run from 0 to the largest the type holds, and bools count as 1 and 0. Null
// stands for the empty value of the type: zero bytes of full width for numbers, a bare terminator
// for strings and lists, and no bytes for binary data. The messages are compared whole, so a
// change in their wording fails here.
TEST(CodecEncode, DataOrExactMessagePerType) {
    // Forty nines do not fit in 128 bits. That is why the negative form is reported as too big
    // rather than as negative: the signed 128-bit range is checked before the sign. The rows at
    // -2^127 and one below it mark that border.
    const std::string forty_digits(40, '9');
    const struct {
        std::string value; // JSON text
        std::uint32_t type;
        // Strings gain a two-byte terminator. In lists each item gains one and the list gains
        // another, so [] takes 2 bytes and [""] takes 4, which keeps the two apart.
        std::optional<Bytes> data;
        // Positions count from 0 in the hex text. Whitespace may stand between pairs but not
        // inside one, so "0 0ab" fails at 1. With an odd number of digits the failure is at the
        // end of the text, so "abc" fails at 3. A lone surrogate gives the message without a
        // position.
        std::string message; // when data is none
    } cases[] = {
        {"4294967295", kRegDword, bytes({0xFF, 0xFF, 0xFF, 0xFF}), ""},
        {"0", kRegDword, Bytes(4, 0), ""},
        {"4294967296", kRegDword, std::nullopt, "int too big to convert"},
        {"-1", kRegDword, std::nullopt, "can't convert negative int to unsigned"},
        {"-" + forty_digits, kRegDword, std::nullopt, "int too big to convert"},
        {forty_digits, kRegQword, std::nullopt, "int too big to convert"},
        {"-170141183460469231731687303715884105728", kRegQword, std::nullopt,
         "can't convert negative int to unsigned"},
        {"-170141183460469231731687303715884105729", kRegQword, std::nullopt, "int too big to convert"},
        {"170141183460469231731687303715884105727", kRegQword, std::nullopt, "int too big to convert"},
        {"18446744073709551615", kRegQword, Bytes(8, 0xFF), ""},
        {"18446744073709551616", kRegQword, std::nullopt, "int too big to convert"},
        {"4294967296", kRegQword, bytes({0, 0, 0, 0, 1, 0, 0, 0}), ""},
        {"true", kRegDword, bytes({1, 0, 0, 0}), ""},
        {"false", kRegQword, Bytes(8, 0), ""},
        {"null", kRegDword, Bytes(4, 0), ""},
        {"null", kRegQword, Bytes(8, 0), ""},
        {"1.0", kRegDword, std::nullopt,
         "Objects of type 'float' can not be used as this registry value type"},
        {R"("5")", kRegDword, std::nullopt,
         "Objects of type 'str' can not be used as this registry value type"},
        {"[]", kRegQword, std::nullopt, "Objects of type 'list' can not be used as this registry value type"},
        {R"({"hex":"00"})", kRegDword, std::nullopt,
         "Objects of type 'bytes' can not be used as this registry value type"},
        {"{}", kRegDword, std::nullopt, "Objects of type 'dict' can not be used as this registry value type"},
        {R"("abc")", kRegSz, bytes({'a', 0, 'b', 0, 'c', 0, 0, 0}), ""},
        {R"("")", kRegSz, bytes({0, 0}), ""},
        {"null", kRegExpandSz, bytes({0, 0}), ""},
        {R"("\u00e9\ud83d\ude00")", kRegExpandSz, bytes({0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}), ""},
        {R"("\ud800")", kRegSz, bytes({0x00, 0xD8, 0, 0}), ""},
        {"1", kRegSz, std::nullopt, "Objects of type 'int' can not be used as this registry value type"},
        {"true", kRegExpandSz, std::nullopt,
         "Objects of type 'bool' can not be used as this registry value type"},
        {R"({"hex":"00ab"})", kRegSz, std::nullopt,
         "Objects of type 'bytes' can not be used as this registry value type"},
        {"[]", kRegMultiSz, bytes({0, 0}), ""},
        {"null", kRegMultiSz, bytes({0, 0}), ""},
        {R"([""])", kRegMultiSz, bytes({0, 0, 0, 0}), ""},
        {R"(["a","b"])", kRegMultiSz, bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}), ""},
        {R"(["a",1])", kRegMultiSz, std::nullopt,
         "Objects of type 'int' can not be used as a REG_MULTI_SZ item"},
        {R"(["a",{"hex":"00"}])", kRegMultiSz, std::nullopt,
         "Objects of type 'dict' can not be used as a REG_MULTI_SZ item"},
        {"[null]", kRegMultiSz, std::nullopt,
         "Objects of type 'NoneType' can not be used as a REG_MULTI_SZ item"},
        {"[[]]", kRegMultiSz, std::nullopt, "Objects of type 'list' can not be used as a REG_MULTI_SZ item"},
        {R"("a")", kRegMultiSz, std::nullopt,
         "Objects of type 'str' can not be used as this registry value type"},
        {R"({"hex":"00 AB"})", kRegBinary, bytes({0x00, 0xAB}), ""},
        {R"({"hex":"00ab"})", kRegBinary, bytes({0x00, 0xAB}), ""},
        {R"({"hex":" 00\t\nAB\r"})", kRegBinary, bytes({0x00, 0xAB}), ""},
        {R"({"hex":""})", kRegBinary, Bytes{}, ""},
        {R"({"hex":"0 0ab"})", kRegBinary, std::nullopt,
         "non-hexadecimal number found in fromhex() arg at position 1"},
        {R"({"hex":"abc"})", kRegBinary, std::nullopt,
         "non-hexadecimal number found in fromhex() arg at position 3"},
        {R"({"hex":"xyz"})", kRegBinary, std::nullopt,
         "non-hexadecimal number found in fromhex() arg at position 0"},
        {R"({"a":1,"hex":"01"})", kRegBinary, bytes({0x01}), ""},
        {"null", kRegBinary, Bytes{}, ""},
        {"null", kRegNone, Bytes{}, ""},
        {R"({"hex":"0102"})", 5, bytes({1, 2}), ""},
        {R"({"hex":"ff"})", 12345, bytes({0xFF}), ""},
        {"{}", kRegBinary, std::nullopt,
         "Objects of type 'dict' can not be used as this registry value type"},
        {R"("00")", kRegBinary, std::nullopt,
         "Objects of type 'str' can not be used as this registry value type"},
        {"7", kRegNone, std::nullopt, "Objects of type 'int' can not be used as this registry value type"},
        // The hex entry is looked at before the type, whatever the type.
        {R"({"hex":5})", kRegBinary, std::nullopt, "fromhex() argument must be str, not int"},
        {R"({"hex":5})", kRegSz, std::nullopt, "fromhex() argument must be str, not int"},
        {R"({"hex":null})", kRegDword, std::nullopt, "fromhex() argument must be str, not NoneType"},
        {R"({"hex":[]})", kRegBinary, std::nullopt, "fromhex() argument must be str, not list"},
        {R"({"hex":1.5})", kRegBinary, std::nullopt, "fromhex() argument must be str, not float"},
        {R"({"hex":{"hex":"00"}})", kRegBinary, std::nullopt, "fromhex() argument must be str, not dict"},
        {R"({"hex":"0g"})", kRegSz, std::nullopt,
         "non-hexadecimal number found in fromhex() arg at position 1"},
        {R"({"hex":"\ud800"})", kRegBinary, std::nullopt, "non-hexadecimal number found in fromhex() arg"},
    };
    for (const auto& c : cases) {
        const auto data = encode_data(json(c.value), c.type);
        if (c.data) {
            ASSERT_TRUE(data.ok()) << c.value << " for type " << c.type << ": " << data.error();
            EXPECT_EQ(*data, *c.data) << c.value << " for type " << c.type;
        } else {
            ASSERT_FALSE(data.ok()) << c.value << " for type " << c.type;
            EXPECT_EQ(data.error(), c.message) << c.value << " for type " << c.type;
        }
    }
}

// The undo log keeps decoded values and writes them back with the encoder.
TEST(CodecEncode, DecodedFormsEncodeBackToTheSameData) {
    // The strings and lists here are fully terminated because decoding drops terminators and
    // encoding always adds them; unterminated data would come back longer. The two zero-filled
    // lists check that 2 bytes return through [] and 4 bytes through [""].
    const RegValue values[] = {
        {bytes({'a', 0, 'b', 0, 0, 0}), kRegSz},
        {bytes({0, 0}), kRegSz},
        {bytes({0x00, 0xDC, 'x', 0, 0, 0}), kRegExpandSz},
        {bytes({0x78, 0x56, 0x34, 0x12}), kRegDword},
        {bytes({1, 2, 3, 4, 5, 6, 7, 8}), kRegQword},
        {bytes({'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0}), kRegMultiSz},
        {bytes({0, 0}), kRegMultiSz},
        {bytes({0, 0, 0, 0}), kRegMultiSz},
        {bytes({0x00, 0xAB, 0xFF}), kRegBinary},
        {{}, kRegBinary},
        {{}, kRegNone},
        {bytes({9}), 12345},
    };
    for (const RegValue& value : values) {
        // The type has to be kept beside the decoded value, since JSON does not carry it: a 4-byte
        // and an 8-byte number both decode to a plain integer, and binary data looks the same as
        // data of type 12345.
        const auto back = encode_data(decode(value), value.type);
        ASSERT_TRUE(back.ok()) << "type " << value.type << ": " << back.error();
        EXPECT_EQ(*back, value.data) << "type " << value.type << " via " << canonical(decode(value));
    }
}

TEST(CodecEncode, WritesTheEncodedValueWithSetValue) {
    RecordingRegistry registry;
    const auto written = encode(registry, Hive::LocalMachine, "SOFTWARE\\K", "V", json("7"), kRegDword);
    ASSERT_TRUE(written.ok()) << error_text(written.error());
    ASSERT_EQ(registry.writes.size(), 1u);
    EXPECT_EQ(registry.writes[0].hive, Hive::LocalMachine);
    EXPECT_EQ(registry.writes[0].path, "SOFTWARE\\K");
    EXPECT_EQ(registry.writes[0].name, "V");
    // The recorded value carries the encoded bytes together with the type: 7 becomes 07 00 00 00.
    EXPECT_EQ(registry.writes[0].value, (RegValue{bytes({7, 0, 0, 0}), kRegDword}));
}

TEST(CodecEncode, MessageWritesNothingAndRegistryErrorPassesUnchanged) {
    RecordingRegistry registry;
    const auto refused = encode(registry, Hive::CurrentUser, "K", "V", json(R"("x")"), kRegDword);
    ASSERT_FALSE(refused.ok());
    // The error is one of two kinds: text when the value cannot be converted, or the registry's
    // own IoError. Callers can tell from the kind whether a write was attempted.
    ASSERT_TRUE(std::holds_alternative<std::string>(refused.error()));
    EXPECT_EQ(error_text(refused.error()),
              "Objects of type 'str' can not be used as this registry value type");
    EXPECT_TRUE(registry.writes.empty());

    registry.set_error = IoError::from_os(5, "Access is denied.");
    // The value 1 converts without trouble, so the failure can only come from set_value.
    const auto denied = encode(registry, Hive::LocalMachine, "K", "V", json("1"), kRegDword);
    ASSERT_FALSE(denied.ok());
    ASSERT_TRUE(std::holds_alternative<IoError>(denied.error()));
    const IoError& error = std::get<IoError>(denied.error());
    // System code 5 is mapped to a kind, while the code itself is kept and appended to the text.
    EXPECT_EQ(error.kind, IoErrorKind::PermissionDenied);
    EXPECT_EQ(error.code, 5u);
    EXPECT_EQ(error_text(denied.error()), "Access is denied. (os error 5)");
}

// The maximum itself is allowed: 5 passes against 5 and 6 does not. Null is refused here although
// encode_data() turns it into zero bytes, so that meaning of null is not to_unsigned()'s.
TEST(CodecConversions, ToUnsignedAgainstTheMaximum) {
    const struct {
        std::string value;
        std::uint64_t maximum;
        std::optional<std::uint64_t> number;
        std::string message;
    } cases[] = {
        {"5", 5, 5, ""},
        {"6", 5, std::nullopt, "int too big to convert"},
        {"0", 0, 0, ""},
        {"true", 0, 1, ""}, // a bool is always within the maximum
        {"false", 0, 0, ""},
        {"-1", 5, std::nullopt, "can't convert negative int to unsigned"},
        {R"({"hex":"01"})", 5, std::nullopt,
         "Objects of type 'bytes' can not be used as this registry value type"},
        {"null", 5, std::nullopt, "Objects of type 'NoneType' can not be used as this registry value type"},
    };
    for (const auto& c : cases) {
        // classify() has to succeed first, as it turns the JSON value into the form that
        // to_unsigned() takes; the hex object, for example, is already bytes by then, as its
        // message shows.
        const auto classified = classify(json(c.value));
        ASSERT_TRUE(classified.ok()) << c.value;
        const auto n = to_unsigned(*classified, c.maximum);
        if (c.number) {
            ASSERT_TRUE(n.ok()) << c.value << ": " << n.error();
            EXPECT_EQ(*n, *c.number) << c.value;
        } else {
            ASSERT_FALSE(n.ok()) << c.value;
            EXPECT_EQ(n.error(), c.message) << c.value;
        }
    }
}

TEST(CodecConversions, HexTextBothWays) {
    // Output is in lower case with two digits per byte, so 0x0F gives "0f". Reading accepts both
    // cases.
    EXPECT_EQ(to_hex(bytes({0x00, 0x0F, 0xA0, 0xFF})), "000fa0ff");
    EXPECT_EQ(bytes_fromhex("000FA0ff").value(), bytes({0x00, 0x0F, 0xA0, 0xFF}));
    // Vertical tab, form feed and carriage return are skipped like spaces.
    EXPECT_EQ(bytes_fromhex("\x0b\x0c 01 \x0d").value(), bytes({0x01}));
    // Multi-byte text fails at its first byte.
    EXPECT_EQ(bytes_fromhex("01\xC3\xA9").error(),
              "non-hexadecimal number found in fromhex() arg at position 2");
    // The missing second digit is reported at position 1, just past the end of the text.
    EXPECT_EQ(bytes_fromhex("0").error(), "non-hexadecimal number found in fromhex() arg at position 1");
}

TEST(CodecSetters, ReplaceInPlaceOrAppend) {
    base::pyjson::JsonObject object;
    set_u32(object, "a", 4294967295u);
    // set_u32 changes the object in place, but set_string takes it over and returns it, so the
    // result must be assigned back or the entries are lost.
    object = set_string(std::move(object), "b", "text");
    set_u32(object, "b", 7);
    object = set_string(std::move(object), "a", "first");
    // Setting an existing key replaces its value, even with one of another type, and keeps its
    // place: "a" stays first although it was written last.
    EXPECT_EQ(canonical(JsonValue(object)), R"({"a":"first","b":7})");
    ASSERT_EQ(object.entries.size(), 2u);
    EXPECT_EQ(object.entries[0].key.text(), "a");
    EXPECT_EQ(object.entries[1].key.text(), "b");
    set_u32(object, "c", 4294967295u);
    // A new key goes to the end, and the largest 32-bit value keeps its unsigned reading instead
    // of turning into -1.
    EXPECT_EQ(*object.entries[2].value.as_int(), "4294967295");
}

} // namespace
} // namespace kes::reg::codec
