#pragma once
// The built-in, read-only list of every Windows setting the program can change, built from constants
// and the Windows build number. The optimisation, the Advanced settings page and the allowlist of
// replayable undo operations all take their tweaks from here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "reg/registry.h"

namespace kes::tweaks {

// A build number with every bit set: every build-gated tweak counts as available.
inline constexpr std::uint32_t kEveryBuild = 0xFFFF'FFFF;

// Written as a DWORD, or as a plain string value.
using RegData = std::variant<std::uint32_t, std::string_view>;

// Every step states the value after applying; the value before is read when the tweak is applied.
// Like every text of the catalogue, key paths and names are constants that live as long as the program.
struct RegistryValue {
    std::string_view path;
    std::string_view name;
    RegData data;
    reg::Hive hive = reg::Hive::CurrentUser;
    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// One "name=value;" entry inside a string value; the other entries stay as they are.
struct ListEntry {
    std::string_view path;
    std::string_view name;
    std::string_view entry;
    std::string_view entry_value;
    reg::Hive hive = reg::Hive::CurrentUser;
    friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

// A system parameter of the name table, switched off through its set action code.
struct SpiFlag {
    std::string_view name;
    friend bool operator==(const SpiFlag&, const SpiFlag&) = default;
};

// The minimise and restore window animation, switched off.
struct Animation {
    friend bool operator==(const Animation&, const Animation&) = default;
};

inline constexpr std::string_view kMouseKey = "Control Panel\\Mouse";
inline constexpr std::array<std::string_view, 3> kMouseValueNames{"MouseThreshold1", "MouseThreshold2",
                                                                  "MouseSpeed"};

// The three mouse values under HKCU kMouseKey set to the string "0", and the live mouse parameters
// to thresholds 0 and 0 and acceleration 0.
struct Mouse {
    friend bool operator==(const Mouse&, const Mouse&) = default;
};

// The Sticky Keys hotkey (Shift five times) switched off in the live accessibility settings.
struct StickyHotkey {
    friend bool operator==(const StickyHotkey&, const StickyHotkey&) = default;
};

using TweakStep = std::variant<RegistryValue, ListEntry, SpiFlag, Animation, Mouse, StickyHotkey>;

struct TweakEntry {
    std::string_view id;
    std::string_view done_text; // the title of the undo entry that applying records
    std::string_view group;     // "tweaks", "quiet", "gaming" or "advanced"
    bool needs_admin = false;
    bool available = true;  // false: never applied, reported as not applying to this PC
    bool broadcast = false; // a setting change is broadcast to all windows after applying
    std::vector<TweakStep> steps;
    friend bool operator==(const TweakEntry&, const TweakEntry&) = default;
};

struct TweakCatalogue {
    std::vector<TweakEntry> tweaks;
    std::vector<TweakEntry> quiet;
    TweakEntry game_mode; // applied before the power step, the rest of its group after it
    std::vector<TweakEntry> gaming;
    std::vector<TweakEntry> advanced; // only the Advanced settings page switches these
    bool (*gpu_probe)() = nullptr;
};

inline constexpr std::string_view kPowerPlan = "power_plan";
inline constexpr std::string_view kPowerAc = "power_ac";

// The owned form of one item of a tweak list; the two power items have no entry.
struct TweakState {
    std::string id;
    std::optional<TweakEntry> entry;
    bool needs_admin = false;
};

// The catalogue for a Windows build; the build decides only which tweaks are available.
TweakCatalogue catalogue(std::uint32_t build);
// The catalogue of the running Windows, built on first use and shared for the life of the process.
const TweakCatalogue& machine_catalogue();

// Every entry in catalogue order: tweaks, quiet, game_mode, gaming, advanced.
std::vector<const TweakEntry*> all_entries(const TweakCatalogue& catalogue);
// The pointers point into the catalogue, so it must outlive them.
std::vector<const TweakEntry*> all_entries(const TweakCatalogue&& catalogue) = delete;

TweakState clone_tweak(const TweakEntry& entry);
// What an optimisation includes, in order: the available entries of tweaks, quiet, game_mode and
// gaming, then "power_ac" when the computer has a battery, else "power_plan".
std::vector<TweakState> included_tweaks(const TweakCatalogue& catalogue, bool has_battery);

struct SpiCodes {
    std::uint32_t get = 0;
    std::uint32_t set = 0;
    friend bool operator==(const SpiCodes&, const SpiCodes&) = default;
};

// The action codes of a system-parameter name; names compare exactly.
std::optional<SpiCodes> spi_codes_for(std::string_view name);
// The set action codes of every system-parameter name.
std::unordered_set<std::uint32_t> spi_codes();

} // namespace kes::tweaks
