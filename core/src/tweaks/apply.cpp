/*
 * Brings one catalogue entry's settings to their wanted state and reports the state of tweaks,
 * passing steps through overloads picked by std::visit. capture turns a live setting into a JSON
 * undo operation, is_set compares that operation with the wanted state, and write makes the
 * change. apply_tweak runs them in the order capture, compare, record, write, so a failure to read
 * or record ends it before the first write. The status functions use the first two stages plus
 * power and hibernation checks, and match tweaks to undo entries by key. The registry, system
 * settings and undo history are shared through Ctx.
 */
#include "tweaks/apply.h"

#include <algorithm>
#include <charconv>
#include <set>

#include <fmt/format.h>

#include "base/logging.h"
#include "reg/codec.h"
#include "system/power.h"
#include "tweaks/allowlist.h"
#include "undo/history.h"

namespace kes::tweaks::apply {

namespace {

using base::pyjson::json_equal;
using base::pyjson::JsonArray;
using base::pyjson::JsonInt;
using base::pyjson::JsonObject;
using base::pyjson::JsonStr;
using base::pyjson::JsonValue;
using undo::UndoError;
using undo::list_entry::ListEntries;
using undo::list_entry::parse_list_entries;
using undo::list_entry::write_list_entry;

constexpr std::string_view kTarget = "kes_core::tweaks::apply";
// This bit stands for the keyboard shortcut, apart from Sticky Keys itself being on. Flags of 0x5
// give 0x5 & 0x4 = 0x4, so the shortcut is on; flags of 0x1 give 0, so it is off.
constexpr std::uint32_t kStickyHotkeyActive = 0x4; // SKF_HOTKEYACTIVE

using StepWrite = Result<void, UndoError>;

// JSON integers are kept as decimal text, which is why hibernation_status can compare one with "0"
// directly.
JsonValue int_json(std::int64_t n) {
    return JsonValue(JsonInt{std::to_string(n)});
}

JsonValue str_json(std::string_view text) {
    return JsonValue(JsonStr(std::string(text)));
}

// A missing key counts as not equal, so an incomplete capture leads to a write and is not taken as
// already set.
bool field_equals(const JsonObject& object, std::string_view key, const JsonValue& wanted) {
    const JsonValue* value = object.find(key);
    return value && json_equal(*value, wanted);
}

std::optional<std::int64_t> int_field(const JsonObject& object, std::string_view key) {
    return base::pyjson::int_as<std::int64_t>(object.find(key));
}

std::string_view hive_text(reg::Hive hive) {
    return hive == reg::Hive::CurrentUser ? "HKCU" : "HKLM";
}

IoError unknown_effect(std::string_view name) {
    return IoError::make(IoErrorKind::InvalidInput, fmt::format("unknown visual effect {}", name));
}

// A name outside the catalogue's table becomes an InvalidInput error, which pending_steps turns
// into Refused before anything is written.
Result<SpiCodes> codes_of(const SpiFlag& step) {
    const auto codes = spi_codes_for(step.name);
    if (!codes) return fail(unknown_effect(step.name));
    return *codes;
}

// The registry type and JSON form the step writes.
std::pair<std::uint32_t, JsonValue> wanted_value(const RegistryValue& step) {
    // The alternative held by the variant picks the type, and std::get throws if it is neither of
    // the two. is_set and write both take their pair from here, so the check and the write cannot
    // disagree on type or form.
    if (const auto* number = std::get_if<std::uint32_t>(&step.data))
        return {reg::kRegDword, int_json(*number)};
    return {reg::kRegSz, str_json(std::get<std::string_view>(step.data))};
}

std::optional<std::string> list_entry_value(const ListEntries& entries, std::string_view name) {
    // Names are compared byte for byte, so case counts, and the first match wins if a name occurs
    // twice. An empty result means the entry is absent, which differs from an entry with empty
    // text.
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
    if (it == entries.end()) return std::nullopt;
    return it->second;
}

// Captures, one per step kind.

Result<JsonValue> capture(Ctx& ctx, const RegistryValue& step) {
    return undo::history::reg_op(*ctx.registry, step.hive, step.path, step.name);
}

// The list sits inside one registry value, so the whole value is read and then cut down to a
// single entry. If the parsed entries are A with 1 and B with 2, a step for B gives had_key true
// and old "2", and a step for C gives had_key false. The other entries are not stored in the
// operation.
Result<JsonValue> capture(Ctx& ctx, const ListEntry& step) {
    auto captured = undo::history::reg_op(*ctx.registry, step.hive, step.path, step.name);
    if (!captured) return captured;
    const JsonObject& value_op = *captured->as_object();
    // The value is looked up and parsed only when it existed; otherwise there is no list to
    // search.
    const bool existed = field_equals(value_op, "existed", JsonValue(true));
    const auto old =
        existed ? list_entry_value(parse_list_entries(*value_op.find("value")), step.entry) : std::nullopt;
    JsonObject op;
    op.set_str("op", "reg_flag");
    op.set_str("hive", hive_text(step.hive));
    op.set_str("path", step.path);
    op.set_str("name", step.name);
    op.set_str("key", step.entry);
    // Together with value_existed this separates two kinds of absence: a value without this entry
    // (value_existed true, had_key false) and no value at all (both false).
    op.set_bool("had_key", old.has_value());
    op.set("old", old ? str_json(*old) : JsonValue());
    op.set_bool("value_existed", existed);
    const JsonValue* key_existed = value_op.find("key_existed");
    op.set("key_existed", key_existed ? *key_existed : JsonValue(false));
    return JsonValue(std::move(op));
}

Result<JsonValue> capture(Ctx& ctx, const SpiFlag& step) {
    const auto codes = codes_of(step);
    if (!codes) return fail(codes.error());
    const auto value = ctx.spi->get_flag(codes->get);
    if (!value) return fail(value.error());
    JsonObject op;
    op.set_str("op", "spi");
    // The state is read with the get action, but the operation stores the set action, as putting
    // the flag back means writing it. For menu_animation the read uses 0x1002 and this field holds
    // 4099, which is 0x1003.
    op.set("set", int_json(codes->set));
    op.set_bool("value", *value);
    return JsonValue(std::move(op));
}

Result<JsonValue> capture(Ctx& ctx, const Animation&) {
    const auto value = ctx.spi->get_animation();
    if (!value) return fail(value.error());
    JsonObject op;
    op.set_str("op", "spi_anim");
    op.set_bool("value", *value);
    return JsonValue(std::move(op));
}

// Pointer settings are captured in two places, the live parameters and the registry values behind
// them, because write changes both. If one read fails the whole capture fails, so no partly filled
// operation is recorded.
Result<JsonValue> capture(Ctx& ctx, const Mouse&) {
    const auto live = ctx.spi->get_mouse();
    if (!live) return fail(live.error());
    JsonArray values;
    for (std::string_view name : kMouseValueNames) {
        auto value = undo::history::reg_op(*ctx.registry, reg::Hive::CurrentUser, kMouseKey, name);
        if (!value) return value;
        values.push_back(std::move(*value));
    }
    JsonObject op;
    op.set_str("op", "mouse");
    // The order matters: is_set finds the acceleration by its index, 2.
    op.set("live", JsonValue(JsonArray{int_json(live->threshold1), int_json(live->threshold2),
                                       int_json(live->acceleration)}));
    op.set("reg", JsonValue(std::move(values)));
    return JsonValue(std::move(op));
}

Result<JsonValue> capture(Ctx& ctx, const StickyHotkey&) {
    const auto flags = ctx.spi->get_sticky_keys();
    if (!flags) return fail(flags.error());
    JsonObject op;
    op.set_str("op", "sticky_hotkey");
    // Just the shortcut bit is kept; the other Sticky Keys flags are not part of the operation.
    op.set_bool("was_on", (*flags & kStickyHotkeyActive) != 0);
    return JsonValue(std::move(op));
}

// Whether a capture is already the wanted state, one per step kind.

bool reg_value_is(const JsonObject& op, std::uint32_t type, const JsonValue& value) {
    // The type has to match as well as the data: a REG_SZ "0" does not pass for a DWORD 0, so the
    // step stays pending and is written with the right type. A missing type is an empty optional,
    // which equals no number.
    return field_equals(op, "existed", JsonValue(true)) && int_field(op, "type") == std::int64_t{type} &&
           field_equals(op, "value", value);
}

bool is_set(const RegistryValue& step, const JsonObject& op) {
    const auto [type, value] = wanted_value(step);
    return reg_value_is(op, type, value);
}

bool is_set(const ListEntry& step, const JsonObject& op) {
    return field_equals(op, "had_key", JsonValue(true)) &&
           field_equals(op, "old", str_json(step.entry_value));
}

bool is_set(const SpiFlag&, const JsonObject& op) {
    // False is the wanted state here, the same false that write passes to set_flag; the two have
    // to change together.
    return field_equals(op, "value", JsonValue(false));
}

bool is_set(const Animation&, const JsonObject& op) {
    return field_equals(op, "value", JsonValue(false));
}

bool is_set(const Mouse&, const JsonObject& op) {
    const JsonValue* live = op.find("live");
    const JsonArray* params = live ? live->as_array() : nullptr;
    // The size is tested before index 2 is read. Of the live numbers the acceleration alone
    // decides: 6, 10, 1 is not set, while 6, 10, 0 passes on to the registry check below.
    if (!params || params->size() < 3 || base::pyjson::int_as<std::int64_t>((*params)[2]) != 0) return false;
    const JsonValue* values = op.find("reg");
    const JsonArray* items = values ? values->as_array() : nullptr;
    return items && std::all_of(items->begin(), items->end(), [](const JsonValue& item) {
               const JsonObject* value_op = item.as_object();
               return value_op && reg_value_is(*value_op, reg::kRegSz, str_json("0"));
           });
}

bool is_set(const StickyHotkey&, const JsonObject& op) {
    return field_equals(op, "was_on", JsonValue(false));
}

// Writes, one per step kind.

StepWrite from_service(const Result<void>& done) {
    if (!done) return fail(UndoError::from_io(done.error()));
    return {};
}

StepWrite write_string(reg::Registry& registry, reg::Hive hive, std::string_view path, std::string_view name,
                       std::string_view text) {
    auto written = reg::codec::encode(registry, hive, path, name, str_json(text), reg::kRegSz);
    if (!written) return fail(UndoError::from_encode(written.error()));
    return {};
}

// The step makes one encode call, so it has no earlier write to report through the flag.
StepWrite write(Ctx& ctx, const RegistryValue& step, bool&) {
    const auto [type, value] = wanted_value(step);
    auto written = reg::codec::encode(*ctx.registry, step.hive, step.path, step.name, value, type);
    if (!written) return fail(UndoError::from_encode(written.error()));
    return {};
}

StepWrite write(Ctx& ctx, const ListEntry& step, bool&) {
    return write_list_entry(*ctx.registry, step.hive, step.path, step.name, step.entry, step.entry_value);
}

StepWrite write(Ctx& ctx, const SpiFlag& step, bool&) {
    // The same name passed this lookup when the step was captured, so a pending step finds its
    // codes here too.
    const auto codes = codes_of(step);
    if (!codes) return fail(UndoError::from_io(codes.error()));
    return from_service(ctx.spi->set_flag(codes->set, false));
}

StepWrite write(Ctx& ctx, const Animation&, bool&) {
    return from_service(ctx.spi->set_animation(false));
}

// The first failing write fails the step; values written before it stay changed.
StepWrite write(Ctx& ctx, const Mouse&, bool& changed_before_failing) {
    // The registry values come first and the live parameters last, so the live setting changes
    // only after all the strings are written.
    for (std::string_view name : kMouseValueNames) {
        auto written = write_string(*ctx.registry, reg::Hive::CurrentUser, kMouseKey, name, "0");
        if (!written) return written;
        // If the first value is written and the second fails, the step counts as failed although a
        // setting has changed. This flag tells apply_tweak to leave the undo entry pending in that
        // case.
        changed_before_failing = true;
    }
    return from_service(ctx.spi->set_mouse(MouseParams{0, 0, 0}));
}

StepWrite write(Ctx& ctx, const StickyHotkey&, bool&) {
    return from_service(ctx.spi->set_sticky_keys(false));
}

// The pointer refers to a step inside the entry being applied, so that entry must outlive this
// object and keep its steps unchanged. The capture is owned here.
struct PendingStep {
    const TweakStep* step;
    JsonValue captured;
};

// The steps that need a change, with their captures; the outcome when reading stops the tweak.
Result<std::vector<PendingStep>, TweakOutcome> pending_steps(Ctx& ctx, const TweakEntry& entry) {
    std::vector<PendingStep> pending;
    // The captures are all finished before the caller writes, so an unreadable last step stops the
    // tweak with nothing changed. Denied access gives NeedsAdmin without a log line; other errors
    // are logged and give Refused.
    for (const TweakStep& step : entry.steps) {
        auto captured = capture_step(ctx, step);
        if (!captured) {
            if (captured.error().kind == IoErrorKind::PermissionDenied) return fail(TweakOutcome::NeedsAdmin);
            base::logging::warn(kTarget, "Reading {} failed: {}", entry.id, captured.error().text);
            return fail(TweakOutcome::Refused);
        }
        // A step already in its wanted state is dropped, so it is neither written nor given an
        // undo operation.
        if (!step_already_set(step, *captured)) pending.push_back({&step, std::move(*captured)});
    }
    return pending;
}

// Sums up the writes of one entry. changed_anything is kept apart from successes because a Mouse
// step can fail halfway: successes is then 0 and the outcome a failure, yet there is something to
// undo.
struct Tally {
    unsigned successes = 0;
    unsigned failures = 0;
    bool changed_anything = false;
    // The starting value is not reported: outcome reads this field only after a failure, and count
    // has set it by then.
    TweakOutcome last_failure = TweakOutcome::Refused;

