#pragma once
// The service bundle of this platform: the real Win32 services, or the simulated PC on Linux.

#include <memory>

#include "ctx.h"

namespace kes::platform {

struct Services {
    std::shared_ptr<reg::Registry> registry;
    std::shared_ptr<Spi> spi;
    std::shared_ptr<system::power::PowerControl> power;
    std::shared_ptr<Machine> machine;
    std::shared_ptr<system::proc::ProcessRunner> runner;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Ids> ids;
    std::shared_ptr<FileSystem> fs;
    std::shared_ptr<MemoryStatus> memory; // held outside the Ctx, by the memory watcher
};

Services make_services();

// A context of data_dir over the services.
inline Ctx make_ctx(const Services& s, std::string data_dir, std::shared_ptr<UiPoster> poster) {
    return Ctx::make(std::move(data_dir), s.registry, s.spi, s.power, s.machine, s.runner, s.clock, s.ids,
                     s.fs, std::move(poster));
}

} // namespace kes::platform
