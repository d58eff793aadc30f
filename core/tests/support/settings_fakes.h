#pragma once
// Fakes of the services that settings changes go through, with injected failures, and a fake PC
// that bundles them into a context over an undo log in a temporary folder.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/file_system.h"
#include "base/logging.h"
#include "base/services.h"
#include "ctx.h"
#include "reg/memory_registry.h"
#include "support/fakes.h"
#include "system/power.h"

namespace kes::testing {

// A registry that passes every call to an inner one, except the failures a test injects.
class FaultyRegistry : public reg::Registry {
public:
    enum class Access { Read, Write, Delete };
    struct Call {
        Access access;
        reg::Hive hive;
        std::string_view path;
        std::string_view name; // empty for key operations
    };

    explicit FaultyRegistry(std::shared_ptr<reg::Registry> inner) : inner_(std::move(inner)) {}

    // Asked before every call; an error fails the call without passing it on.
    std::function<std::optional<IoError>(const Call& call)> fail;
    unsigned reads = 0;
    unsigned writes = 0; // set_value, delete_value and delete_key calls passed on

    Result<bool> key_exists(reg::Hive hive, std::string_view path, reg::RegView view) override;
    Result<std::optional<reg::RegValue>> read_value(reg::Hive hive, std::string_view path,
                                                    std::string_view name, reg::RegView view) override;
    Result<void> set_value(reg::Hive hive, std::string_view path, std::string_view name,
                           const reg::RegValue& value) override;
    Result<void> delete_value(reg::Hive hive, std::string_view path, std::string_view name) override;
    Result<reg::KeyInfo> query_info(reg::Hive hive, std::string_view path) override;
    Result<void> delete_key(reg::Hive hive, std::string_view path) override;
    Result<std::vector<reg::NamedValue>> list_values(reg::Hive hive, std::string_view path,
                                                     reg::RegView view) override;
    Result<std::vector<std::string>> list_subkeys(reg::Hive hive, std::string_view path,
                                                  reg::RegView view) override;

private:
    std::optional<IoError> injected(Access access, reg::Hive hive, std::string_view path,
                                    std::string_view name);

    std::shared_ptr<reg::Registry> inner_;
};

// System parameters held in memory, starting as a fresh Windows has them: every flag of the
// visual effects on, the window animation on, mouse 6/10/1, Sticky Keys with the shortcut on.
class FakeSpi : public Spi {
public:
    std::map<std::uint32_t, bool> flags; // by get action code
    bool animation = true;
    MouseParams mouse{6, 10, 1};
    std::uint32_t sticky_keys = 510;
    unsigned broadcasts = 0;
    unsigned reads = 0;
    std::vector<std::string> calls; // every change, as "set_flag 4099 0", "set_animation 1", …

    // Asked before every call with the call's name ("get_flag", "set_mouse", …) and action code (0
    // for calls without one); an error fails the call.
    std::function<std::optional<IoError>(std::string_view call, std::uint32_t action)> fail;

    FakeSpi();

    Result<bool> get_flag(std::uint32_t action) override;
    Result<void> set_flag(std::uint32_t action, bool value) override;
    Result<bool> get_animation() override;
    Result<void> set_animation(bool on) override;
    Result<MouseParams> get_mouse() override;
    Result<void> set_mouse(const MouseParams& params) override;
    Result<std::uint32_t> get_sticky_keys() override;
    Result<void> set_sticky_keys(bool shortcut_on) override;
    void broadcast_change() override { ++broadcasts; }

private:
    std::optional<IoError> injected(std::string_view call, std::uint32_t action = 0);
};

class FakeMachine : public Machine {
public:
    bool admin = true;
    bool battery = false;
    bool is_admin() override { return admin; }
    bool has_battery() override { return battery; }
};

// Power plans and plugged-in values held in memory.
class FakePower : public system::power::PowerControl {
public:
    std::optional<std::string> active;
    std::set<std::string> schemes;
    std::set<std::string> refused_plans; // set_active fails for these
    bool mode_supported = false;
    std::optional<std::string> mode;
    std::uint32_t set_mode_code = 0; // set_ac_power_mode's answer; the mode changes only on 0
    using ValueKey = std::tuple<std::string, std::string, std::string>; // plan, subgroup, setting
    std::map<ValueKey, std::uint32_t> ac_values;
    std::set<std::string> refused_settings; // set_ac_value_index fails for these settings
    bool delete_fails = false;
    std::vector<std::string> calls; // every change, as "set_active PLAN", "powercfg -delete PLAN", …

    std::optional<std::string> active_scheme() override { return active; }
    std::vector<std::string> list_schemes() override { return {schemes.begin(), schemes.end()}; }
    bool query_scheme(std::string_view plan) override { return schemes.contains(std::string(plan)); }
    bool set_active(std::string_view plan) override;
    std::pair<bool, std::string> run_powercfg(const std::vector<std::string>& args) override;
    bool ac_power_mode_supported() override { return mode_supported; }
    std::optional<std::string> get_ac_power_mode() override { return mode; }
    std::uint32_t set_ac_power_mode(std::string_view mode) override;
    std::optional<std::uint32_t> read_ac_value_index(std::string_view plan, std::string_view subgroup,
                                                     std::string_view setting) override;
    bool set_ac_value_index(std::string_view plan, std::string_view subgroup, std::string_view setting,
                            std::uint32_t value) override;
};

// The fakes above over an in-memory registry, bundled into a context whose undo log lives in the
// given folder.
struct FakePc {
    explicit FakePc(const std::string& data_dir, base::pyjson::JsonObject registry = {});

    std::shared_ptr<reg::MemoryRegistry> memory;
    std::shared_ptr<FaultyRegistry> registry;
    std::shared_ptr<FakeSpi> spi = std::make_shared<FakeSpi>();
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
    std::shared_ptr<FakePower> power = std::make_shared<FakePower>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<CountingIds> ids = std::make_shared<CountingIds>();
    std::shared_ptr<FaultyFs> fs;
    Ctx ctx;

    // A context over the same services and folder with an undo-log store of its own, as the
    // program has after a restart.
    Ctx restarted() const;
};

// Records every log line of the process, installed as the process's sink on first use.
class LogRecorder : public base::logging::Sink {
public:
    struct Line {
        base::logging::Level level;
        std::string target;
        std::string message;
        friend bool operator==(const Line&, const Line&) = default;
    };

    // None when another sink was installed first.
    static LogRecorder* instance();
    // The lines since the last call.
    std::vector<Line> take();

    bool enabled(base::logging::Level) const override { return true; }
    void log(base::logging::Level level, std::string_view target, std::string_view message) override;
    void flush() override {}

private:
    std::mutex mutex_;
    std::vector<Line> lines_;
};

} // namespace kes::testing
