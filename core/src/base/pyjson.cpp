#include "pyjson.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "utf.h"

namespace kes::base::pyjson {

namespace {

char32_t combine_surrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Calls emit for each code point of the units; a surrogate pair gives its one code point and an
// unpaired surrogate its own unit value.
template <class Emit> void each_code_point(std::u16string_view units, Emit emit) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (base::utf::is_high_surrogate(u) && i + 1 < units.size() &&
            base::utf::is_low_surrogate(units[i + 1])) {
            emit(combine_surrogates(u, units[++i]));
        } else {
            emit(u);
        }
    }
}

bool has_unpaired_surrogate(std::u16string_view units) {
    bool found = false;
    each_code_point(units, [&](char32_t c) { found = found || base::utf::is_surrogate(c); });
    return found;
}

std::u32string code_points(const JsonStr& s) {
    const auto* units = s.units();
    if (!units) return base::utf::to_utf32(s.text());
    std::u32string out;
    each_code_point(*units, [&](char32_t c) { out.push_back(c); });
    return out;
}

} // namespace

JsonStr JsonStr::from_units(std::u16string units) {
    if (!has_unpaired_surrogate(units)) return JsonStr(base::utf::from_utf16(units));
    JsonStr s(base::utf::from_utf16_lossy(units));
    s.units_ = std::make_unique<std::u16string>(std::move(units));
    return s;
}

JsonStr JsonStr::from_wtf8(std::string_view text) {
    return from_units(base::utf::to_utf16(text));
}

std::string JsonStr::wtf8() const {
    return units_ ? base::utf::from_utf16(*units_) : text_;
}

JsonStr::JsonStr(const JsonStr& other)
    : text_(other.text_), units_(other.units_ ? std::make_unique<std::u16string>(*other.units_) : nullptr) {}

JsonStr& JsonStr::operator=(const JsonStr& other) {
    if (this != &other) *this = JsonStr(other);
    return *this;
}

bool JsonStr::eq(const JsonStr& a, const JsonStr& b) {
    // A string with units has an unpaired surrogate, which no string without units can match.
    if (a.units() || b.units()) return a.units() && b.units() && *a.units() == *b.units();
    return a.text() == b.text();
}

bool key_less(const JsonStr& a, const JsonStr& b) {
    // UTF-8 byte order is code point order, so plain keys need no decoding.
    if (!a.units() && !b.units()) return a.text() < b.text();
    return code_points(a) < code_points(b);
}

const JsonValue* JsonObject::find(std::string_view key) const {
    for (const auto& entry : entries) {
        if (!entry.key.units() && entry.key.text() == key) return &entry.value;
    }
    return nullptr;
}

JsonValue* JsonObject::find(std::string_view key) {
    return const_cast<JsonValue*>(std::as_const(*this).find(key));
}

