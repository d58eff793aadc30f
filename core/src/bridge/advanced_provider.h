#pragma once
// The Advanced settings page's service that its jobs call.

#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "tweaks/apply.h"
#include "tweaks/catalogue.h"
#include "tweaks/outcome.h"
#include "undo/undo.h"

namespace kes::bridge::advanced {

// Turning a tweak on gives its outcome; turning it off, the undo of its pending entries.
using ToggleResult = std::variant<tweaks::TweakOutcome, optimizer::UndoSummary>;

class AdvancedProvider {
public:
    virtual ~AdvancedProvider() = default;
    virtual Result<std::vector<optimizer::TweakStatus>, std::string>
    read_states(const std::vector<tweaks::TweakState>& tweaks) = 0;
    virtual Result<ToggleResult, std::string> apply_tweak(const tweaks::TweakState& tweak, bool on) = 0;
};

} // namespace kes::bridge::advanced
