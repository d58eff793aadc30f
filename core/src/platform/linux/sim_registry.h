#pragma once
// The simulated PC's registry: the "registry" section of its state, in the layout of
// reg/memory_registry.h.

#include "base/pyjson.h"
#include "reg/memory_registry.h"

namespace kes::platform::sim {

class SimRegistry final : public reg::MemoryRegistry {
public:
    // Over the "registry" section of the simulated PC's state, saved after every change; HKLM may
    // be written when the simulated user is an administrator.
    SimRegistry();
    // Over a registry held in memory only, as tests build it; admin decides whether HKLM may be
    // written.
    explicit SimRegistry(base::pyjson::JsonObject registry, bool admin = true)
        : MemoryRegistry(std::move(registry), admin) {}
};

} // namespace kes::platform::sim