    // A step may fail after it changed part of what it writes.
    void count(std::string_view id, const StepWrite& written, bool changed_before_failing) {
        changed_anything = changed_anything || written.ok() || changed_before_failing;
        if (written) {
            ++successes;
            return;
        }
        ++failures;
        const UndoError& error = written.error();
        // The latest failure decides, so a denied write after a refused one turns the result into
        // NeedsAdmin, and the other way round.
        if (error.kind == UndoError::Kind::Io && error.io.kind == IoErrorKind::PermissionDenied) {
            last_failure = TweakOutcome::NeedsAdmin;
            return;
        }
        base::logging::warn(kTarget, "A step of {} failed: {}", id, error.describe());
        last_failure = TweakOutcome::Refused;
    }

    TweakOutcome outcome() const {
        // One failure among three steps gives PartlyChanged; three failures give the outcome of
        // the last. No failures means Changed, which holds because apply_tweak returns earlier
        // when nothing is pending.
        if (failures == 0) return TweakOutcome::Changed;
        return successes > 0 ? TweakOutcome::PartlyChanged : last_failure;
    }
};

} // namespace

Result<Applied, i18n::Msg> apply_tweak(Ctx& ctx, const TweakEntry& entry, std::string_view source) {
    // Availability is tested before rights, so an entry that cannot apply gives NotApplicable even
    // without administrator rights.
    if (!entry.available) return Applied{TweakOutcome::NotApplicable};
    if (entry.needs_admin && !ctx.machine->is_admin()) return Applied{TweakOutcome::NeedsAdmin};
    auto pending = pending_steps(ctx, entry);
    if (!pending) return Applied{pending.error()};
    // Returning here keeps an entry without operations out of the undo history.
    if (pending->empty()) return Applied{TweakOutcome::AlreadySet};

    // The fields are filled by position: operations, text, group, source and key. The key is the
    // entry's id, which tweak_states_with_undo later looks for.
    undo::history::UndoEntrySpec request{{},
                                         std::string(entry.done_text),
                                         std::string(entry.group),
                                         std::string(source),
                                         std::string(entry.id)};
    for (const PendingStep& step : *pending)
        request.ops.push_back(step.captured);
    // Recording has to come before the first write. If it fails, the settings are untouched; if
    // the process stops between two writes, the old values have already been recorded.
    const auto id = undo::history::record(*ctx.history, request);
    if (!id) return fail(id.error());

    Tally tally;
    // A failed step does not end the loop, and the remaining steps are still tried. The flag
    // starts afresh for each one, so a partial change is not credited to the next step.
    for (const PendingStep& step : *pending) {
        bool changed_before_failing = false;
        const StepWrite written =
            std::visit([&](const auto& s) { return write(ctx, s, changed_before_failing); }, *step.step);
        tally.count(entry.id, written, changed_before_failing);
    }
    // An entry whose change never happened must not be offered for undo. When marking it fails, the
    // writes still gave their outcome; the undo log's message goes with it.
    Applied applied{tally.outcome()};
    if (!tally.changed_anything) {
        auto marked = undo::history::update_entry(*ctx.history, *id,
                                                  {{"undone", JsonValue(true)}, {"failed", JsonValue(true)}});
        if (!marked) {
            base::logging::warn(kTarget, "The undo entry of {} changed nothing but could not be marked so",
                                entry.id);
            applied.note = std::move(marked.error());
        }
    }
    // Sent once after all the steps. The earlier returns skip it, so an entry that was already set
    // causes no broadcast.
    if (entry.broadcast) ctx.spi->broadcast_change();
    return applied;
}

Result<JsonValue> capture_step(Ctx& ctx, const TweakStep& step) {
    // std::visit needs a fitting overload for each alternative, so a new step kind does not build
    // until it has its own capture, is_set and write.
    return std::visit([&](const auto& s) { return capture(ctx, s); }, step);
}

bool step_already_set(const TweakStep& step, const JsonValue& captured) {
    const JsonObject* op = captured.as_object();
    // The capture must come from the same step, as the fields differ by kind: value, old, was_on.
    // Anything but an object counts as not set.
    return op && std::visit([&](const auto& s) { return is_set(s, *op); }, step);
}

} // namespace kes::tweaks::apply

