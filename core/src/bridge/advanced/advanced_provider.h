#pragma once
// The Advanced settings page's service that its jobs call: reading every tweak's state, and turning
// one tweak on (with an "advanced" undo entry) or back (undoing every pending entry of its id).

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "ctx.h"
#include "i18n/msg.h"
#include "tweaks/apply.h"
#include "tweaks/catalogue.h"
#include "tweaks/outcome.h"
#include "undo/undo.h"

namespace kes::bridge::advanced {

// Turning on gives the engine's error message or its outcome; turning off, the undo log's error
// message or the undo of the tweak's pending entries.
using ToggleResult = std::variant<i18n::Msg, tweaks::TweakOutcome, undo::UndoSummary>;
// Reading gives the undo log's message when the log can't be read (nothing is known then of what this
// program changed), or every tweak's state.
using StatesRead = std::variant<i18n::Msg, std::vector<tweaks::TweakStatus>>;

class AdvancedProvider {
public:
    virtual ~AdvancedProvider() = default;
    virtual Result<StatesRead, std::string> read_states(const std::vector<tweaks::TweakState>& tweaks) = 0;
    virtual Result<ToggleResult, std::string> apply_tweak(const tweaks::TweakState& tweak, bool on) = 0;
};

// The provider over a copy of the context and the catalogue of this Windows build.
std::shared_ptr<AdvancedProvider> make_advanced_provider(Ctx ctx, tweaks::TweakCatalogue catalogue);

} // namespace kes::bridge::advanced
