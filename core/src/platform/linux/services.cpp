/*
 * Answers for the system parameters, machine facts and memory, and bundles these with the
 * registry, power, process, clock and file services. Parameters and facts live in the simulated
 * JSON state: getters go through sim::read_state and setters through sim::change_state, so the
 * classes here hold no data of their own. Anything missing or of the wrong type under "spi" comes
 * back as one error, while a missing machine fact counts as false. Memory is read from the host's
 * /proc instead.
 */
#include "platform/services.h"

#include <fstream>
#include <sstream>

#include "base/file_system.h"
#include "platform/files.h"
#include "platform/linux/sim_state.h"
#include "reg/registry.h"
#include "system/power.h"
#include "system/proc.h"

namespace kes::platform {

namespace {

using base::pyjson::JsonArray;
using base::pyjson::JsonInt;
using base::pyjson::JsonObject;
using base::pyjson::JsonValue;

constexpr std::uint32_t kInvalidSpiValue = 1439; // ERROR_INVALID_SPI_VALUE
constexpr std::uint32_t kStickyHotkey = 0x4;     // SKF_HOTKEYACTIVE

IoError invalid_spi() {
    return IoError::from_os(kInvalidSpiValue, system_message(kInvalidSpiValue));
}

JsonValue number(std::int64_t n) {
    return JsonValue(JsonInt{std::to_string(n)});
}

// Reads one value of the "spi" section, or nothing when the simulated PC lacks it.
template <class T, class F> Result<T> read_spi(F read) {
    // Stays empty when the callback never runs, the section is missing or the reader finds no
    // usable value; all three end in the same error.
    std::optional<T> answer;
    sim::read_state([&](const JsonObject& state) {
        if (const JsonObject* spi = sim::find_section(state, "spi")) answer = read(*spi);
    });
    if (!answer) return fail(invalid_spi());
    return *answer;
}

// The callback gets the "spi" section to edit and returns whether the edit is to be kept. A false
// from change_state becomes the same error that read_spi gives.
template <class F> Result<void> change_spi(F change) {
    if (!sim::change_state([&](JsonObject& state) { return change(sim::section(state, "spi")); })) {
        return fail(invalid_spi());
    }
    return {};
}

// The simulated system parameters; a flag is stored under its get action code.
class SimSpi : public Spi {
public:
    Result<bool> get_flag(std::uint32_t action) override {
        return read_spi<bool>([&](const JsonObject& spi) -> std::optional<bool> {
            const JsonValue* flags = spi.find("flags");
            const JsonValue* flag =
                flags && flags->as_object() ? flags->as_object()->find(key(action)) : nullptr;
            if (!flag || !flag->as_bool()) return std::nullopt;
            return *flag->as_bool();
        });
    }

    Result<void> set_flag(std::uint32_t action, bool value) override {
        return change_spi([&](JsonObject& spi) {
            JsonObject& flags = sim::section(spi, "flags");
            // Only a flag the state already lists can be set. An unknown action is turned down
            // here, as get_flag turns it down, instead of adding a new entry.
            if (!flags.find(key(action))) return false;
            flags.set_bool(key(action), value);
            return true;
        });
    }

    Result<bool> get_animation() override {
        return read_spi<bool>([](const JsonObject& spi) -> std::optional<bool> {
            const JsonValue* on = spi.find("animation");
            if (!on || !on->as_bool()) return std::nullopt;
            return *on->as_bool();
        });
    }

    Result<void> set_animation(bool on) override {
        return change_spi([&](JsonObject& spi) {
            spi.set_bool("animation", on);
            return true;
        });
    }

    Result<MouseParams> get_mouse() override {
        return read_spi<MouseParams>([](const JsonObject& spi) -> std::optional<MouseParams> {
            const JsonValue* mouse = spi.find("mouse");
            const JsonArray* values = mouse ? mouse->as_array() : nullptr;
            // The list must hold exactly three integers, in the order set_mouse writes them:
            // threshold1, threshold2, acceleration. The size test also keeps the indexing below
            // within bounds.
            if (!values || values->size() != 3) return std::nullopt;
            const auto a = base::pyjson::int_as<std::int64_t>(&(*values)[0]),
                       b = base::pyjson::int_as<std::int64_t>(&(*values)[1]),
                       c = base::pyjson::int_as<std::int64_t>(&(*values)[2]);
            if (!a || !b || !c) return std::nullopt;
            return MouseParams{static_cast<std::int32_t>(*a), static_cast<std::int32_t>(*b),
                               static_cast<std::int32_t>(*c)};
        });
    }

