#include "reg/codec.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/utf.h"

namespace kes::reg::codec {

namespace {

using base::pyjson::JsonKind;
using base::pyjson::JsonStr;
using base::pyjson::JsonValue;

std::string not_for_type(std::string_view type_name) {
    return "Objects of type '" + std::string(type_name) + "' can not be used as this registry value type";
}

std::string_view kind_name(JsonKind kind) {
    switch (kind) {
    case JsonKind::Null:
        return "NoneType";
    case JsonKind::Bool:
        return "bool";
    case JsonKind::Int:
        return "int";
    case JsonKind::Float:
        return "float";
    case JsonKind::Str:
        return "str";
    case JsonKind::Array:
        return "list";
    case JsonKind::Object:
        break;
    }
    return "dict";
}

std::u16string units_of(const JsonStr& s) {
    return s.units() ? *s.units() : base::utf::to_utf16(s.text());
}

// Little-endian UTF-16 units, each as two bytes.
std::u16string read_units(const Bytes& data) {
    std::u16string units(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    return units;
}

void append_units(Bytes& out, std::u16string_view units) {
    for (const char16_t u : units) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
}

void append_zero_unit(Bytes& out) {
    out.insert(out.end(), 2, 0);
}

std::uint64_t read_little_endian(const Bytes& data, std::size_t width) {
    std::uint64_t n = 0;
    const std::size_t count = std::min(data.size(), width);
    for (std::size_t i = 0; i < count; ++i)
        n |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    return n;
}

Bytes little_endian(std::uint64_t n, std::size_t width) {
    Bytes out(width);
    for (std::size_t i = 0; i < width; ++i)
        out[i] = static_cast<std::uint8_t>(n >> (8 * i));
    return out;
}

JsonValue decode_string(const Bytes& data) {
    std::u16string units = read_units(data);
    units.resize(std::min(units.size(), units.find(u'\0')));
    return JsonValue(JsonStr::from_units(std::move(units)));
}

JsonValue decode_multi_string(const Bytes& data) {
    std::u16string units = read_units(data);
    if (!units.empty() && units.back() == u'\0') units.pop_back();
    base::pyjson::JsonArray strings;
    std::size_t p = 0;
    while (p < units.size()) {
        const std::size_t end = std::min(units.size(), units.find(u'\0', p));
        strings.emplace_back(JsonStr::from_units(units.substr(p, end - p)));
        p = end + 1;
    }
    return JsonValue(std::move(strings));
}

JsonValue decode_int(const Bytes& data, std::size_t width) {
    return JsonValue(base::pyjson::JsonInt{std::to_string(read_little_endian(data, width))});
}

Result<Bytes, std::string> encode_string(const CodecValue& value) {
    Bytes out;
    if (value.kind == CodecValue::Kind::Str) {
        append_units(out, units_of(*value.str));
    } else if (value.kind != CodecValue::Kind::None) {
        return fail(not_for_type(value.type_name));
    }
    append_zero_unit(out);
    return out;
}

Result<Bytes, std::string> encode_multi_string(const CodecValue& value) {
    Bytes out;
    if (value.kind == CodecValue::Kind::None) {
        append_zero_unit(out);
        return out;
    }
    if (value.kind != CodecValue::Kind::List) return fail(not_for_type(value.type_name));
    for (const JsonValue& item : *value.list) {
        const JsonStr* s = item.as_str();
        if (!s) {
            return fail("Objects of type '" + std::string(kind_name(item.kind())) +
                        "' can not be used as a REG_MULTI_SZ item");
        }
        append_units(out, units_of(*s));
        append_zero_unit(out);
    }
    append_zero_unit(out);
    return out;
}

Result<Bytes, std::string> encode_number(const CodecValue& value, std::size_t width) {
    if (value.kind == CodecValue::Kind::None) return Bytes(width, 0);
    const std::uint64_t maximum =
        width == 4 ? std::numeric_limits<std::uint32_t>::max() : std::numeric_limits<std::uint64_t>::max();
    const auto n = to_unsigned(value, maximum);
    if (!n) return fail(n.error());
    return little_endian(*n, width);
}

Result<Bytes, std::string> encode_binary(CodecValue value) {
    if (value.kind == CodecValue::Kind::None) return Bytes{};
    if (value.kind != CodecValue::Kind::Bytes) return fail(not_for_type(value.type_name));
    return std::move(value.bytes);
}

bool is_hex_whitespace(char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string bad_hex_at(std::size_t position) {
    return "non-hexadecimal number found in fromhex() arg at position " + std::to_string(position);
}

// The number an Int's decimal text stands for, when it fits a signed 128-bit number.
std::optional<__int128> parse_int128(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // The magnitude may reach 2^127 when negative; it is built up as an unsigned number.
    const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 127) - (negative ? 0 : 1);
    unsigned __int128 magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<__int128>(magnitude);
    return magnitude == 0 ? 0 : -static_cast<__int128>(magnitude - 1) - 1;
}

} // namespace

Result<CodecValue, std::string> classify(const JsonValue& value) {
    CodecValue out;
    out.type_name = kind_name(value.kind());
    switch (value.kind()) {
    case JsonKind::Null:
        out.kind = CodecValue::Kind::None;
        break;
    case JsonKind::Bool:
        out.kind = CodecValue::Kind::Bool;
        out.flag = *value.as_bool();
        break;
    case JsonKind::Int:
        out.kind = CodecValue::Kind::Int;
        out.int_text = value.as_int();
        break;
    case JsonKind::Float:
        out.kind = CodecValue::Kind::Other;
        break;
    case JsonKind::Str:
        out.kind = CodecValue::Kind::Str;
        out.str = value.as_str();
        break;
    case JsonKind::Array:
        out.kind = CodecValue::Kind::List;
        out.list = value.as_array();
        break;
    case JsonKind::Object: {
        out.kind = CodecValue::Kind::Other;
        const JsonValue* hex = value.as_object()->find("hex");
        if (!hex) break;
        const JsonStr* text = hex->as_str();
        if (!text) return fail("fromhex() argument must be str, not " + std::string(kind_name(hex->kind())));
        if (text->units()) return fail(std::string("non-hexadecimal number found in fromhex() arg"));
        auto bytes = bytes_fromhex(text->text());
        if (!bytes) return fail(bytes.error());
        out.kind = CodecValue::Kind::Bytes;
        out.type_name = "bytes";
        out.bytes = std::move(*bytes);
        break;
    }
    }
    return out;
}

JsonValue decode(const RegValue& value) {
    switch (value.type) {
    case kRegSz:
    case kRegExpandSz:
        return decode_string(value.data);
    case kRegDword:
        return decode_int(value.data, 4);
    case kRegQword:
        return decode_int(value.data, 8);
    case kRegMultiSz:
        return decode_multi_string(value.data);
    default:
        if (value.data.empty()) return JsonValue();
        return JsonValue(set_string(base::pyjson::JsonObject{}, "hex", to_hex(value.data)));
    }
}

Result<Bytes, std::string> encode_data(const JsonValue& value, std::uint32_t type) {
    auto classified = classify(value);
    if (!classified) return fail(classified.error());
    switch (type) {
    case kRegSz:
    case kRegExpandSz:
        return encode_string(*classified);
    case kRegDword:
        return encode_number(*classified, 4);
    case kRegQword:
        return encode_number(*classified, 8);
    case kRegMultiSz:
        return encode_multi_string(*classified);
    default:
        return encode_binary(std::move(*classified));
    }
}

const std::string& error_text(const EncodeError& error) {
    if (const auto* message = std::get_if<std::string>(&error)) return *message;
    return std::get<IoError>(error).text;
}

Result<void, EncodeError> encode(Registry& registry, Hive hive, std::string_view path, std::string_view name,
                                 const JsonValue& value, std::uint32_t type) {
    auto data = encode_data(value, type);
    if (!data) return fail(EncodeError(data.error()));
    auto written = registry.set_value(hive, path, name, RegValue{std::move(*data), type});
    if (!written) return fail(EncodeError(written.error()));
    return {};
}

std::string to_hex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

Result<Bytes, std::string> bytes_fromhex(std::string_view text) {
    Bytes out;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && is_hex_whitespace(text[i]))
            ++i;
        if (i == text.size()) return out;
        const int high = hex_digit(text[i]);
        if (high < 0) return fail(bad_hex_at(i));
        const int low = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
        if (low < 0) return fail(bad_hex_at(i + 1));
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
        i += 2;
    }
}

Result<std::uint64_t, std::string> to_unsigned(const CodecValue& value, std::uint64_t maximum) {
    if (value.kind == CodecValue::Kind::Bool) return std::uint64_t{value.flag ? 1u : 0u};
    if (value.kind != CodecValue::Kind::Int) return fail(not_for_type(value.type_name));
    const auto n = parse_int128(*value.int_text);
    if (!n) return fail(std::string("int too big to convert"));
    if (*n < 0) return fail(std::string("can't convert negative int to unsigned"));
    if (*n > static_cast<__int128>(maximum)) return fail(std::string("int too big to convert"));
    return static_cast<std::uint64_t>(*n);
}

void set_u32(base::pyjson::JsonObject& object, std::string_view key, std::uint32_t value) {
    object.set(key, JsonValue(base::pyjson::JsonInt{std::to_string(value)}));
}

base::pyjson::JsonObject set_string(base::pyjson::JsonObject object, std::string_view key, std::string text) {
    object.set(key, JsonValue(JsonStr(std::move(text))));
    return object;
}

} // namespace kes::reg::codec
