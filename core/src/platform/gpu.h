#pragma once
// The graphics adapters, as far as the tweaks need them.

namespace kes::platform {

// Whether at least one graphics adapter supports hardware-accelerated GPU scheduling. Asks the
// adapters again on every call; no adapter, or a failed query on every adapter, answers false.
bool gpu_supports_hw_scheduling();

} // namespace kes::platform
