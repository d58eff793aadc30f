/*
 * Switches Windows to a high-performance power plan, or raises only the settings used when plugged
 * in. An undo entry holding the previous state is recorded before a change, and nothing is changed
 * if that recording fails; when the change then fails completely, mark_failed closes the entry.
 * apply_power_plan tries Windows' own plan first and a copy of it second, while apply_power_ac
 * chooses between the AC power mode and the processor values of the active plan. Returned errors
 * come from the undo history, whereas a refusal by Windows is an ordinary TweakOutcome.
 */
#include "power_settings.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "system/power.h"
#include "tweaks/catalogue.h"
#include "undo/history.h"

namespace kes::optimize {

namespace {

namespace power = system::power;
using base::pyjson::JsonArray;
using base::pyjson::JsonInt;
using base::pyjson::JsonObject;
using base::pyjson::JsonStr;
using base::pyjson::JsonValue;
using i18n::Msg;
using tweaks::TweakOutcome;

using Outcome = Result<TweakOutcome, Msg>;

constexpr std::string_view kPlanTitle = "Turned on the high-performance power setting";
constexpr std::string_view kAcTitle = "Best performance when plugged in; battery settings unchanged";
constexpr std::string_view kGroup = "gaming";
constexpr std::uint32_t kFullPerformance = 100;
constexpr std::uint32_t kAccessDenied = 5;

// Includes our own copy, so a later run on a PC that uses it reports AlreadySet instead of making
// the copy again.
constexpr std::array<std::string_view, 3> kHighPerformancePlans = {
    power::kHighPerformancePlan, power::kOwnHighPerformancePlan, power::kUltimatePlan};
// The order must match the pair from read_processor_ac_values, minimum first, because the old
// values are looked up by the same index.
constexpr std::array<std::string_view, 2> kProcessorTargets = {power::kMinProcessorState,
                                                               power::kMaxProcessorState};

bool is_high_performance(std::string_view plan) {
    return std::find(kHighPerformancePlans.begin(), kHighPerformancePlans.end(), plan) !=
           kHighPerformancePlans.end();
}

JsonValue text(std::string_view value) {
    return JsonValue(JsonStr(std::string(value)));
}

JsonValue number(std::uint32_t value) {
    return JsonValue(JsonInt{std::to_string(value)});
}

// Stores a single undo operation and returns the entry's id, which the callers need to amend or
// close that entry later.
Result<std::string, Msg> record(const Ctx& ctx, std::string_view title, std::string_view key,
                                std::string_view source, JsonValue op) {
    return undo::history::record(
        *ctx.history,
        {{std::move(op)}, std::string(title), std::string(kGroup), std::string(source), std::string(key)});
}

// The change failed completely: its entry must never be offered for undo.
Outcome mark_failed(const Ctx& ctx, std::string_view id, TweakOutcome outcome) {
    const auto updated = undo::history::update_entry(
        *ctx.history, id, {{"undone", JsonValue(true)}, {"failed", JsonValue(true)}});
    // A failure to update the history replaces the outcome, so the caller sees the error instead
    // of Refused or NeedsAdmin.
    if (!updated) return fail(updated.error());
    return outcome;
}

// The operation of the entry now names the copy that is about to be created or used.
Result<void, Msg> record_copy(const Ctx& ctx, std::string_view id, std::string_view previous) {
    JsonValue op = power_op(previous, power::kOwnHighPerformancePlan);
    // Takes a copy of op, so it has to stay ahead of the next line, which moves op away.
    undo::history::remember_ops(*ctx.history, {op});
    return undo::history::update_entry(*ctx.history, id, {{"undo", JsonValue(JsonArray{std::move(op)})}});
}

Outcome apply_ac_mode(const Ctx& ctx, std::string_view source) {
    power::PowerControl& control = *ctx.power;
    const auto mode = control.get_ac_power_mode();
    // An unknown mode is refused before anything is recorded, so the previous mode in the undo
    // entry is one of kAcPowerModes.
    if (!mode || std::find(power::kAcPowerModes.begin(), power::kAcPowerModes.end(), *mode) ==
                     power::kAcPowerModes.end())
        return TweakOutcome::Refused;
    if (*mode == power::kBestPerformanceMode) return TweakOutcome::AlreadySet;
    JsonObject op;
    op.set_str("op", "power_ac_mode");
    op.set_str("previous", *mode);
    const auto id = record(ctx, kAcTitle, tweaks::kPowerAc, source, JsonValue(std::move(op)));
    if (!id) return fail(id.error());
    const std::uint32_t code = control.set_ac_power_mode(power::kBestPerformanceMode);
    // Zero is success. Access denied becomes NeedsAdmin, any other code Refused, and both close
    // the entry.
    if (code == 0) return TweakOutcome::Changed;
    return mark_failed(ctx, *id, code == kAccessDenied ? TweakOutcome::NeedsAdmin : TweakOutcome::Refused);
}

Outcome apply_ac_values(const Ctx& ctx, const std::string& plan, std::string_view source) {
    power::PowerControl& control = *ctx.power;
    const auto current = power::read_processor_ac_values(control, plan);
    if (!current) return TweakOutcome::Refused;
    const std::array<std::uint32_t, 2> old_values = {current->first, current->second};
    std::vector<std::string_view> settings;
    JsonArray triples;
    for (std::size_t i = 0; i < kProcessorTargets.size(); ++i) {
        // Only values that will change are recorded and written. With a minimum of 5 and a maximum
        // of 100, the entry holds just the minimum and its old value 5; with both at 100 the
        // result is AlreadySet.
        if (old_values[i] == kFullPerformance) continue;
        settings.push_back(kProcessorTargets[i]);
        triples.emplace_back(
            JsonArray{text(power::kProcessorSubgroup), text(kProcessorTargets[i]), number(old_values[i])});
    }
    if (settings.empty()) return TweakOutcome::AlreadySet;
    JsonObject op;
    op.set_str("op", "power_ac_index");
    op.set_str("scheme", plan);
    op.set("values", JsonValue(std::move(triples)));
    const auto id = record(ctx, kAcTitle, tweaks::kPowerAc, source, JsonValue(std::move(op)));
    if (!id) return fail(id.error());
    // The predicate does the writing, and count_if visits every setting, so one failed write does
    // not prevent the next.
    const auto written = std::count_if(settings.begin(), settings.end(), [&](std::string_view setting) {
        return control.set_ac_value_index(plan, power::kProcessorSubgroup, setting, kFullPerformance);
    });
    // With two settings, no successful write closes the entry, one gives PartlyChanged and two
    // give Changed. After a partial change the entry stays open, so the value that was written can
    // be undone.
    if (written == 0) return mark_failed(ctx, *id, TweakOutcome::Refused);
    // Windows applies a plan's changed values when the plan is activated again.
    control.set_active(plan);
    return static_cast<std::size_t>(written) == settings.size() ? TweakOutcome::Changed
                                                                : TweakOutcome::PartlyChanged;
}

} // namespace

// created is JSON null while no copy of a plan is involved; record_copy later replaces the
// operation with one that names the copy.
JsonValue power_op(std::string_view previous, std::optional<std::string_view> created) {
    JsonObject op;
    op.set_str("op", "power");
    op.set_str("previous", previous);
    op.set("created", created ? text(*created) : JsonValue());
    return JsonValue(std::move(op));
}

Outcome apply_power_plan(const Ctx& ctx, std::string_view source) {
    power::PowerControl& control = *ctx.power;
    const auto active = control.active_scheme();
    if (!active) return TweakOutcome::Refused;
    if (is_high_performance(*active)) return TweakOutcome::AlreadySet;
    // Recorded without a copy first, since the first attempt below only activates an existing
    // plan.
    const auto id = record(ctx, kPlanTitle, tweaks::kPowerPlan, source, power_op(*active, std::nullopt));
    if (!id) return fail(id.error());
    if (control.set_active(power::kHighPerformancePlan)) return TweakOutcome::Changed;

    // Many PCs hide Windows' own plan; a copy of it can still be made and activated.
    if (auto updated = record_copy(ctx, *id, *active); !updated) return fail(updated.error());
    const std::string copy(power::kOwnHighPerformancePlan);
    // A copy left from an earlier run is reused; duplication is attempted only when the query
    // finds none.
    if (!control.query_scheme(copy) &&
        !control.run_powercfg({"-duplicatescheme", std::string(power::kHighPerformancePlan), copy}).first)
        return mark_failed(ctx, *id, TweakOutcome::Refused);
    if (control.set_active(copy)) return TweakOutcome::Changed;
    // A copy that cannot be activated is deleted so that it does not linger among the user's
    // plans.
    control.run_powercfg({"-delete", copy});
    return mark_failed(ctx, *id, TweakOutcome::Refused);
}

Outcome apply_power_ac(const Ctx& ctx, std::string_view source) {
    // Checked before the plan is read, so without administrator rights the answer is NeedsAdmin
    // whichever plan is active.
    if (!ctx.machine->is_admin()) return TweakOutcome::NeedsAdmin;
    const auto active = ctx.power->active_scheme();
    if (!active) return TweakOutcome::Refused;
    if (is_high_performance(*active)) return TweakOutcome::AlreadySet;
    // The power mode is used only on the balanced plan and where it is supported; other plans get
    // their processor values raised directly.
    if (*active == power::kBalancedPlan && ctx.power->ac_power_mode_supported())
        return apply_ac_mode(ctx, source);
    return apply_ac_values(ctx, *active, source);
}

} // namespace kes::optimize
