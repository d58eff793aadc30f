#include <memory>

#include "platform/linux/sim_registry.h"
#include "platform/linux/sim_state.h"
#include "reg/registry.h"

namespace kes::platform::sim {

namespace {

using base::pyjson::JsonObject;
using base::pyjson::JsonValue;

bool is_admin(const JsonObject& state) {
    const JsonObject* machine = find_section(state, "machine");
    const JsonValue* admin = machine ? machine->find("is_admin") : nullptr;
    return admin && admin->as_bool() && *admin->as_bool();
}

// The "registry" section of the state, saved with the state after every kept change.
class StateStore final : public reg::TreeStore {
public:
    void read(const std::function<void(const JsonObject& tree, std::uint64_t version)>& read) override {
        static const JsonObject empty;
        read_state([&](const JsonObject& state, std::uint64_t version) {
            const JsonObject* registry = find_section(state, "registry");
            read(registry ? *registry : empty, version);
        });
    }

    // A state whose lock can't be had is never changed: the change does not run, and that is a failure.
    bool change(const std::function<bool(JsonObject& tree, bool admin)>& change) override {
        bool ran = false;
        bool kept = false;
        const bool saved = change_state([&](JsonObject& state) {
            ran = true;
            const bool admin = is_admin(state);
            kept = change(section(state, "registry"), admin);
            return kept;
        });
        return ran && (!kept || saved);
    }
};

} // namespace

SimRegistry::SimRegistry() : MemoryRegistry(std::make_shared<StateStore>()) {}

} // namespace kes::platform::sim

namespace kes::reg {

std::shared_ptr<Registry> make_platform_registry() {
    return std::make_shared<platform::sim::SimRegistry>();
}

} // namespace kes::reg
