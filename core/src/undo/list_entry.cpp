#include "undo/list_entry.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/utf.h"
#include "reg/codec.h"
#include "undo/history.h"

namespace kes::undo::list_entry {

namespace {

using base::pyjson::JsonObject;
using base::pyjson::JsonValue;

// Unicode White_Space.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string trimmed(std::string_view text) {
    std::size_t first = text.size(), last = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (is_white_space(base::utf::decode_utf8(text, pos, true))) continue;
        first = std::min(first, start);
        last = pos;
    }
    return first < last ? std::string(text.substr(first, last - first)) : std::string();
}

// An item inside a list or an object: strings quoted, everything else as on its own.
std::string item_text(const JsonValue& item) {
    return item.as_str() ? quoted_text(item.as_str()->text()) : value_text(item);
}

bool existed(const JsonObject& op) {
    const JsonValue* value = op.find("existed");
    return value && base::pyjson::json_equal(*value, JsonValue(true));
}

} // namespace

ListEntries parse_list_entries(const JsonValue& value) {
    const std::string text = value_text(value);
    ListEntries entries;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.size(), rest.find(';'));
        const std::string_view piece = rest.substr(0, end);
        rest.remove_prefix(std::min(rest.size(), end + 1));
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) continue;
        std::string name = trimmed(piece.substr(0, equals));
        std::string entry_value = trimmed(piece.substr(equals + 1));
        const auto it =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
        if (it != entries.end()) {
            it->second = std::move(entry_value);
        } else {
            entries.emplace_back(std::move(name), std::move(entry_value));
        }
    }
    return entries;
}

Result<void, UndoError> write_list_entry(reg::Registry& registry, reg::Hive hive, std::string_view path,
                                         std::string_view name, std::string_view entry,
                                         std::optional<std::string_view> value) {
    auto captured = undo::history::reg_op(registry, hive, path, name);
    if (!captured) return fail(UndoError::from_io(captured.error()));
    const JsonObject& op = *captured->as_object();
    ListEntries entries = existed(op) ? parse_list_entries(*op.find("value")) : ListEntries{};
    const auto same_name = [&](const auto& e) { return e.first == entry; };
    if (!value) {
        std::erase_if(entries, same_name);
    } else if (const auto it = std::find_if(entries.begin(), entries.end(), same_name); it != entries.end()) {
        it->second = std::string(*value);
    } else {
        entries.emplace_back(std::string(entry), std::string(*value));
    }
    std::string text;
    for (const auto& [entry_name, entry_value] : entries)
        text += fmt::format("{}={};", entry_name, entry_value);
    auto written =
        reg::codec::encode(registry, hive, path, name, JsonValue(base::pyjson::JsonStr(text)), reg::kRegSz);
    if (!written) return fail(UndoError::from_encode(written.error()));
    return {};
}

std::string value_text(const JsonValue& value) {
    if (!base::pyjson::truthy(value)) return {};
    switch (value.kind()) {
    case base::pyjson::JsonKind::Bool:
        return "True";
    case base::pyjson::JsonKind::Int:
        return *value.as_int();
    case base::pyjson::JsonKind::Float:
        return base::pyjson::float_repr(*value.as_float());
    case base::pyjson::JsonKind::Str:
        return value.as_str()->text();
    case base::pyjson::JsonKind::Array: {
        std::vector<std::string> items;
        for (const JsonValue& item : *value.as_array())
            items.push_back(item_text(item));
        return fmt::format("[{}]", fmt::join(items, ", "));
    }
    case base::pyjson::JsonKind::Object: {
        std::vector<std::string> entries;
        for (const base::pyjson::JsonEntry& entry : value.as_object()->entries)
            entries.push_back(quoted_text(entry.key.text()) + ": " + item_text(entry.value));
        return fmt::format("{{{}}}", fmt::join(entries, ", "));
    }
    case base::pyjson::JsonKind::Null:
        break;
    }
    return {};
}

std::string quoted_text(std::string_view text) {
    const bool double_quotes =
        text.find('\'') != std::string_view::npos && text.find('"') == std::string_view::npos;
    const char quote = double_quotes ? '"' : '\'';
    std::string out(1, quote);
    for (const char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c == quote) out += '\\';
            out += c;
        }
    }
    return out + quote;
}

} // namespace kes::undo::list_entry