void JsonObject::set(std::string_view key, JsonValue value) {
    if (auto* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries.push_back({JsonStr(std::string(key)), std::move(value)});
}

void JsonObject::set_str(std::string_view key, std::string_view value) {
    set(key, JsonValue(JsonStr(std::string(value))));
}

void JsonObject::set_bool(std::string_view key, bool value) {
    set(key, JsonValue(value));
}

// ---- Reading ----

namespace {

constexpr std::size_t kMaxDepth = 1000;
constexpr std::size_t kMaxIntDigits = 4300;
// Objects up to this size look keys up by a linear scan; larger ones get a hash index, so that
// reading an object with many keys stays linear.
constexpr std::size_t kIndexedObjectSize = 16;

bool is_whitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes that end a run of plain string content: the quotation mark, the backslash and controls.
constexpr std::array<bool, 256> kStringStops = [] {
    std::array<bool, 256> stops{};
    for (int b = 0; b < 0x20; ++b)
        stops[b] = true;
    stops['"'] = stops['\\'] = true;
    return stops;
}();

// Power of ten of the first significant digit of a valid number text with a nonzero digit.
long long leading_magnitude(std::string_view text) {
    std::size_t i = text[0] == '-' ? 1 : 0;
    const std::size_t int_start = i;
    while (i < text.size() && is_digit(text[i]))
        ++i;
    long long magnitude = static_cast<long long>(i - int_start) - 1;
    if (text[int_start] == '0' && i < text.size() && text[i] == '.') {
        std::size_t first = i + 1;
        while (first < text.size() && text[first] == '0')
            ++first;
        magnitude = -static_cast<long long>(first - i);
    }
    const auto e = text.find_first_of("eE");
    if (e == std::string_view::npos) return magnitude;
    std::size_t d = e + 1;
    const bool negative = text[d] == '-';
    if (text[d] == '-' || text[d] == '+') ++d;
    long long exponent = 0;
    for (; d < text.size(); ++d) {
        if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (text[d] - '0');
    }
    return magnitude + (negative ? -exponent : exponent);
}

// Nearest double; out of range reads as infinity or zero, keeping the sign.
double parse_float(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc::result_out_of_range) return value;
    value = leading_magnitude(text) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return text[0] == '-' ? -value : value;
}

// An open container. Items and entries of all open containers share two stacks in the reader, so
// that a container is allocated once, at its final size, when it closes.
struct Frame {
    bool is_object = false;
    std::size_t start = 0; // the container's first item or entry on the shared stack
    JsonStr key;           // the key whose value is being read
    // Key hash to entry position, built once the object is large; equal keys have equal text, so
    // the text is a valid hash for keys with and without units.
    std::unordered_multimap<std::size_t, std::size_t> index;
};

// Growing the stack must move frames, never copy them.
static_assert(std::is_nothrow_move_constructible_v<Frame>);

std::size_t key_hash(const JsonStr& key) {
    return std::hash<std::string_view>{}(key.text());
}

template <class T> using Parsed = Result<T, JsonError>;
// True when a finished value waits in the reader's value slot, false when the reader stands at the
// next value position.
using Step = Parsed<bool>;

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    Parsed<JsonValue> read() {
        for (;;) {
            skip_whitespace();
            auto value = read_value();
            if (!value) return fail(value.error());
            if (!*value) continue;
            auto done = attach();
            if (!done) return fail(done.error());
            if (*done) return finish();
        }
    }

private:
    static Unexpected<JsonError> error(std::string_view message, std::size_t position) {
        return fail(JsonError{std::string(message), position});
    }

    bool at(char c) const { return pos_ < in_.size() && in_[pos_] == c; }

    void skip_whitespace() {
        while (pos_ < in_.size() && is_whitespace(in_[pos_]))
            ++pos_;
    }

    Parsed<JsonValue> finish() {
        skip_whitespace();
        if (pos_ != in_.size()) return error("extra data", pos_);
        return std::move(value_);
    }

    Step finished(JsonValue value) {
        value_ = std::move(value);
        return true;
    }

    Step read_value() {
        if (pos_ == in_.size()) return error("expecting value", pos_);
        switch (in_[pos_]) {
        case '"': {
            ++pos_;
            JsonStr s;
            auto scanned = scan_string(s);
            if (!scanned) return fail(scanned.error());
            return finished(JsonValue(std::move(s)));
        }
        case '[':
        case '{':
            return open_container();
        case 't':
            return literal("true", JsonValue(true));
        case 'f':
            return literal("false", JsonValue(false));
        case 'n':
            return literal("null", JsonValue());
        case 'N':
            return literal("NaN", JsonValue(std::numeric_limits<double>::quiet_NaN()));
        case 'I':
            return literal("Infinity", JsonValue(std::numeric_limits<double>::infinity()));
        case '-':
            if (in_.substr(pos_).starts_with("-Infinity")) {
                return literal("-Infinity", JsonValue(-std::numeric_limits<double>::infinity()));
            }
            return read_number();
        default:
            if (is_digit(in_[pos_])) return read_number();
            return error("expecting value", pos_);
        }
    }

    Step literal(std::string_view word, JsonValue value) {
        if (!in_.substr(pos_).starts_with(word)) return error("expecting value", pos_);
        pos_ += word.size();
        return finished(std::move(value));
    }

    void skip_digits() {
        while (pos_ < in_.size() && is_digit(in_[pos_]))
            ++pos_;
    }

    bool digit_at(std::size_t i) const { return i < in_.size() && is_digit(in_[i]); }

    Step read_number() {
        const std::size_t start = pos_;
        if (at('-')) ++pos_;
        if (!digit_at(pos_)) return error("expecting value", start);
        const std::size_t digits_start = pos_;
        if (at('0')) {
            ++pos_;
        } else {
            skip_digits();
        }
        const std::size_t digits = pos_ - digits_start;
        bool is_float = false;
        if (at('.') && digit_at(pos_ + 1)) {
            ++pos_;
            skip_digits();
            is_float = true;
        }
        if (at('e') || at('E')) {
            std::size_t i = pos_ + 1;
            if (i < in_.size() && (in_[i] == '+' || in_[i] == '-')) ++i;
            if (digit_at(i)) {
                pos_ = i;
                skip_digits();
                is_float = true;
            }
        }
        const std::string_view text = in_.substr(start, pos_ - start);
        if (is_float) return finished(JsonValue(parse_float(text)));
        if (digits > kMaxIntDigits) return error("integer too long", start);
        return finished(JsonValue(JsonInt{text == "-0" ? "0" : std::string(text)}));
    }

    // At the bracket. An empty container is finished at once; otherwise the reader is left at the
    // first item (after the first key, for an object).
    Step open_container() {
        const bool is_object = in_[pos_] == '{';
        ++pos_;
        if (stack_.size() == kMaxDepth) return error("nesting too deep", pos_);
        stack_.push_back({is_object, is_object ? entries_.size() : items_.size(), {}, {}});
        skip_whitespace();
        if (at(is_object ? '}' : ']')) {
            ++pos_;
            return finished(pop());
        }
        if (!is_object) return false;
        auto key = read_key();
        if (!key) return fail(key.error());
        return false;
    }

    JsonValue pop() {
        Frame& top = stack_.back();
        JsonValue value = top.is_object ? JsonValue(JsonObject{take_from(entries_, top.start)})
                                        : JsonValue(take_from(items_, top.start));
        stack_.pop_back();
        return value;
    }

    template <class T> static std::vector<T> take_from(std::vector<T>& stack, std::size_t start) {
        const auto first = stack.begin() + static_cast<std::ptrdiff_t>(start);
        std::vector<T> taken(std::make_move_iterator(first), std::make_move_iterator(stack.end()));
        stack.erase(first, stack.end());
        return taken;
    }

    // Adds the pending key and the finished value to the object; a key already present keeps its
    // place and takes the new value.
    void put(Frame& top) {
        JsonStr& key = top.key;
        const std::size_t count = entries_.size() - top.start;
        if (count < kIndexedObjectSize) {
            for (std::size_t i = top.start; i < entries_.size(); ++i) {
                if (JsonStr::eq(entries_[i].key, key)) {
                    entries_[i].value = std::move(value_);
                    return;
                }
            }
            entries_.push_back(JsonEntry{std::move(key), std::move(value_)});
            return;
        }
        if (top.index.empty()) {
            for (std::size_t i = top.start; i < entries_.size(); ++i)
                top.index.emplace(key_hash(entries_[i].key), i);
        }
        const std::size_t h = key_hash(key);
        for (auto [it, end] = top.index.equal_range(h); it != end; ++it) {
            if (JsonStr::eq(entries_[it->second].key, key)) {
                entries_[it->second].value = std::move(value_);
                return;
            }
        }
        top.index.emplace(h, entries_.size());
        entries_.push_back(JsonEntry{std::move(key), std::move(value_)});
    }

    Parsed<bool> read_key() {
        if (!at('"')) return error("expecting property name enclosed in double quotes", pos_);
        ++pos_;
        auto scanned = scan_string(stack_.back().key);
        if (!scanned) return fail(scanned.error());
        skip_whitespace();
        if (!at(':')) return error("expecting ':' delimiter", pos_);
        ++pos_;
        return true;
    }

    // Adds the finished value to the open container and reads on through separators and closing
    // brackets. True when the top-level value is finished.
    Parsed<bool> attach() {
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            if (top.is_object) {
                put(top);
            } else {
                items_.push_back(std::move(value_));
            }
            skip_whitespace();
            if (at(',')) {
                ++pos_;
                if (!top.is_object) return false;
                skip_whitespace();
                auto key = read_key();
                if (!key) return fail(key.error());
                return false;
            }
            if (!at(top.is_object ? '}' : ']')) return error("expecting ',' delimiter", pos_);
            ++pos_;
            value_ = pop();
        }
        return true;
    }

    // After the opening quotation mark. Unpaired surrogates are collected in their WTF-8 form and
    // turned into units at the closing quote.
    Parsed<bool> scan_string(JsonStr& out) {
        std::string text;
        bool unpaired = false;
        for (;;) {
            const std::size_t run_start = pos_;
            unsigned char high_bits = 0;
            while (pos_ < in_.size() && !kStringStops[static_cast<unsigned char>(in_[pos_])]) {
                high_bits |= static_cast<unsigned char>(in_[pos_]);
                ++pos_;
            }
            if (pos_ == in_.size()) return error("unterminated string", pos_);
            const char stop = in_[pos_];
            if (stop != '"' && stop != '\\') return error("invalid control character", pos_);
            const std::string_view run = in_.substr(run_start, pos_ - run_start);
            if ((high_bits & 0x80) && !base::utf::is_valid_utf8(run)) return error("invalid UTF-8", pos_);
            text.append(run);
            ++pos_;
            if (stop == '"') break;
            auto escaped = scan_escape(text, unpaired);
            if (!escaped) return fail(escaped.error());
        }
        out = unpaired ? JsonStr::from_units(base::utf::to_utf16(text)) : JsonStr(std::move(text));
        return true;
    }

    // After a backslash.
    Parsed<bool> scan_escape(std::string& text, bool& unpaired) {
        if (pos_ == in_.size()) return error("unterminated string", pos_);
        const char c = in_[pos_++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            text.push_back(c);
            return true;
        case 'b':
            text.push_back('\b');
            return true;
        case 'f':
            text.push_back('\f');
            return true;
        case 'n':
            text.push_back('\n');
            return true;
        case 'r':
            text.push_back('\r');
            return true;
        case 't':
            text.push_back('\t');
            return true;
        case 'u':
            return scan_unicode_escape(text, unpaired);
        default:
            return error("invalid \\escape", pos_ - 1);
        }
    }

    std::optional<char32_t> hex_unit(std::size_t i) const {
        if (in_.size() - i < 4) return std::nullopt;
        char32_t unit = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            const int d = hex_digit(in_[k]);
            if (d < 0) return std::nullopt;
            unit = unit * 16 + static_cast<char32_t>(d);
        }
        return unit;
    }

    // After "\u". A high surrogate pairs only with an immediately following escaped low surrogate;
    // otherwise the reader goes back to the second escape and reads it on its own.
    Parsed<bool> scan_unicode_escape(std::string& text, bool& unpaired) {
        const auto unit = hex_unit(pos_);
        if (!unit) return error("invalid \\uXXXX escape", pos_);
        pos_ += 4;
        if (base::utf::is_high_surrogate(*unit) && in_.substr(pos_).starts_with("\\u")) {
            const auto low = hex_unit(pos_ + 2);
            if (low && base::utf::is_low_surrogate(*low)) {
                pos_ += 6;
                base::utf::append_utf8(text, combine_surrogates(*unit, *low));
                return true;
            }
        }
        unpaired = unpaired || base::utf::is_surrogate(*unit);
        base::utf::append_utf8(text, *unit);
        return true;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<Frame> stack_;
    std::vector<JsonValue> items_;
    std::vector<JsonEntry> entries_;
    JsonValue value_; // the value just finished
};

} // namespace

