#pragma once
// The Startup apps page's service that its jobs call.

#include <string>
#include <vector>

#include "base/result.h"
#include "startup/startup_entry.h"

namespace kes::bridge::startup {

class StartupProvider {
public:
    virtual ~StartupProvider() = default;
    // The startup programs, the program's own entry left out.
    virtual Result<std::vector<kes::startup::StartupEntry>, std::string> list_entries() = 0;
    // Switches the entry and records its undo entry; the new state.
    virtual Result<bool, std::string> set_entry_enabled(const kes::startup::StartupEntry& entry,
                                                        bool enabled) = 0;
};

} // namespace kes::bridge::startup