    Result<void> set_mouse(const MouseParams& p) override {
        return change_spi([&](JsonObject& spi) {
            spi.set("mouse",
                    JsonValue(JsonArray{number(p.threshold1), number(p.threshold2), number(p.acceleration)}));
            return true;
        });
    }

    Result<std::uint32_t> get_sticky_keys() override {
        return read_spi<std::uint32_t>([](const JsonObject& spi) -> std::optional<std::uint32_t> {
            const auto flags = base::pyjson::int_as<std::int64_t>(spi.find("sticky_keys"));
            if (!flags) return std::nullopt;
            return static_cast<std::uint32_t>(*flags);
        });
    }

    Result<void> set_sticky_keys(bool shortcut_on) override {
        // The stored flags are read first because only one bit may change; without a stored value
        // the call fails rather than write a number with the other bits lost.
        auto flags = get_sticky_keys();
        if (!flags) return fail(flags.error());
        // Stored flags 510 (0x1FE) become 506 (0x1FA) when the shortcut is turned off, and 510
        // again when it is turned on.
        const std::uint32_t updated = shortcut_on ? (*flags | kStickyHotkey) : (*flags & ~kStickyHotkey);
        return change_spi([&](JsonObject& spi) {
            spi.set("sticky_keys", number(updated));
            return true;
        });
    }

    // No other program on the simulated PC listens for setting changes.
    void broadcast_change() override {}

private:
    // Clearing the lowest bit gives an even get code and the odd set code after it one key: 4098
    // and 4099 both become "4098". This is how set_flag writes where get_flag looks.
    static std::string key(std::uint32_t action) { return std::to_string(action & ~1u); }
};

// False also stands for an unreadable state, a missing section or name, and a value that is no
// boolean, so a PC that does not say it is admin is treated as not admin.
bool machine_fact(std::string_view name) {
    bool answer = false;
    sim::read_state([&](const JsonObject& state) {
        const JsonObject* machine = sim::find_section(state, "machine");
        const JsonValue* value = machine ? machine->find(name) : nullptr;
        answer = value && value->as_bool() && *value->as_bool();
    });
    return answer;
}

class SimMachine : public Machine {
public:
    bool is_admin() override { return machine_fact("is_admin"); }
    bool has_battery() override { return machine_fact("has_battery"); }
};

// The host's own memory, as Linux reports it.
class ProcMemory : public MemoryStatus {
public:
    std::optional<MemoryReading> status() override {
        std::ifstream meminfo("/proc/meminfo");
        std::uint64_t total_kb = 0, available_kb = 0;
        std::string name;
        std::uint64_t value = 0;
        std::string unit;
        // Both come among the first lines: the read stops there rather than parse the fifty after them.
        bool total = false, available = false;
        // Each pass takes one row as three words, such as "MemTotal: 16000 kB". Rows without a
        // unit, such as the HugePages counts, would put this reading out of step, but they come
        // after the two rows wanted.
        while (!(total && available) && meminfo >> name >> value >> unit) {
            if (name == "MemTotal:") {
                total_kb = value;
                total = true;
            }
            if (name == "MemAvailable:") {
                available_kb = value;
                available = true;
            }
        }
        // Guards the next line: a zero total would divide by zero, and more available than total
        // would wrap around in the unsigned subtraction.
        if (total_kb == 0 || available_kb > total_kb) return std::nullopt;
        // The load is the used share in whole percent, rounded down: 16000 kB in total with 4000
        // kB available gives 75.
        const auto load = static_cast<std::uint32_t>((total_kb - available_kb) * 100 / total_kb);
        return MemoryReading{total_kb * 1024, std::min<std::uint32_t>(load, 100), available_kb * 1024};
    }
};

} // namespace

// The runner and the id source are each made once and shared: the power service uses the same
// runner that callers get, and RealFs the same ids.
Services make_services() {
    auto ids = std::make_shared<RealIds>();
    auto runner = system::proc::make_platform_runner(); // the power service runs powercfg through it
    return Services{{reg::make_platform_registry(), std::make_shared<SimSpi>(),
                     system::power::make_platform_power(runner), std::make_shared<SimMachine>(), runner,
                     std::make_shared<RealClock>(), ids, std::make_shared<RealFs>(ids)},
                    std::make_shared<ProcMemory>()};
}

} // namespace kes::platform
