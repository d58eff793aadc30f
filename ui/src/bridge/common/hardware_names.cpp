/*
 * Gathers the two names by asking sysinfo for each against the same registry; the shorter overload
 * only adds the PROCESSOR_IDENTIFIER environment value and forwards to the longer.
 */
#include "hardware_names.h"

#include "health/sysinfo.h"
#include "system/paths.h"

namespace kes::ui::window {

HardwareNames read_hardware_names(reg::Registry& registry,
                                  const std::optional<std::string>& processor_identifier) {
    return {sysinfo::gpu_name(registry), sysinfo::cpu_name(registry, processor_identifier)};
}

HardwareNames read_hardware_names(reg::Registry& registry) {
    return read_hardware_names(registry, system::paths::env_var("PROCESSOR_IDENTIFIER"));
}

} // namespace kes::ui::window
