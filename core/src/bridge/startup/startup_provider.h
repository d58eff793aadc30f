#pragma once
// The Startup apps page's service that its jobs call.

#include <optional>
#include <string>
#include <vector>

#include "appicons/rgba_icon.h"
#include "base/result.h"
#include "startup/startup_entry.h"
#include "startup/switch.h"

namespace kes::bridge::startup {

// One startup program with its 32-pixel icon; none when its program wasn't found or has no icon.
struct StartupListItem {
    kes::startup::StartupEntry entry;
    std::optional<appicons::RgbaIcon> icon;
};

// How one switch ended, with the job's copy of the entry (its enabled field is the new state on
// Switched).
struct SwitchDone {
    kes::startup::StartupSwitchOutcome outcome;
    kes::startup::StartupEntry entry;
};

class StartupProvider {
public:
    virtual ~StartupProvider() = default;
    // The startup programs, the program's own Start-with-Windows entry left out.
    virtual Result<std::vector<StartupListItem>, std::string> list_entries() = 0;
    // Records the switch in the undo log, then writes the entry's StartupApproved value.
    virtual kes::startup::StartupSwitchOutcome set_entry_enabled(kes::startup::StartupEntry& entry,
                                                                 bool enabled) = 0;
};

} // namespace kes::bridge::startup
