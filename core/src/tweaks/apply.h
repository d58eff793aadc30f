#pragma once
// Applying one catalogue tweak and reading, without changing anything, in which state tweaks are.
// An apply captures every step first; only when some step needs a change does it record one undo
// entry, and only then does it write, so nothing is changed without the means to put it back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/pyjson.h"
#include "base/result.h"
#include "ctx.h"
#include "i18n/msg.h"
#include "reg/registry.h"
#include "tweaks/catalogue.h"
#include "tweaks/outcome.h"
#include "undo/list_entry.h"
#include "undo/undo.h"

namespace kes::tweaks::apply {

// What applying gave. The note is the undo log's message when an entry whose change never happened
// could not be marked so; it then stays offered for undo.
struct Applied {
    TweakOutcome outcome;
    std::optional<i18n::Msg> note = std::nullopt;
};

// Applies the entry and records its undo entry under the source ("optimize" or "advanced"). The
// error is the undo log's message when recording failed; nothing was changed then.
Result<Applied, i18n::Msg> apply_tweak(Ctx& ctx, const TweakEntry& entry, std::string_view source);

// The step's current state as the undo operation that puts it back.
Result<base::pyjson::JsonValue> capture_step(Ctx& ctx, const TweakStep& step);
// Whether the captured state is already the step's wanted state.
bool step_already_set(const TweakStep& step, const base::pyjson::JsonValue& captured);

} // namespace kes::tweaks::apply

namespace kes::tweaks {

// The state of one tweak, read without changing anything.
struct TweakStatus {
    bool applies = false;    // the tweak applies to this PC
    bool on = false;         // it is in its optimised state
    bool undoable = false;   // a pending undo entry has the tweak's id as its key
    bool unreadable = false; // reading the state failed; on is then false
    friend bool operator==(const TweakStatus&, const TweakStatus&) = default;
};

// One status per item, in order, without reading the undo log (undoable stays false); every failure only
// sets that item's unreadable flag.
std::vector<TweakStatus> tweak_states(Ctx& ctx, bool (*gpu_probe)(),
                                      const std::vector<tweaks::TweakState>& items);
// The same with each undoable flag from the undo log; the log's message when it can't be read, as a
// log that can't be read tells nothing of what can be undone.
Result<std::vector<TweakStatus>, i18n::Msg>
tweak_states_with_undo(Ctx& ctx, bool (*gpu_probe)(), const std::vector<tweaks::TweakState>& items);

} // namespace kes::tweaks