Result<JsonValue, JsonError> loads(std::string_view text) {
    return Reader(text).read();
}

// ---- Writing ----

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void write_unit_escape(std::string& out, char32_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kHexDigits[(unit >> shift) & 0xF]);
}

void write_char(std::string& out, char32_t c, bool ensure_ascii) {
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    }
    if (c < 0x20) return write_unit_escape(out, c);
    if (c < 0x7F) return out.push_back(static_cast<char>(c));
    if (!ensure_ascii) return base::utf::append_utf8(out, c);
    if (c < 0x10000) return write_unit_escape(out, c);
    const char32_t offset = c - 0x10000;
    write_unit_escape(out, 0xD800 + (offset >> 10));
    write_unit_escape(out, 0xDC00 + (offset & 0x3FF));
}

bool is_plain_byte(unsigned char b, bool ensure_ascii) {
    return b >= 0x20 && b != '"' && b != '\\' && (b < 0x7F || (b == 0x7F && !ensure_ascii));
}

void write_text(std::string& out, std::string_view text, bool ensure_ascii) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t run_start = pos;
        while (pos < text.size() && is_plain_byte(static_cast<unsigned char>(text[pos]), ensure_ascii))
            ++pos;
        out.append(text, run_start, pos - run_start);
        if (pos < text.size()) write_char(out, base::utf::decode_utf8(text, pos), ensure_ascii);
    }
}

