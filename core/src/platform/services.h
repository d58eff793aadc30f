#pragma once
// The service bundle of this platform: the real Win32 services, or the simulated PC on Linux. A context
// over it is Ctx::make(data_dir, services, poster).

#include <memory>

#include "base/services.h"

namespace kes::platform {

struct Services : MachineServices {
    std::shared_ptr<MemoryStatus> memory; // held outside the Ctx, by the memory watcher
};

Services make_services();

} // namespace kes::platform
