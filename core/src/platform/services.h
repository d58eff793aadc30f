#pragma once
// The service bundle of this platform: the real Win32 services, or the simulated PC on Linux.

#include <memory>

#include "ctx.h"

namespace kes::platform {

struct Services : MachineServices {
    std::shared_ptr<MemoryStatus> memory; // held outside the Ctx, by the memory watcher
};

Services make_services();

// A context of data_dir over the services.
inline Ctx make_ctx(const Services& s, std::string data_dir, std::shared_ptr<UiPoster> poster) {
    return Ctx::make(std::move(data_dir), s, std::move(poster));
}

} // namespace kes::platform