// An unpaired surrogate is escaped as its own unit, or written as U+FFFD when the output is UTF-8.
void write_units(std::string& out, std::u16string_view units, bool ensure_ascii) {
    each_code_point(units, [&](char32_t c) {
        write_char(out, base::utf::is_surrogate(c) && !ensure_ascii ? base::utf::kReplacement : c,
                   ensure_ascii);
    });
}

void write_string(std::string& out, const JsonStr& s, bool ensure_ascii) {
    out.push_back('"');
    if (const auto* units = s.units()) {
        write_units(out, *units, ensure_ascii);
    } else {
        write_text(out, s.text(), ensure_ascii);
    }
    out.push_back('"');
}

void write_float(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value > 0 ? "Infinity" : "-Infinity";
    } else {
        out += float_repr(value);
    }
}

void write_newline_indent(std::string& out, const DumpOptions& options, int depth) {
    if (!options.indent) return;
    out.push_back('\n');
    out.append(static_cast<std::size_t>(*options.indent) * static_cast<std::size_t>(depth), ' ');
}

template <class Items, class WriteItem>
void write_items(std::string& out, char open, char close, const Items& items, const DumpOptions& options,
                 int depth, WriteItem write_item) {
    out.push_back(open);
    if (items.empty()) {
        out.push_back(close);
        return;
    }
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += options.item_separator;
        first = false;
        write_newline_indent(out, options, depth + 1);
        write_item(item);
    }
    write_newline_indent(out, options, depth);
    out.push_back(close);
}

