#pragma once
// The state of one tweak after applying it.

#include <cstdint>

namespace kes::tweaks {

enum class TweakOutcome : std::uint8_t {
    Changed = 0,    // every step that needed a change was written
    AlreadySet = 1, // nothing needed a change; nothing was written or recorded
    NeedsAdmin =
        2, // nothing changed: the tweak needs administrator rights, or a read or write was refused for them
    Refused = 3,       // nothing changed: Windows refused a write, or reading the current state failed
    NotApplicable = 4, // the tweak is not available on this Windows build
    PartlyChanged = 5, // some steps were written and some failed
};

} // namespace kes::tweaks
