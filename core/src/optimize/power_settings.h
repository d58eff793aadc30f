#pragma once
// The two power tweaks: the high-performance plan (computers without a battery) and best performance
// while plugged in (computers with one). Each records its undo entry before it changes anything.

#include <optional>
#include <string_view>

#include "base/pyjson.h"
#include "base/result.h"
#include "ctx.h"
#include "i18n/msg.h"
#include "tweaks/outcome.h"

namespace kes::optimize {

// The "power" undo operation: the plan to go back to, and the plan this change created, if any.
base::pyjson::JsonValue power_op(std::string_view previous, std::optional<std::string_view> created);

// Makes the high-performance plan the active one, through the program's own copy of it when
// Windows' plan cannot be activated. The error is the undo log's message.
Result<tweaks::TweakOutcome, i18n::Msg> apply_power_plan(const Ctx& ctx, std::string_view source);
// Best performance when plugged in: the plugged-in power mode under the balanced plan where the
// system has one, else the plugged-in processor states of the active plan. Battery settings stay.
Result<tweaks::TweakOutcome, i18n::Msg> apply_power_ac(const Ctx& ctx, std::string_view source);

} // namespace kes::optimize