void write_object(std::string& out, const JsonObject& object, const DumpOptions& options, int depth) {
    const auto write_entry = [&](const JsonEntry& entry) {
        write_string(out, entry.key, options.ensure_ascii);
        out += options.key_separator;
        write_value(out, entry.value, options, depth + 1);
    };
    if (!options.sort_keys) return write_items(out, '{', '}', object.entries, options, depth, write_entry);
    std::vector<const JsonEntry*> sorted;
    sorted.reserve(object.entries.size());
    for (const auto& entry : object.entries)
        sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const JsonEntry* a, const JsonEntry* b) { return key_less(a->key, b->key); });
    write_items(out, '{', '}', sorted, options, depth, [&](const JsonEntry* entry) { write_entry(*entry); });
}

} // namespace

void write_value(std::string& out, const JsonValue& value, const DumpOptions& options, int depth) {
    switch (value.kind()) {
    case JsonKind::Null:
        out += "null";
        return;
    case JsonKind::Bool:
        out += *value.as_bool() ? "true" : "false";
        return;
    case JsonKind::Int:
        out += *value.as_int();
        return;
    case JsonKind::Float:
        return write_float(out, *value.as_float());
    case JsonKind::Str:
        return write_string(out, *value.as_str(), options.ensure_ascii);
    case JsonKind::Array:
        return write_items(out, '[', ']', *value.as_array(), options, depth,
                           [&](const JsonValue& item) { write_value(out, item, options, depth + 1); });
    case JsonKind::Object:
        return write_object(out, *value.as_object(), options, depth);
    }
}

