#include "platform/gpu.h"

#include "platform/linux/sim_state.h"

namespace kes::platform {

bool gpu_supports_hw_scheduling() {
    bool supported = false;
    sim::read_state([&](const pyjson::JsonObject& state) {
        const pyjson::JsonObject* machine = sim::find_section(state, "machine");
        const pyjson::JsonValue* fact = machine ? machine->find("gpu_hw_scheduling") : nullptr;
        const bool* flag = fact ? fact->as_bool() : nullptr;
        supported = flag && *flag;
    });
    return supported;
}

} // namespace kes::platform
