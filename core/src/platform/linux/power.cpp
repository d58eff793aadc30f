// The simulated PC's power settings. The powercfg side is real: powercfg.exe is a script in the
// simulated system folder that starts kes-sim-tool, which answers as the real tool does and keeps
// the plans in the "power" section of the state. The library side (plugged-in power mode, reading a
// plugged-in value) reads and writes that section directly.

#include "system/power.h"

#include <algorithm>
#include <charconv>

#include "base/paths.h"
#include "base/pyjson.h"
#include "base/unicode.h"
#include "platform/folders.h"
#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_state.h"

namespace kes::system::power {

namespace {

namespace sim = platform::sim;
using base::pyjson::JsonObject;
using base::pyjson::JsonValue;

constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kNotSupported = 50;
constexpr std::uint32_t kInvalidParameter = 87;
constexpr std::uint32_t kStateNotSaved = 1016; // ERROR_REGISTRY_IO_FAILED: Windows keeps the mode there

const std::string* text_of(const JsonValue* value) {
    const auto* str = value ? value->as_str() : nullptr;
    return str ? &str->text() : nullptr;
}

// An installed plan of the section; hidden ones (kept only as templates to copy) are not installed.
const JsonObject* installed_plan(const JsonObject& power, std::string_view plan) {
    const JsonValue* plans = power.find("plans");
    if (!plans || !plans->as_array()) return nullptr;
    for (const JsonValue& value : *plans->as_array()) {
        const JsonObject* entry = value.as_object();
        const std::string* guid = entry ? text_of(entry->find("guid")) : nullptr;
        if (!guid || base::unicode::ascii_lower(*guid) != base::unicode::ascii_lower(plan)) continue;
        const JsonValue* hidden = entry->find("hidden");
        if (hidden && hidden->as_bool() && *hidden->as_bool()) return nullptr;
        return entry;
    }
    return nullptr;
}

// The object under a GUID key, written in either case.
const JsonObject* child(const JsonObject* object, std::string_view guid) {
    if (!object) return nullptr;
    for (const auto& entry : object->entries) {
        if (base::unicode::ascii_lower(entry.key.text()) == base::unicode::ascii_lower(guid))
            return entry.value.as_object();
    }
    return nullptr;
}

std::optional<std::string> read_mode() {
    std::optional<std::string> mode;
    sim::read_state([&](const JsonObject& state) {
        const JsonObject* power = sim::find_section(state, "power");
        const std::string* text = power ? text_of(power->find("ac_power_mode")) : nullptr;
        if (text) mode = *text;
    });
    return mode;
}

bool machine_is_admin(const JsonObject& state) {
    const JsonObject* machine = sim::find_section(state, "machine");
    const JsonValue* admin = machine ? machine->find("is_admin") : nullptr;
    return admin && admin->as_bool() && *admin->as_bool();
}

class SimPower final : public PowercfgPower {
public:
    using PowercfgPower::PowercfgPower;

    // kes-sim-tool is another process that rewrites the state file under the state's lock, so it runs
    // while this process holds none; the next reading here takes what it wrote.
    std::pair<bool, std::string> run_powercfg(const std::vector<std::string>& args) override {
        if (auto problem = sim::install_tool("System32\\powercfg.exe", "powercfg"))
            return {false, std::move(*problem)};
        return PowercfgPower::run_powercfg(args);
    }

    bool ac_power_mode_supported() override { return read_mode().has_value(); }

    std::optional<std::string> get_ac_power_mode() override {
        const auto mode = read_mode();
        if (!mode || !parse_guid(*mode)) return std::nullopt;
        return base::unicode::ascii_lower(*mode);
    }

    std::uint32_t set_ac_power_mode(std::string_view mode) override {
        if (!parse_guid(mode)) return kInvalidParameter;
        const std::string lower = base::unicode::ascii_lower(mode);
        const bool known =
            std::find(kAcPowerModes.begin(), kAcPowerModes.end(), lower) != kAcPowerModes.end();
        std::uint32_t code = 0;
        const bool saved = sim::change_state([&](JsonObject& state) {
            JsonObject& power = sim::section(state, "power");
            code = !power.find("ac_power_mode") ? kNotSupported
                   : !known                     ? kInvalidParameter
                   : !machine_is_admin(state)   ? kAccessDenied
                                                : 0;
            if (code != 0) return false;
            power.set_str("ac_power_mode", lower);
            return true;
        });
        if (code == 0 && !saved) return kStateNotSaved;
        return code;
    }

    std::optional<std::uint32_t> read_ac_value_index(std::string_view plan, std::string_view subgroup,
                                                     std::string_view setting) override {
        if (!parse_guid(plan) || !parse_guid(subgroup) || !parse_guid(setting)) return std::nullopt;
        std::optional<std::uint32_t> value;
        sim::read_state([&](const JsonObject& state) {
            const JsonObject* power = sim::find_section(state, "power");
            const JsonObject* found = power ? installed_plan(*power, plan) : nullptr;
            const JsonValue* settings = found ? found->find("settings") : nullptr;
            const JsonObject* values =
                child(child(settings ? settings->as_object() : nullptr, subgroup), setting);
            value = base::pyjson::int_as<std::uint32_t>(values ? values->find("ac") : nullptr);
        });
        return value;
    }

protected:
    std::optional<std::string> system_folder() override { return platform::system_directory(); }
};

} // namespace

std::shared_ptr<PowerControl> make_platform_power(std::shared_ptr<proc::ProcessRunner> runner) {
    return std::make_shared<SimPower>(std::move(runner));
}

} // namespace kes::system::power
