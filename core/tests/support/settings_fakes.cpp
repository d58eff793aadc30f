/*
 * Keeps registry values, system parameters and power plans in memory and lets a test make chosen
 * calls fail. A registry or system-parameter call first asks the test's fail function, and an
 * error from it is returned with the stored state unchanged. Changes leave a trace as well, a
 * counter for the registry and text lines for the others, so a test can check what was done
 * besides the result. The bundle near the end wires these services into one context, and the log
 * sink collects lines until a test takes them.
 */
#include "support/settings_fakes.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tweaks/catalogue.h"

namespace kes::testing {

// An unset fail function means no failure; that is tested first because calling an empty
// std::function throws. The views in Call point at the caller's strings, so a function that keeps
// them must copy them.
std::optional<IoError> FaultyRegistry::injected(Access access, reg::Hive hive, std::string_view path,
                                                std::string_view name) {
    if (!fail) return std::nullopt;
    return fail(Call{access, hive, path, name});
}

Result<bool> FaultyRegistry::key_exists(reg::Hive hive, std::string_view path, reg::RegView view) {
    // Counted before the failure check, so a read that is made to fail still adds to reads; the
    // write methods count after it.
    ++reads;
    if (auto error = injected(Access::Read, hive, path, "")) return kes::fail(*error);
    return inner_->key_exists(hive, path, view);
}

Result<std::optional<reg::RegValue>> FaultyRegistry::read_value(reg::Hive hive, std::string_view path,
                                                                std::string_view name, reg::RegView view) {
    ++reads;
    if (auto error = injected(Access::Read, hive, path, name)) return kes::fail(*error);
    return inner_->read_value(hive, path, name, view);
}

Result<void> FaultyRegistry::set_value(reg::Hive hive, std::string_view path, std::string_view name,
                                       const reg::RegValue& value) {
    if (auto error = injected(Access::Write, hive, path, name)) return kes::fail(*error);
    // Counts the call as passed on whatever the inner registry answers, so an inner failure still
    // adds one, while an injected one adds none.
    ++writes;
    return inner_->set_value(hive, path, name, value);
}

Result<void> FaultyRegistry::delete_value(reg::Hive hive, std::string_view path, std::string_view name) {
    if (auto error = injected(Access::Delete, hive, path, name)) return kes::fail(*error);
    ++writes;
    return inner_->delete_value(hive, path, name);
}

Result<reg::KeyInfo> FaultyRegistry::query_info(reg::Hive hive, std::string_view path) {
    ++reads;
    if (auto error = injected(Access::Read, hive, path, "")) return kes::fail(*error);
    return inner_->query_info(hive, path);
}

Result<void> FaultyRegistry::delete_key(reg::Hive hive, std::string_view path) {
    if (auto error = injected(Access::Delete, hive, path, "")) return kes::fail(*error);
    ++writes;
    return inner_->delete_key(hive, path);
}

Result<std::vector<reg::NamedValue>> FaultyRegistry::list_values(reg::Hive hive, std::string_view path,
                                                                 reg::RegView view) {
    ++reads;
    if (auto error = injected(Access::Read, hive, path, "")) return kes::fail(*error);
    return inner_->list_values(hive, path, view);
}

Result<std::vector<std::string>> FaultyRegistry::list_subkeys(reg::Hive hive, std::string_view path,
                                                              reg::RegView view) {
    ++reads;
    if (auto error = injected(Access::Read, hive, path, "")) return kes::fail(*error);
    return inner_->list_subkeys(hive, path, view);
}

// Turns the flags on under their get codes, the keys get_flag looks up. Each name here has to be
// known to spi_codes_for, since its answer is used without a check.
FakeSpi::FakeSpi() {
    for (std::string_view name :
         {"menu_animation", "combobox_animation", "listbox_smooth_scroll", "menu_fade", "selection_fade",
          "tooltip_animation", "tooltip_fade", "cursor_shadow", "drop_shadow", "client_area_animation"}) {
        flags[tweaks::spi_codes_for(name)->get] = true;
    }
}

std::optional<IoError> FakeSpi::injected(std::string_view call, std::uint32_t action) {
    if (!fail) return std::nullopt;
    return fail(call, action);
}

Result<bool> FakeSpi::get_flag(std::uint32_t action) {
    ++reads;
    if (auto error = injected("get_flag", action)) return kes::fail(*error);
    const auto flag = flags.find(action);
    // An action that was neither seeded nor set gives an operating-system error instead of false,
    // so a wrong code shows up in the test.
    if (flag == flags.end())
        return kes::fail(IoError::from_os(1439, "Invalid system-wide (SPI_*) parameter."));
    return flag->second;
}

// A set action is its get action plus one.
Result<void> FakeSpi::set_flag(std::uint32_t action, bool value) {
    if (auto error = injected("set_flag", action)) return kes::fail(*error);
    calls.push_back(fmt::format("set_flag {} {}", action, value ? 1 : 0));
    // Clearing the lowest bit turns a set code back into its get code: 4099 is stored under 4098.
    // This relies on get codes being even.
    flags[action & ~1u] = value;
    return {};
}

Result<bool> FakeSpi::get_animation() {
    ++reads;
    if (auto error = injected("get_animation")) return kes::fail(*error);
    return animation;
}

Result<void> FakeSpi::set_animation(bool on) {
    if (auto error = injected("set_animation")) return kes::fail(*error);
    calls.push_back(fmt::format("set_animation {}", on ? 1 : 0));
    animation = on;
    return {};
}

Result<MouseParams> FakeSpi::get_mouse() {
    ++reads;
    if (auto error = injected("get_mouse")) return kes::fail(*error);
    return mouse;
}

Result<void> FakeSpi::set_mouse(const MouseParams& params) {
    if (auto error = injected("set_mouse")) return kes::fail(*error);
    calls.push_back(
        fmt::format("set_mouse {} {} {}", params.threshold1, params.threshold2, params.acceleration));
    mouse = params;
    return {};
}

Result<std::uint32_t> FakeSpi::get_sticky_keys() {
    ++reads;
    if (auto error = injected("get_sticky_keys")) return kes::fail(*error);
    return sticky_keys;
}

Result<void> FakeSpi::set_sticky_keys(bool shortcut_on) {
    if (auto error = injected("set_sticky_keys")) return kes::fail(*error);
    calls.push_back(fmt::format("set_sticky_keys {}", shortcut_on ? 1 : 0));
    // Changes the 0x4 bit and keeps the others: from 510, off gives 506 and on again gives 510.
    sticky_keys = shortcut_on ? (sticky_keys | 0x4u) : (sticky_keys & ~0x4u);
    return {};
}

bool FakePower::set_active(std::string_view plan) {
    calls.push_back(fmt::format("set_active {}", plan));
    // An unknown plan and a refused one both leave active as it was, but the attempt is already in
    // calls.
    if (!query_scheme(plan) || refused_plans.contains(std::string(plan))) return false;
    active = std::string(plan);
    return true;
}

std::pair<bool, std::string> FakePower::run_powercfg(const std::vector<std::string>& args) {
    calls.push_back(fmt::format("powercfg {}", fmt::join(args, " ")));
    if (args.size() == 2 && args[0] == "-delete") {
        // delete_fails is looked at first, so the plan stays in schemes when the failure is
        // forced. Otherwise erase returns the number removed, and 0 for an unknown plan gives the
        // same message.
        if (delete_fails || !schemes.erase(args[1])) return {false, "Unable to delete the power scheme."};
        return {true, ""};
    }
    return {false, "unexpected arguments"};
}

std::uint32_t FakePower::set_ac_power_mode(std::string_view new_mode) {
    calls.push_back(fmt::format("set_ac_power_mode {}", new_mode));
    if (set_mode_code == 0) mode = std::string(new_mode);
    return set_mode_code;
}

std::optional<std::uint32_t> FakePower::read_ac_value_index(std::string_view plan, std::string_view subgroup,
                                                            std::string_view setting) {
    const auto value = ac_values.find({std::string(plan), std::string(subgroup), std::string(setting)});
    if (value == ac_values.end()) return std::nullopt;
    return value->second;
}

bool FakePower::set_ac_value_index(std::string_view plan, std::string_view subgroup, std::string_view setting,
                                   std::uint32_t value) {
    calls.push_back(fmt::format("set_ac_value_index {} {} {} {}", plan, subgroup, setting, value));
    // The refusal goes by the setting alone, whichever plan and subgroup it is written to.
    if (refused_settings.contains(std::string(setting))) return false;
    ac_values[{std::string(plan), std::string(subgroup), std::string(setting)}] = value;
    return true;
}

// Members are built in the order the struct declares them: fs needs ids, and ctx needs the
// services, so ctx has to stay last. registry wraps the same memory object, which lets a test read
// or change values past the injected failures and the counters.
FakePc::FakePc(const std::string& data_dir, base::pyjson::JsonObject tree)
    : memory(std::make_shared<reg::MemoryRegistry>(std::move(tree))),
      registry(std::make_shared<FaultyRegistry>(memory)), fs(std::make_shared<FaultyFs>(ids)),
      ctx(Ctx::make(data_dir, {registry, spi, power, machine, nullptr, clock, ids, fs}, nullptr)) {}

Ctx FakePc::restarted() const {
    // The shared pointers lead to the same objects, so stored values, counters and fail functions
    // carry over to the second context.
    return Ctx::make(ctx.data_dir, {registry, spi, power, machine, nullptr, clock, ids, fs}, nullptr);
}

LogRecorder* LogRecorder::instance() {
    // Set up once, even when several threads call. If install refuses the sink, the empty pointer
    // is kept and later calls return null without trying again.
    static const std::shared_ptr<LogRecorder> recorder = [] {
        auto made = std::make_shared<LogRecorder>();
        if (!base::logging::install(made)) return std::shared_ptr<LogRecorder>();
        base::logging::set_max_level(base::logging::Level::Info);
        return made;
    }();
    return recorder.get();
}

std::vector<LogRecorder::Line> LogRecorder::take() {
    std::lock_guard lock(mutex_);
    // Moves the lines out and leaves an empty list under one lock, so a line logged meanwhile
    // lands in this batch or the next.
    return std::exchange(lines_, {});
}

void LogRecorder::log(base::logging::Level level, std::string_view target, std::string_view message) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(target), std::string(message)});
}

} // namespace kes::testing
