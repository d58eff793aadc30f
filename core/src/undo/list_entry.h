#pragma once
// The "name=value;" lists that some registry values hold: read leniently, and one entry set or removed
// while the others keep their order. Tweaks write entries through it and the undo runner puts them back.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/pyjson.h"
#include "base/result.h"
#include "reg/registry.h"
#include "undo/undo.h"

namespace kes::undo::list_entry {

using ListEntries = std::vector<std::pair<std::string, std::string>>;

// The (name, value) entries of a "name=value;" list, in order; a repeated name keeps its first place
// and takes the last value.
ListEntries parse_list_entries(const base::pyjson::JsonValue& value);
// Sets the entry of that name to the value, or removes it without a value, keeping the other
// entries and their order, and writes the list back as a string value.
Result<void, UndoError> write_list_entry(reg::Registry& registry, reg::Hive hive, std::string_view path,
                                         std::string_view name, std::string_view entry,
                                         std::optional<std::string_view> value);

// The text of a JSON value; every value that counts as false gives the empty text.
std::string value_text(const base::pyjson::JsonValue& value);
// The text in single quotes, or in double quotes when it holds a single quote and no double quote.
std::string quoted_text(std::string_view text);

} // namespace kes::undo::list_entry