std::string dumps(const JsonValue& value, const DumpOptions& options) {
    std::string out;
    write_value(out, value, options);
    return out;
}

std::string float_repr(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    std::string out = std::signbit(value) ? "-" : "";
    if (value == 0) return out + "0.0";
    // Scientific form without a precision gives the shortest round-trip digits: "d[.ddd]e±XX".
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
    const std::size_t e = sci.find('e');
    int exponent = 0;
    std::from_chars(sci.data() + e + 2, sci.data() + sci.size(), exponent);
    if (sci[e + 1] == '-') exponent = -exponent;
    if (exponent < -4 || exponent >= 16) return out.append(sci);
    std::string digits(1, sci[0]);
    if (e > 1) digits.append(sci.substr(2, e - 2));
    if (exponent < 0)
        return out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    const auto int_digits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() > int_digits) {
        return out.append(digits, 0, int_digits).append(".").append(digits, int_digits);
    }
    return out.append(digits).append(int_digits - digits.size(), '0').append(".0");
}

bool truthy(const JsonValue& value) {
    switch (value.kind()) {
    case JsonKind::Null:
        return false;
    case JsonKind::Bool:
        return *value.as_bool();
    case JsonKind::Int:
        return *value.as_int() != "0";
    case JsonKind::Float:
        return !(*value.as_float() == 0.0);
    case JsonKind::Str:
        return !value.as_str()->text().empty() || value.as_str()->units() != nullptr;
    case JsonKind::Array:
        return !value.as_array()->empty();
    case JsonKind::Object:
        return !value.as_object()->entries.empty();
    }
    return false;
}

namespace {

bool floats_equal(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool objects_equal(const JsonObject& a, const JsonObject& b) {
    if (a.entries.size() != b.entries.size()) return false;
    return std::all_of(a.entries.begin(), a.entries.end(), [&](const JsonEntry& x) {
        return std::any_of(b.entries.begin(), b.entries.end(), [&](const JsonEntry& y) {
            return JsonStr::eq(x.key, y.key) && json_equal(x.value, y.value);
        });
    });
}

} // namespace

bool json_equal(const JsonValue& a, const JsonValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case JsonKind::Null:
        return true;
    case JsonKind::Bool:
        return *a.as_bool() == *b.as_bool();
    case JsonKind::Int:
        return *a.as_int() == *b.as_int();
    case JsonKind::Float:
        return floats_equal(*a.as_float(), *b.as_float());
    case JsonKind::Str:
        return JsonStr::eq(*a.as_str(), *b.as_str());
    case JsonKind::Array:
        return std::equal(a.as_array()->begin(), a.as_array()->end(), b.as_array()->begin(),
                          b.as_array()->end(), json_equal);
    case JsonKind::Object:
        return objects_equal(*a.as_object(), *b.as_object());
    }
    return false;
}

} // namespace kes::base::pyjson
