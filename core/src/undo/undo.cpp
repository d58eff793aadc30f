#include "undo.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "base/logging.h"
#include "base/unicode.h"
#include "history.h"
#include "list_entry.h"
#include "system/power.h"

namespace kes::undo {

namespace {

using base::pyjson::JsonArray;
using base::pyjson::JsonObject;
using base::pyjson::JsonValue;
using system::power::PowerControl;
using Replay = Result<void, UndoError>;

constexpr std::string_view kTarget = "kes_core::optimizer";
constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kNoPowerFunction = 50; // what set_ac_power_mode answers without the library
constexpr std::size_t kMarkBatches = 8;        // the most saves of the log a run makes to mark its entries

UndoOutcome ok() {
    return {};
}

UndoOutcome failed(std::string text) {
    return {UndoOutcome::Kind::Failed, std::move(text)};
}

UndoOutcome needs_admin(std::string text) {
    return {UndoOutcome::Kind::NeedsAdmin, std::move(text)};
}

UndoOutcome outcome_from(const Replay& replayed) {
    return replayed ? ok() : outcome_of(replayed.error());
}

UndoOutcome outcome_from(const Result<void>& done) {
    return done ? ok() : outcome_of(UndoError::from_io(done.error()));
}

const std::string* plain(const JsonValue* value) {
    const base::pyjson::JsonStr* text = value ? value->as_str() : nullptr;
    return text && !text->units() ? &text->text() : nullptr;
}

const std::string* plain_field(const JsonObject& object, std::string_view key) {
    return plain(object.find(key));
}

// The value's items; none when it is absent or not a list.
const JsonArray& items_of(const JsonValue* value) {
    static const JsonArray kNone;
    const JsonArray* items = value ? value->as_array() : nullptr;
    return items ? *items : kNone;
}

bool truthy_field(const JsonObject& object, std::string_view key) {
    const JsonValue* value = object.find(key);
    return value && base::pyjson::truthy(*value);
}

bool is_json_bool(const JsonObject& object, std::string_view key, bool wanted) {
    const JsonValue* value = object.find(key);
    return value && base::pyjson::json_equal(*value, JsonValue(wanted));
}

Result<reg::Hive, UndoError> hive_field(const JsonObject& op) {
    const std::string* text = plain_field(op, "hive");
    if (text && *text == "HKCU") return reg::Hive::CurrentUser;
    if (text && *text == "HKLM") return reg::Hive::LocalMachine;
    return fail(UndoError::bad_field("hive"));
}

// A registry value's name as recorded, an unpaired surrogate kept.
Result<std::string, UndoError> name_field(const JsonObject& op, std::string_view key) {
    const JsonValue* value = op.find(key);
    const base::pyjson::JsonStr* text = value ? value->as_str() : nullptr;
    if (!text) return fail(UndoError::bad_field(key));
    return text->wtf8();
}

Result<const std::string*, UndoError> text_field(const JsonObject& op, std::string_view key) {
    const std::string* text = plain_field(op, key);
    if (!text) return fail(UndoError::bad_field(key));
    return text;
}

// The registry type number a stored "type" gives, read as an unsigned 32-bit integer.
Result<std::uint32_t, UndoError> registry_type(const JsonValue& type) {
    std::string_view kind;
    switch (type.kind()) {
    case base::pyjson::JsonKind::Bool:
        return *type.as_bool() ? 1u : 0u;
    case base::pyjson::JsonKind::Int: {
        const auto n = base::pyjson::int_as<std::int64_t>(type);
        if (!n || *n < 0 || *n > kU32Max) return fail(UndoError::message("registry type out of range"));
        return static_cast<std::uint32_t>(*n);
    }
    case base::pyjson::JsonKind::Null:
        kind = "NoneType";
        break;
    case base::pyjson::JsonKind::Float:
        kind = "float";
        break;
    case base::pyjson::JsonKind::Str:
        kind = "str";
        break;
    case base::pyjson::JsonKind::Array:
        kind = "list";
        break;
    case base::pyjson::JsonKind::Object:
        kind = "dict";
        break;
    }
    return fail(UndoError::message(fmt::format("'{}' object cannot be interpreted as an integer", kind)));
}

Replay delete_reg_value(reg::Registry& registry, reg::Hive hive, const std::string& path,
                        const std::string& name, const JsonObject& op) {
    auto deleted = reg::call_ignoring_not_found(registry, &reg::Registry::delete_value, hive, path, name);
    if (!deleted) return fail(UndoError::from_io(deleted.error()));
    // Only a key the change itself created goes, and only while it is empty.
    if (!is_json_bool(op, "key_existed", false)) return {};
    auto removed = reg::delete_key_if_empty(registry, hive, path);
    if (!removed) return fail(UndoError::from_io(removed.error()));
    return {};
}

Replay write_reg_value(reg::Registry& registry, reg::Hive hive, const std::string& path,
                       const std::string& name, const JsonObject& op) {
    const JsonValue* value = op.find("value");
    if (!value) return fail(UndoError::bad_field("value"));
    const JsonValue* type = op.find("type");
    if (!type) return fail(UndoError::bad_field("type"));
    const auto type_number = registry_type(*type);
    if (!type_number) return fail(type_number.error());
    auto written = reg::codec::encode(registry, hive, path, name, *value, *type_number);
    if (!written) return fail(UndoError::from_encode(written.error()));
    return {};
}

Replay restore_list_entry(reg::Registry& registry, const JsonObject& op) {
    const auto hive = hive_field(op);
    if (!hive) return fail(hive.error());
    const auto path = text_field(op, "path");
    if (!path) return fail(path.error());
    const auto name = text_field(op, "name");
    if (!name) return fail(name.error());
    const auto key = text_field(op, "key");
    if (!key) return fail(key.error());
    const std::string* old = is_json_bool(op, "had_key", true) ? plain_field(op, "old") : nullptr;
    auto written = list_entry::write_list_entry(registry, *hive, **path, **name, **key,
                                                old ? std::optional<std::string_view>(*old) : std::nullopt);
    if (!written) return written;
    const auto now = undo::history::reg_op(registry, *hive, **path, **name);
    if (!now) return fail(UndoError::from_io(now.error()));
    if (truthy_field(op, "value_existed")) return {};
    const JsonValue* value = now->as_object()->find("value");
    if (!list_entry::parse_list_entries(value ? *value : JsonValue()).empty()) return {};
    // The value did not exist before and holds nothing now: it goes, and so may its key.
    JsonObject reg_value;
    reg_value.set_str("op", "reg");
    for (std::string_view field : {"hive", "path", "name"})
        reg_value.set(field, *op.find(field));
    reg_value.set_bool("existed", false);
    const JsonValue* key_existed = op.find("key_existed");
    reg_value.set("key_existed", key_existed ? *key_existed : JsonValue());
    return replay_reg_op(registry, JsonValue(std::move(reg_value)));
}

UndoOutcome replay_spi(Spi& spi, const JsonObject& op) {
    const JsonValue* set = op.find("set");
    const auto code = set ? base::pyjson::int_as<std::int64_t>(*set) : std::nullopt;
    if (!code || *code < 0 || *code > kU32Max) return failed("bad spi op");
    return outcome_from(spi.set_flag(static_cast<std::uint32_t>(*code), truthy_field(op, "value")));
}

// The integers of the list that fit in 32 bits, in order; other items are skipped.
std::vector<std::int32_t> mouse_values(const JsonArray& live) {
    std::vector<std::int32_t> values;
    for (const JsonValue& item : live) {
        const auto n = base::pyjson::int_as<std::int64_t>(item);
        if (n && *n >= std::numeric_limits<std::int32_t>::min() &&
            *n <= std::numeric_limits<std::int32_t>::max())
            values.push_back(static_cast<std::int32_t>(*n));
    }
    return values;
}

UndoOutcome replay_mouse(Ctx& ctx, const JsonObject& op) {
    for (const JsonValue& item : items_of(op.find("reg"))) {
        if (auto replayed = replay_reg_op(*ctx.registry, item); !replayed) return outcome_from(replayed);
    }
    const std::vector<std::int32_t> values = mouse_values(items_of(op.find("live")));
    if (values.size() != 3) return failed("bad mouse op");
    return outcome_from(ctx.spi->set_mouse(MouseParams{values[0], values[1], values[2]}));
}

UndoOutcome replay_power(PowerControl* power, const JsonObject& op) {
    const std::string* previous = plain_field(op, "previous");
    if (!previous) return failed("malformed undo op");
    if (!power) return failed("could not switch power plan back");
    const std::string_view target =
        power->query_scheme(*previous) ? std::string_view(*previous) : system::power::kBalancedPlan;
    if (!power->set_active(target)) return failed("could not switch power plan back");
    const std::string own(system::power::kOwnHighPerformancePlan);
    if (truthy_field(op, "created") && power->query_scheme(own) &&
        !power->run_powercfg({"-delete", own}).first)
        return failed("could not remove the extra power plan");
    return ok();
}

UndoOutcome replay_power_ac_mode(PowerControl* power, const JsonObject& op) {
    const std::string* previous = plain_field(op, "previous");
    if (!previous) return failed("malformed undo op");
    const std::uint32_t code =
        power ? power->set_ac_power_mode(base::unicode::ascii_lower(*previous)) : kNoPowerFunction;
    if (code == 0) return ok();
    if (code == kAccessDenied) return needs_admin("putting the power mode back needs admin");
    return failed("could not put the plugged-in power mode back");
}

UndoOutcome replay_power_ac_index(Ctx& ctx, const JsonObject& op) {
    const std::string* stored_scheme = plain_field(op, "scheme");
    if (!stored_scheme) return failed("malformed undo op");
    const std::string scheme = base::unicode::ascii_lower(*stored_scheme);
    if (!ctx.machine->is_admin()) return needs_admin("putting the power values back needs admin");
    PowerControl* power = ctx.power.get();
    for (const JsonValue& item : items_of(op.find("values"))) {
        const JsonArray* triple = item.as_array();
        const auto value =
            triple && triple->size() == 3 ? base::pyjson::int_as<std::int64_t>((*triple)[2]) : std::nullopt;
        if (!value || *value < 0 || *value > kU32Max) return failed("bad power values");
        const std::string* subgroup = plain(&(*triple)[0]);
        const std::string* setting = plain(&(*triple)[1]);
        if (!power || !power->set_ac_value_index(scheme, subgroup ? *subgroup : "", setting ? *setting : "",
                                                 static_cast<std::uint32_t>(*value)))
            return failed("could not put the plugged-in power values back");
    }
    // Windows applies changed values of the active plan only when it is activated again.
    if (power && power->active_scheme() == scheme) (void)power->set_active(scheme);
    return ok();
}

// The "op" text quoted, with quotes, backslashes and control characters escaped.
std::string op_text(const JsonObject& op) {
    const std::string* kind = plain_field(op, "op");
    if (!kind) return "(the operation has no plain-string \"op\")";
    std::string out = "\"";
    for (const char c : *kind) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", byte);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

UndoOutcome replay_op(Ctx& ctx, const JsonObject& op) {
    const std::string* kind = plain_field(op, "op");
    const std::string_view name = kind ? std::string_view(*kind) : std::string_view();
    if (name == "reg") return outcome_from(replay_reg_op(*ctx.registry, JsonValue(op)));
    if (name == "reg_flag") return outcome_from(restore_list_entry(*ctx.registry, op));
    if (name == "spi") return replay_spi(*ctx.spi, op);
    if (name == "spi_anim") return outcome_from(ctx.spi->set_animation(truthy_field(op, "value")));
    if (name == "sticky_hotkey") return outcome_from(ctx.spi->set_sticky_keys(truthy_field(op, "was_on")));
    if (name == "mouse") return replay_mouse(ctx, op);
    if (name == "power") return replay_power(ctx.power.get(), op);
    if (name == "power_ac_mode") return replay_power_ac_mode(ctx.power.get(), op);
    if (name == "power_ac_index") return replay_power_ac_index(ctx, op);
    return failed(fmt::format("unknown undo op {}", op_text(op)));
}

struct PreparedEntry {
    std::string id;
    JsonArray ops;
    std::optional<std::string> source;
};

// None for a malformed entry: no plain-string id, or an "undo" that is not a list.
std::optional<PreparedEntry> prepare(JsonObject entry) {
    const std::string* id = plain_field(entry, "id");
    if (!id) return std::nullopt;
    PreparedEntry prepared{*id, {}, undo::history::entry_source(entry)};
    if (JsonValue* undo = entry.find("undo")) {
        JsonArray* ops = undo->as_array();
        if (!ops) return std::nullopt;
        prepared.ops = std::move(*ops);
    }
    return prepared;
}

bool allowed(Ctx& ctx, ReplayCheck may_replay, const JsonValue& op,
             const std::optional<std::string>& source) {
    return op.as_object() && (undo::history::was_recorded(*ctx.history, op) || may_replay(op, source));
}

UndoOutcome replay_entry(Ctx& ctx, ReplayCheck may_replay, const PreparedEntry& entry) {
    for (auto op = entry.ops.rbegin(); op != entry.ops.rend(); ++op) {
        if (!allowed(ctx, may_replay, *op, entry.source))
            return {UndoOutcome::Kind::NotAllowed, "undo op not allowed"};
        UndoOutcome outcome = replay_op(ctx, *op->as_object());
        if (outcome.kind != UndoOutcome::Kind::Ok) return outcome;
    }
    return ok();
}

// Puts the entry back; true when every operation was, so that it may be marked undone.
bool undo_one(Ctx& ctx, ReplayCheck may_replay, const std::optional<PreparedEntry>& entry,
              UndoSummary& summary) {
    const auto is_allowed = [&](const JsonValue& op) { return allowed(ctx, may_replay, op, entry->source); };
    if (!entry || !std::all_of(entry->ops.begin(), entry->ops.end(), is_allowed)) {
        ++summary.failed;
        return false;
    }
    const UndoOutcome outcome = replay_entry(ctx, may_replay, *entry);
    if (outcome.kind == UndoOutcome::Kind::NeedsAdmin) {
        ++summary.needs_admin;
        return false;
    }
    if (outcome.kind != UndoOutcome::Kind::Ok) {
        base::logging::error(kTarget, "Undo of one entry failed: {}", outcome.text);
        ++summary.failed;
        return false;
    }
    return true;
}

// Marks the entries put back since the last mark, in one save of the log.
void mark_undone(Ctx& ctx, std::vector<std::string>& ids, UndoSummary& summary) {
    if (ids.empty()) return;
    const auto marked = undo::history::update_entries(*ctx.history, ids, {{"undone", JsonValue(true)}});
    const auto count = static_cast<std::uint32_t>(ids.size());
    ids.clear();
    if (!marked) {
        base::logging::error(kTarget, "Undo applied but the log couldn't be updated: {}",
                             i18n::render(marked.error(), i18n::Lang::En));
        summary.failed += count;
        summary.unmarked += count;
        return;
    }
    summary.undone += count;
}

} // namespace

UndoError UndoError::from_io(IoError error) {
    UndoError out;
    out.kind = Kind::Io;
    out.io = std::move(error);
    return out;
}

UndoError UndoError::from_encode(const reg::codec::EncodeError& error) {
    if (const auto* io = std::get_if<IoError>(&error)) return from_io(*io);
    return message(std::get<std::string>(error));
}

UndoError UndoError::message(std::string text) {
    UndoError out;
    out.kind = Kind::Message;
    out.text = std::move(text);
    return out;
}

UndoError UndoError::bad_field(std::string_view field) {
    UndoError out;
    out.kind = Kind::BadField;
    out.text = std::string(field);
    return out;
}

std::string UndoError::describe() const {
    switch (kind) {
    case Kind::Io:
        return io.text;
    case Kind::BadField:
        return fmt::format("bad registry undo op: {}", text);
    case Kind::Message:
        break;
    }
    return text;
}

UndoOutcome outcome_of(const UndoError& error) {
    if (error.kind == UndoError::Kind::Io && error.io.kind == IoErrorKind::PermissionDenied)
        return needs_admin(error.describe());
    return failed(error.describe());
}

UndoSummary undo_entries(Ctx& ctx, std::vector<JsonObject> entries, ReplayCheck may_replay,
                         const UndoProgress& progress) {
    std::vector<std::optional<PreparedEntry>> prepared;
    prepared.reserve(entries.size());
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        prepared.push_back(prepare(std::move(*entry)));
    // Each save rewrites the whole log, so a long run marks its entries in a few batches, each once its
    // entries are put back: an entry marked undone always is, and one a kill leaves unmarked stays
    // pending and is put back again by the next run.
    const std::size_t batch = std::max<std::size_t>(1, (prepared.size() + kMarkBatches - 1) / kMarkBatches);
    std::vector<std::string> put_back;
    UndoSummary summary;
    for (std::uint32_t step = 0; step < prepared.size(); ++step) {
        if (progress) progress(step, i18n::Msg::text("Putting things back…"));
        if (undo_one(ctx, may_replay, prepared[step], summary)) put_back.push_back(prepared[step]->id);
        if (put_back.size() >= batch) mark_undone(ctx, put_back, summary);
    }
    mark_undone(ctx, put_back, summary);
    // The broadcast waits on every window, so it goes once for the whole run.
    if (summary.undone != 0) ctx.spi->broadcast_change();
    return summary;
}

Result<void, UndoError> replay_reg_op(reg::Registry& registry, const base::pyjson::JsonValue& value) {
    const base::pyjson::JsonObject* op = value.as_object();
    if (!op) return fail(UndoError::bad_field("op"));
    const base::pyjson::JsonValue* existed = op->find("existed");
    if (!existed) return fail(UndoError::bad_field("existed"));
    const auto hive = undo::hive_field(*op);
    if (!hive) return fail(hive.error());
    const auto path = undo::text_field(*op, "path");
    if (!path) return fail(path.error());
    const auto name = undo::name_field(*op, "name");
    if (!name) return fail(name.error());
    if (!base::pyjson::truthy(*existed)) return undo::delete_reg_value(registry, *hive, **path, *name, *op);
    return undo::write_reg_value(registry, *hive, **path, *name, *op);
}

} // namespace kes::undo