namespace kes::tweaks {

namespace {

using base::pyjson::JsonObject;
using base::pyjson::JsonValue;
using system::power::PowerControl;

constexpr std::string_view kPowerKey = "SYSTEM\\CurrentControlSet\\Control\\Power";
// The order is the order of precedence: the first one that holds a number decides.
constexpr std::string_view kHibernationValues[] = {"HibernateEnabled", "HibernateEnabledDefault"};

// Fields not named in these constants stay false, including undoable, which tweak_states_with_undo
// fills in.
constexpr TweakStatus kNotApplicable{};
constexpr TweakStatus kApplies{.applies = true};
constexpr TweakStatus kOn{.applies = true, .on = true};
constexpr TweakStatus kUnreadable{.applies = true, .unreadable = true};

bool is_high_performance(std::string_view plan) {
    // The scheme is matched as exact text, so a custom plan does not count here, however it is set
    // up; power_ac_status goes on to look at its values.
    return plan == system::power::kHighPerformancePlan || plan == system::power::kOwnHighPerformancePlan ||
           plan == system::power::kUltimatePlan;
}

// The keys of the pending entries; the log's message when it can't be read.
Result<std::set<std::string>, i18n::Msg> pending_keys(History& history) {
    std::set<std::string> keys;
    const auto pending = undo::history::pending_entries(history, std::nullopt, std::nullopt);
    if (!pending) return fail(pending.error());
    for (const JsonObject& entry : *pending) {
        const JsonValue* key = entry.find("key");
        const base::pyjson::JsonStr* text = key ? key->as_str() : nullptr;
        // An entry whose key is missing, is not a string or has units() set is passed over without
        // failing the call. The set also merges several pending entries of one tweak.
        if (text && !text->units()) keys.insert(text->text());
    }
    return keys;
}

TweakStatus power_plan_status(PowerControl* power) {
    const auto plan = power ? power->active_scheme() : std::nullopt;
    if (!plan) return kUnreadable;
    return is_high_performance(*plan) ? kOn : kApplies;
}

TweakStatus power_ac_status(PowerControl* power) {
    const auto plan = power ? power->active_scheme() : std::nullopt;
    // A null power service also ends here, as it leaves the plan empty; the code below can
    // therefore use the pointer without another check.
    if (!plan) return kUnreadable;
    if (is_high_performance(*plan)) return kOn;
    // On the balanced plan with power modes supported, the mode alone decides and the processor
    // values are not read.
    if (*plan == system::power::kBalancedPlan && power->ac_power_mode_supported()) {
        const auto mode = power->get_ac_power_mode();
        if (!mode) return kUnreadable;
        return *mode == system::power::kBestPerformanceMode ? kOn : kApplies;
    }
    const auto values = system::power::read_processor_ac_values(*power, *plan);
    if (!values) return kUnreadable;
    // Both values have to be 100: the pair 100 and 100 is on, while 5 and 100 is not.
    return values->first == 100 && values->second == 100 ? kOn : kApplies;
}

TweakStatus steps_status(Ctx& ctx, const tweaks::TweakEntry& entry) {
    // The first step that is not set ends the walk, so set, not set, unreadable gives kApplies,
    // while set, unreadable gives kUnreadable. An entry without steps would count as on.
    for (const tweaks::TweakStep& step : entry.steps) {
        const auto captured = tweaks::apply::capture_step(ctx, step);
        if (!captured) return kUnreadable;
        if (!tweaks::apply::step_already_set(step, *captured)) return kApplies;
    }
    return kOn;
}

// Fast Startup needs hibernation: with it off the tweak does not apply. None when the hibernation
// values leave it to the steps.
std::optional<TweakStatus> hibernation_status(reg::Registry& registry) {
    for (std::string_view name : kHibernationValues) {
        const auto op = undo::history::reg_op(registry, reg::Hive::LocalMachine, kPowerKey, name);
        if (!op) return kUnreadable;
        const JsonValue* existed = op->as_object()->find("existed");
        const JsonValue* value = op->as_object()->find("value");
        const std::string* number = value ? value->as_int() : nullptr;
        // A value that is absent or not a number leaves the decision to the next one. With
        // HibernateEnabled absent and HibernateEnabledDefault at 0 the tweak does not apply; with
        // HibernateEnabled at 1 the default is not read.
        if (!existed || !base::pyjson::json_equal(*existed, JsonValue(true)) || !number) continue;
        if (*number == "0") return kNotApplicable;
        return std::nullopt;
    }
    return std::nullopt;
}

TweakStatus entry_status(Ctx& ctx, bool (*gpu_probe)(), const tweaks::TweakEntry& entry) {
    if (!entry.available) return kNotApplicable;
    // The probe runs for this id alone, and a null probe counts as no support. The id literals
    // here must match those in the catalogue.
    if (entry.id == "gpu_scheduling" && !(gpu_probe && gpu_probe())) return kNotApplicable;
    if (entry.id == "fast_startup") {
        if (const auto status = hibernation_status(*ctx.registry)) return *status;
    }
    return steps_status(ctx, entry);
}

TweakStatus item_status(Ctx& ctx, bool (*gpu_probe)(), const tweaks::TweakState& item) {
    // This test has to come first: neither power item has an entry, so the next line would treat
    // the plugged-in item as the power plan.
    if (item.id == tweaks::kPowerAc) return power_ac_status(ctx.power.get());
    if (!item.entry) return power_plan_status(ctx.power.get());
    return entry_status(ctx, gpu_probe, *item.entry);
}

} // namespace

std::vector<TweakStatus> tweak_states(Ctx& ctx, bool (*gpu_probe)(),
                                      const std::vector<tweaks::TweakState>& items) {
    std::vector<TweakStatus> states;
    states.reserve(items.size());
    for (const tweaks::TweakState& item : items)
        states.push_back(item_status(ctx, gpu_probe, item));
    return states;
}

Result<std::vector<TweakStatus>, i18n::Msg>
tweak_states_with_undo(Ctx& ctx, bool (*gpu_probe)(), const std::vector<tweaks::TweakState>& items) {
    // The log is read first, so when that fails the call returns without reading settings or
    // running the probe.
    const auto keys = pending_keys(*ctx.history);
    if (!keys) return fail(keys.error());
    std::vector<TweakStatus> states = tweak_states(ctx, gpu_probe, items);
    // One index serves both vectors because tweak_states adds exactly one status per item, in
    // order.
    for (std::size_t i = 0; i < states.size(); ++i) {
        // A tweak that does not apply shows no flag at all.
        states[i].undoable = states[i].applies && keys->contains(items[i].id);
    }
    return states;
}

} // namespace kes::tweaks
