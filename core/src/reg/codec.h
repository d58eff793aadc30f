#pragma once
// Registry values as JSON, by one fixed set of rules: string types as strings, DWORD and QWORD as
// unsigned integers, multi-strings as lists of strings, empty data of any other type as null, any
// other data as {"hex": "<lower-case hex>"}. The undo log stores values in this form, so decoding
// and encoding again gives back the data of every value the program changes.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/pyjson.h"
#include "reg/registry.h"

namespace kes::reg::codec {

// The encoder's first view of a JSON value.
struct CodecValue {
    enum class Kind { None, Bool, Int, Str, List, Bytes, Other };

    Kind kind = Kind::None;
    std::string_view type_name = "NoneType";       // as messages name the kind
    bool flag = false;                             // Bool
    const std::string* int_text = nullptr;         // Int: its decimal text
    const base::pyjson::JsonStr* str = nullptr;    // Str
    const base::pyjson::JsonArray* list = nullptr; // List
    Bytes bytes;                                   // Bytes: from the "hex" text
};

// Views the value as the encoder does; an object with a "hex" entry whose value is no hex text
// fails with the message.
Result<CodecValue, std::string> classify(const base::pyjson::JsonValue& value);

// Never fails: any data of any type has a JSON form.
base::pyjson::JsonValue decode(const RegValue& value);

// The data the value becomes for the registry type, or the message why it cannot be one.
Result<Bytes, std::string> encode_data(const base::pyjson::JsonValue& value, std::uint32_t type);

// Why encode wrote nothing: the value does not fit the type (a message), or the registry's error.
using EncodeError = std::variant<std::string, IoError>;
const std::string& error_text(const EncodeError& error);

// Encodes the value for the type and writes it with set_value.
Result<void, EncodeError> encode(Registry& registry, Hive hive, std::string_view path, std::string_view name,
                                 const base::pyjson::JsonValue& value, std::uint32_t type);

// Each byte as two lower-case hex digits.
std::string to_hex(const Bytes& bytes);
// Pairs of hex digits, white space allowed between pairs.
Result<Bytes, std::string> bytes_fromhex(std::string_view text);
// A Bool or an Int as an unsigned number not above maximum.
Result<std::uint64_t, std::string> to_unsigned(const CodecValue& value, std::uint64_t maximum);

// Sets key to an Int holding the value's decimal text (replacing in place, else appending).
void set_u32(base::pyjson::JsonObject& object, std::string_view key, std::uint32_t value);
// The object with key set to the text as a Str.
base::pyjson::JsonObject set_string(base::pyjson::JsonObject object, std::string_view key, std::string text);

} // namespace kes::reg::codec
