#pragma once
// Power settings: the active power plan and the plugged-in power values, through powercfg.exe and
// the power-management library.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/folders.h"
#include "system/proc.h"

namespace kes::system::power {

inline constexpr std::string_view kHighPerformancePlan = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
inline constexpr std::string_view kOwnHighPerformancePlan = "6f3d8a52-1c7e-4b9a-9d2f-5e0c4b7a1e93";
inline constexpr std::string_view kUltimatePlan = "e9a42b02-d5df-448d-aa00-03f14749eb61";
inline constexpr std::string_view kBalancedPlan = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr std::string_view kBestPerformanceMode = "ded574b5-45a0-4f42-8737-46345c09c238";
inline constexpr std::array<std::string_view, 4> kAcPowerModes = {
    "00000000-0000-0000-0000-000000000000", "961cc777-2547-4f9d-8174-7d86181b8a7a",
    "3af9b8d9-7c97-431d-ad78-34a8bfea439f", kBestPerformanceMode};
inline constexpr std::string_view kProcessorSubgroup = "54533251-82be-4824-96c1-47b60b740d00";
inline constexpr std::string_view kMinProcessorState = "893dee8e-2bef-41e0-89c6-b55d0929964c";
inline constexpr std::string_view kMaxProcessorState = "bc5038f7-23e0-4960-96da-33abaf5935ec";

// The power settings of the machine. Identifiers are 36-character GUID texts, produced in lower case.
class PowerControl {
public:
    virtual ~PowerControl() = default;
    virtual std::optional<std::string> active_scheme() = 0;
    virtual std::vector<std::string> list_schemes() = 0;
    virtual bool query_scheme(std::string_view plan) = 0;
    virtual bool set_active(std::string_view plan) = 0;
    // Runs powercfg.exe from the system folder: whether it succeeded, and its output or the run's error.
    virtual std::pair<bool, std::string> run_powercfg(const std::vector<std::string>& args) = 0;
    virtual bool ac_power_mode_supported() = 0;
    virtual std::optional<std::string> get_ac_power_mode() = 0;
    // 0 on success; 50 without the library function; 87 for a text that is not a GUID.
    virtual std::uint32_t set_ac_power_mode(std::string_view mode) = 0;
    virtual std::optional<std::uint32_t> read_ac_value_index(std::string_view plan, std::string_view subgroup,
                                                             std::string_view setting) = 0;
    virtual bool set_ac_value_index(std::string_view plan, std::string_view subgroup,
                                    std::string_view setting, std::uint32_t value) = 0;
};

// The GUID of a text of exactly 36 characters: hexadecimal digits (either case) in the groups
// 8-4-4-4-12, separated by "-". None for any other text.
std::optional<platform::Guid> parse_guid(std::string_view text);
// The 36-character lower-case text of a GUID.
std::string guid_text(const platform::Guid& guid);
// The GUID-shaped pieces of a text, in order, as written; the scan goes on after each piece found.
std::vector<std::string> find_guids(std::string_view text);
// The plugged-in minimum and maximum processor states of a plan; none when either cannot be read.
std::optional<std::pair<std::uint32_t, std::uint32_t>> read_processor_ac_values(PowerControl& power,
                                                                                std::string_view plan);

// The operations that go through powercfg.exe (plans, and the plugged-in values they are written
// with), shared by the real service and the simulated PC's; the platform adds the library side.
class PowercfgPower : public PowerControl {
public:
    explicit PowercfgPower(std::shared_ptr<proc::ProcessRunner> runner) : runner_(std::move(runner)) {}

    std::optional<std::string> active_scheme() override;
    std::vector<std::string> list_schemes() override;
    bool query_scheme(std::string_view plan) override;
    bool set_active(std::string_view plan) override;
    std::pair<bool, std::string> run_powercfg(const std::vector<std::string>& args) override;
    bool set_ac_value_index(std::string_view plan, std::string_view subgroup, std::string_view setting,
                            std::uint32_t value) override;

protected:
    // The folder powercfg.exe is run from; none when the system gives no usable answer.
    virtual std::optional<std::string> system_folder() = 0;

private:
    std::shared_ptr<proc::ProcessRunner> runner_;
};

// The power service of this platform: the real one, or the simulated PC's on Linux.
std::shared_ptr<PowerControl> make_platform_power(std::shared_ptr<proc::ProcessRunner> runner);

} // namespace kes::system::power
