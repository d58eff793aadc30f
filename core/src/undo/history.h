#pragma once
// The undo log "changes.json": one entry per settings change, with the operations that put the
// previous state back. The store reads and rewrites the whole file under the data folder's lock.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/pyjson.h"
#include "ctx.h"
#include "i18n/msg.h"
#include "reg/registry.h"

namespace kes::undo::history {

using base::pyjson::JsonObject;
using base::pyjson::JsonValue;

// The text of a notice; empty for None.
i18n::Msg notice_message(const UndoLogNotice& notice);

struct UndoEntrySpec {
    std::vector<JsonValue> ops; // UndoOp objects, in order
    std::string title;
    std::string group;
    std::string source;
    std::optional<std::string> key;
};

// The error of a log that is busy or can't be read; a full drive and something in the lock file's place
// are told as what they are.
i18n::Msg error_msg();

// Appends one entry; the new entry's id, or the error message (nothing written).
Result<std::string, i18n::Msg> record(History& history, const UndoEntrySpec& request);
// Sets the pairs on every entry with that id and saves.
Result<void, i18n::Msg> update_entry(History& history, std::string_view id,
                                     const std::vector<std::pair<std::string, JsonValue>>& fields);
// The same for every entry whose id is one of ids, in one read and one save of the log.
Result<void, i18n::Msg> update_entries(History& history, const std::vector<std::string>& ids,
                                       const std::vector<std::pair<std::string, JsonValue>>& fields);
// Every entry object in file order, or the error message when the log can't be read (the notice is
// set too).
Result<std::vector<JsonObject>, i18n::Msg> entries(History& history);
// The entries that can still be undone, oldest first, optionally of one key and of one source.
Result<std::vector<JsonObject>, i18n::Msg> pending_entries(History& history,
                                                           std::optional<std::string_view> key,
                                                           std::optional<std::string_view> source);
// The entry's source; older entries without one count as "startup" or "optimize" by their group.
std::optional<std::string> entry_source(const JsonObject& entry);

// The pending notice, which then becomes None.
UndoLogNotice take_notice(History& history);
// Whether this process recorded an operation with the same canonical text.
bool was_recorded(History& history, const JsonValue& op);
void remember_ops(History& history, const std::vector<JsonValue>& ops);

// The current state of a registry value as a "reg" operation (64-bit view).
Result<JsonValue> reg_op(reg::Registry& registry, reg::Hive hive, std::string_view path,
                         std::string_view name);
// Sets key in place: replaces the first entry with that key, else appends.
void set_field(JsonObject& object, std::string_view key, JsonValue value);

// The canonical one-line text by which operations are compared.
std::string canonical_text(const JsonValue& op);

} // namespace kes::undo::history
