#pragma once
// The Fix-it repairs' interface to the machine (the parts the Explorer wait needs).

#include <chrono>

namespace kes::repair {

class RepairActions {
public:
    virtual ~RepairActions() = default;
    // Whether explorer.exe runs in the program's own Windows session.
    virtual bool explorer_running() = 0;
    // Sleeps the calling thread through the clock service.
    virtual void sleep(std::chrono::nanoseconds duration) = 0;
    // Starts File Explorer (at the user's trust level when elevated); true when it was started.
    virtual bool start_explorer() = 0;
};

} // namespace kes::repair
