#pragma once
// The program's JSON dialect: the reader accepts exactly the texts the program's files may hold and
// reports failures with fixed messages and byte positions; the writer gives byte-for-byte stable text.

#include <charconv>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "result.h"

namespace kes::base::pyjson {

// A string exactly as a JSON text or a registry value gave it. Units are kept only when the string
// holds an unpaired surrogate; the text then has U+FFFD in its place and the units are authoritative
// for writing, comparing and ordering.
class JsonStr {
public:
    JsonStr() = default;
    // From UTF-8 text; such a string never has units.
    explicit JsonStr(std::string text) : text_(std::move(text)) {}
    static JsonStr from_units(std::u16string units);
    // From WTF-8 text, such as a Windows name: an unpaired surrogate is kept as its unit.
    static JsonStr from_wtf8(std::string_view text);

    JsonStr(const JsonStr& other);
    JsonStr& operator=(const JsonStr& other);
    JsonStr(JsonStr&&) noexcept = default;
    JsonStr& operator=(JsonStr&&) noexcept = default;

    const std::string& text() const { return text_; }
    const std::u16string* units() const { return units_.get(); }
    // The exact text as WTF-8, an unpaired surrogate included.
    std::string wtf8() const;

    static bool eq(const JsonStr& a, const JsonStr& b);
    friend bool operator==(const JsonStr& a, const JsonStr& b) { return eq(a, b); }

private:
    std::string text_;
    // Units are rare; holding them behind a pointer keeps every other string small.
    std::unique_ptr<std::u16string> units_;
};

// Code point order; a key that is a prefix of the other sorts first.
bool key_less(const JsonStr& a, const JsonStr& b);

// An integer as canonical decimal text, of any length.
struct JsonInt {
    std::string text;
    bool operator==(const JsonInt&) const = default;
};

class JsonValue;
struct JsonEntry;
using JsonArray = std::vector<JsonValue>;

// Entries in insertion order; the reader and the setters keep keys unique.
struct JsonObject {
    std::vector<JsonEntry> entries;

    // The value of the first entry whose key is exactly this text (a key with units never matches).
    const JsonValue* find(std::string_view key) const;
    JsonValue* find(std::string_view key);

    // Replaces the value of an existing key in place, else appends the entry.
    void set(std::string_view key, JsonValue value);
    void set_str(std::string_view key, std::string_view value);
    void set_bool(std::string_view key, bool value);

    bool operator==(const JsonObject&) const = default;
};

enum class JsonKind { Null, Bool, Int, Float, Str, Array, Object };

class JsonValue {
public:
    // Defined below, once JsonEntry is complete: building the variant needs JsonObject's destructor.
    JsonValue() = default;
    explicit JsonValue(bool value);
    explicit JsonValue(const char*) = delete; // would silently become a Bool
    explicit JsonValue(JsonInt value);
    explicit JsonValue(double value);
    explicit JsonValue(JsonStr value);
    explicit JsonValue(JsonArray value);
    explicit JsonValue(JsonObject value);

    JsonKind kind() const { return static_cast<JsonKind>(v_.index()); }
    bool is_null() const { return kind() == JsonKind::Null; }

    // Each gives nothing when the value is of another kind.
    const bool* as_bool() const { return std::get_if<bool>(&v_); }
    const std::string* as_int() const {
        const auto* i = std::get_if<JsonInt>(&v_);
        return i ? &i->text : nullptr;
    }
    const double* as_float() const { return std::get_if<double>(&v_); }
    const JsonStr* as_str() const { return std::get_if<JsonStr>(&v_); }
    const JsonArray* as_array() const { return std::get_if<JsonArray>(&v_); }
    JsonArray* as_array() { return std::get_if<JsonArray>(&v_); }
    const JsonObject* as_object() const { return std::get_if<JsonObject>(&v_); }
    JsonObject* as_object() { return std::get_if<JsonObject>(&v_); }

    // Structural equality; floats compare as doubles, so NaN never equals itself.
    bool operator==(const JsonValue&) const = default;

private:
    std::variant<std::monostate, bool, JsonInt, double, JsonStr, JsonArray, JsonObject> v_;
};

struct JsonEntry {
    JsonStr key;
    JsonValue value;
    bool operator==(const JsonEntry&) const = default;
};

inline JsonValue::JsonValue(bool value) : v_(value) {}
inline JsonValue::JsonValue(JsonInt value) : v_(std::move(value)) {}
inline JsonValue::JsonValue(double value) : v_(value) {}
inline JsonValue::JsonValue(JsonStr value) : v_(std::move(value)) {}
inline JsonValue::JsonValue(JsonArray value) : v_(std::move(value)) {}
inline JsonValue::JsonValue(JsonObject value) : v_(std::move(value)) {}

struct JsonError {
    std::string message;
    std::size_t position = 0; // byte offset into the input
};

struct DumpOptions {
    std::optional<unsigned> indent; // spaces per level; none writes one line
    std::string_view item_separator;
    std::string_view key_separator;
    bool ensure_ascii = false; // escape everything outside ' '..'~'
    bool sort_keys = false;
};

inline constexpr DumpOptions SETTINGS_OPTIONS{1, ",", ": ", false, false};
inline constexpr DumpOptions UNDO_LOG_OPTIONS{2, ",", ": ", true, false};
inline constexpr DumpOptions CANONICAL_OPTIONS{std::nullopt, ",", ":", true, true};

Result<JsonValue, JsonError> loads(std::string_view text);

// Appends the value's text without a final line break; depth is the nesting level of the value.
void write_value(std::string& out, const JsonValue& value, const DumpOptions& options, int depth = 0);
std::string dumps(const JsonValue& value, const DumpOptions& options);

// The shortest text that reads back as the same double ("0.1", "1e+16", "-0.0", "nan", "inf").
std::string float_repr(double value);

// The number an Int holds when it fits T exactly; none for another kind or a number out of range.
template <class T> std::optional<T> int_as(const JsonValue& value) {
    const std::string* digits = value.as_int();
    if (!digits) return std::nullopt;
    T number{};
    const char* end = digits->data() + digits->size();
    const auto [stop, error] = std::from_chars(digits->data(), end, number);
    if (error != std::errc() || stop != end) return std::nullopt;
    return number;
}
template <class T> std::optional<T> int_as(const JsonValue* value) {
    return value ? int_as<T>(*value) : std::nullopt;
}

// Python-style truthiness: null, false, 0, 0.0, "", [] and {} are false; everything else is true.
bool truthy(const JsonValue& value);

// Equality of stored values: kinds must match (1 is not 1.0), integers by their decimal text, floats
// by their bits except that NaN equals NaN (so 0.0 is not -0.0), objects regardless of entry order.
bool json_equal(const JsonValue& a, const JsonValue& b);

} // namespace kes::base::pyjson
