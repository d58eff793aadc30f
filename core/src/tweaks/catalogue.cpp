/*
 * Builds the table of tweaks as plain data: entries with an id, texts, flags and the steps that
 * the apply code captures, checks and writes. Small helpers make single steps, further functions
 * assemble the longer lists, and catalogue groups the entries for a given Windows build. An entry
 * the build does not support is kept with available set to false. all_entries and included_tweaks
 * both start from optimisation_entries, so they share one order. The pointer lists refer to
 * entries inside the catalogue passed in, which must outlive them.
 */
#include "tweaks/catalogue.h"

#include <array>

#include "monitor/kmt.h"
#include "platform/process.h"

namespace kes::tweaks {

namespace {

using reg::Hive;

// Ties the name carried by a SpiFlag step to its read and write actions, in that order. The array
// below has a fixed size of 10: an eleventh row does not compile until the size is raised, and
// taking one out without lowering it leaves a blank row that would still become a step.
struct SpiName {
    std::string_view name;
    SpiCodes codes;
};

// SystemParametersInfoW actions; the visual-effects tweak switches them off in this order.
constexpr std::array<SpiName, 10> kSpiNames{{
    {"menu_animation", {0x1002, 0x1003}},
    {"combobox_animation", {0x1004, 0x1005}},
    {"listbox_smooth_scroll", {0x1006, 0x1007}},
    {"menu_fade", {0x1012, 0x1013}},
    {"selection_fade", {0x1014, 0x1015}},
    {"tooltip_animation", {0x1016, 0x1017}},
    {"tooltip_fade", {0x1018, 0x1019}},
    {"cursor_shadow", {0x101A, 0x101B}},
    {"drop_shadow", {0x1024, 0x1025}},
    {"client_area_animation", {0x1042, 0x1043}},
}};

// These limits are inclusive. Build 22621 reaches the ones for windowed games and GPU scheduling,
// but not the one for End task.
constexpr std::uint32_t kWindowedGamesBuild = 22000;
constexpr std::uint32_t kGpuSchedulingBuild = 19041;
constexpr std::uint32_t kEndTaskBuild = 22631;

constexpr std::string_view kExplorerAdvanced =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr std::string_view kTaskbarDeveloperSettings =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\TaskbarDeveloperSettings";
constexpr std::string_view kContentDelivery =
    "Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager";
constexpr std::string_view kGameDvr = "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR";
constexpr std::string_view kGamesTask =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Multimedia\\SystemProfile\\Tasks\\Games";

TweakStep value(Hive hive, std::string_view path, std::string_view name, RegData data) {
    // The fields are filled by position, with the hive last although it is the first parameter.
    // The alternative held by data later decides the registry type, a number for REG_DWORD and
    // text for REG_SZ.
    return RegistryValue{path, name, data, hive};
}

TweakStep user_dword(std::string_view path, std::string_view name, std::uint32_t data) {
    return value(Hive::CurrentUser, path, name, data);
}

// Entries that use these steps set needs_admin, so that apply_tweak answers NeedsAdmin before it
// reads or records anything. A new entry with a machine-wide step needs the flag as well.
TweakStep machine_dword(std::string_view path, std::string_view name, std::uint32_t data) {
    return value(Hive::LocalMachine, path, name, data);
}

std::vector<TweakStep> visual_effects_steps() {
    // The list comes to 15 steps: one setting, ten flags, the animation and three more settings.
    // If all are pending and one write fails, the other 14 are still made and the result is
    // PartlyChanged.
    std::vector<TweakStep> steps{user_dword(
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VisualEffects", "VisualFXSetting", 3)};
    // The step's name is a view into the static table, so it stays valid after this function
    // returns. Taking the names from the table also ensures that spi_codes_for finds them.
    for (const SpiName& row : kSpiNames)
        steps.push_back(SpiFlag{row.name});
    steps.push_back(Animation{});
    steps.push_back(user_dword(kExplorerAdvanced, "TaskbarAnimations", 0));
    steps.push_back(user_dword("Software\\Microsoft\\Windows\\DWM", "EnableAeroPeek", 0));
    steps.push_back(user_dword("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                               "EnableTransparency", 0));
    return steps;
}

std::vector<TweakStep> responsiveness_steps() {
    // Numbers and text are mixed here, and the check for an already set value compares the type
    // too, so a "6" stored as text would not satisfy the Priority step.
    return {
        machine_dword("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Multimedia\\SystemProfile",
                      "SystemResponsiveness", 0),
        machine_dword(kGamesTask, "Priority", 6),
        value(Hive::LocalMachine, kGamesTask, "Scheduling Category", std::string_view("High")),
        value(Hive::LocalMachine, kGamesTask, "SFIO Priority", std::string_view("High")),
    };
}

std::vector<TweakStep> ads_steps() {
    // The array is local, but its views point to string literals, so the names in the returned
    // steps stay valid.
    constexpr std::string_view kContentDeliveryNames[] = {
        "SystemPaneSuggestionsEnabled",     "SubscribedContent-338388Enabled",
        "RotatingLockScreenOverlayEnabled", "SubscribedContent-338387Enabled",
        "SubscribedContent-338389Enabled",  "SubscribedContent-310093Enabled",
        "SubscribedContent-338393Enabled",  "SubscribedContent-353694Enabled",
        "SubscribedContent-353696Enabled",  "SilentInstalledAppsEnabled",
    };
    std::vector<TweakStep> steps;
    for (std::string_view name : kContentDeliveryNames)
        steps.push_back(user_dword(kContentDelivery, name, 0));
    steps.push_back(user_dword(kExplorerAdvanced, "Start_IrisRecommendations", 0));
    steps.push_back(user_dword(kExplorerAdvanced, "ShowSyncProviderNotifications", 0));
    steps.push_back(
        user_dword("Software\\Microsoft\\Windows\\CurrentVersion\\AdvertisingInfo", "Enabled", 0));
    steps.push_back(
        user_dword("Software\\Microsoft\\Windows\\CurrentVersion\\Search", "BingSearchEnabled", 0));
    return steps;
}

// The ids are more than labels: apply_tweak records them as undo keys, and the status code matches
// gpu_scheduling and fast_startup by name. Renaming one breaks the link to undo entries already
// recorded under the old id. Designated fields must also follow the order in which the struct
// declares them.
std::vector<TweakEntry> advanced_entries(std::uint32_t build) {
    return {
        {.id = "background_apps",
         .done_text = "Stopped apps from running in the background",
         .group = "advanced",
         .steps = {user_dword("Software\\Microsoft\\Windows\\CurrentVersion\\BackgroundAccessApplications",
                              "GlobalUserDisabled", 1)}},
        {.id = "file_extensions",
         .done_text = "Showed file name extensions (like .exe or .pdf)",
         .group = "advanced",
         .broadcast = true,
         .steps = {user_dword(kExplorerAdvanced, "HideFileExt", 0)}},
        {.id = "mouse_acceleration",
         .done_text = "Turned off \u201CEnhance pointer precision\u201D (mouse acceleration)",
         .group = "advanced",
         .steps = {Mouse{}}},
        {.id = "game_capture",
         .done_text = "Turned off Game Bar recording and screenshots",
         .group = "advanced",
         .steps = {user_dword("System\\GameConfigStore", "GameDVR_Enabled", 0),
                   user_dword(kGameDvr, "AppCaptureEnabled", 0)}},
        {.id = "gpu_scheduling",
         .done_text = "Turned on hardware-accelerated GPU scheduling",
         .group = "advanced",
         .needs_admin = true,
         .available = build >= kGpuSchedulingBuild,
         .steps = {machine_dword("SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode", 2)}},
        {.id = "fast_startup",
         .done_text = "Turned off Fast Startup",
         .group = "advanced",
         .needs_admin = true,
         .steps = {machine_dword("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power",
                                 "HiberbootEnabled", 0)}},
        {.id = "end_task",
         .done_text = "Added \u201CEnd task\u201D to the taskbar right-click menu",
         .group = "advanced",
         .available = build >= kEndTaskBuild,
         .broadcast = true,
         .steps = {user_dword(kTaskbarDeveloperSettings, "TaskbarEndTask", 1)}},
        {.id = "sticky_keys_shortcut",
         .done_text = "Turned off the Sticky Keys shortcut (Shift 5 times)",
         .group = "advanced",
         .steps = {StickyHotkey{}}},
    };
}

// The entries an optimisation may include, in the order it applies them.
std::vector<const TweakEntry*> optimisation_entries(const TweakCatalogue& catalogue) {
    std::vector<const TweakEntry*> entries;
    // The loop goes over pointers to the two lists, not copies, because the addresses collected
    // must be those of the catalogue's own entries.
    for (const auto* list : {&catalogue.tweaks, &catalogue.quiet}) {
        for (const TweakEntry& entry : *list)
            entries.push_back(&entry);
    }
    // Game Mode is a single entry and not a list. The full order is visual_effects,
    // responsiveness, ads, game_mode, game_recording, windowed_games.
    entries.push_back(&catalogue.game_mode);
    for (const TweakEntry& entry : catalogue.gaming)
        entries.push_back(&entry);
    return entries;
}

} // namespace

// The build affects nothing but the available flags of windowed_games, gpu_scheduling and
// end_task; ids, texts and steps are the same for all builds.
TweakCatalogue catalogue(std::uint32_t build) {
    TweakCatalogue built;
    built.tweaks = {
        {.id = "visual_effects",
         .done_text = "Turned off animations, fades, shadows and see-through effects",
         .group = "tweaks",
         .broadcast = true,
         .steps = visual_effects_steps()},
        {.id = "responsiveness",
         .done_text = "Gave games and media more priority",
         .group = "tweaks",
         .needs_admin = true,
         .steps = responsiveness_steps()},
    };
    built.quiet = {{.id = "ads",
                    .done_text = "Turned off ads, tips and suggestions in Windows",
                    .group = "quiet",
                    .steps = ads_steps()}};
    built.game_mode = {.id = "game_mode",
                       .done_text = "Turned on Game Mode",
                       .group = "gaming",
                       .steps = {user_dword("Software\\Microsoft\\GameBar", "AutoGameModeEnabled", 1)}};
    // windowed_games uses a ListEntry because its setting is one named part of a registry value
    // that can hold others; a RegistryValue step would replace the whole text.
    built.gaming = {
        {.id = "game_recording",
         .done_text = "Turned off background game recording, which costs frames",
         .group = "gaming",
         .steps = {user_dword(kGameDvr, "HistoricalCaptureEnabled", 0)}},
        {.id = "windowed_games",
         .done_text = "Turned on Windows' speed-up for games in windowed mode",
         .group = "gaming",
         .available = build >= kWindowedGamesBuild,
         .steps = {ListEntry{"Software\\Microsoft\\DirectX\\UserGpuPreferences", "DirectXUserGlobalSettings",
                             "SwapEffectUpgradeEnable", "1", Hive::CurrentUser}}},
    };
    built.advanced = advanced_entries(build);
    // The function is stored without being called, so building a catalogue does not run the probe.
    built.gpu_probe = monitor::kmt::hw_scheduling_supported;
    return built;
}

const TweakCatalogue& machine_catalogue() {
    // A local static is initialised once, even when several threads arrive together. The build is
    // therefore read once, and pointers into this catalogue stay valid until the process exits.
    static const TweakCatalogue machine = catalogue(platform::windows_build());
    return machine;
}

std::vector<const TweakEntry*> all_entries(const TweakCatalogue& catalogue) {
    // Unavailable entries are kept here, unlike in included_tweaks. Six optimisation entries come
    // first and the eight advanced ones follow, 14 in all.
    std::vector<const TweakEntry*> entries = optimisation_entries(catalogue);
    for (const TweakEntry& entry : catalogue.advanced)
        entries.push_back(&entry);
    return entries;
}

TweakState clone_tweak(const TweakEntry& entry) {
    // The order is id, entry, administrator flag, the same as for the power items below.
    return {std::string(entry.id), entry, entry.needs_admin};
}

std::vector<TweakState> included_tweaks(const TweakCatalogue& catalogue, bool has_battery) {
    std::vector<TweakState> items;
    for (const TweakEntry* entry : optimisation_entries(catalogue)) {
        // On build 19045 windowed_games drops out, which leaves five entries, and the power item
        // makes six. The need for administrator rights does not filter anything here; it travels
        // with the item.
        if (entry->available) items.push_back(clone_tweak(*entry));
    }
    // Only one power item is offered: with a battery the plugged-in settings, else the power plan.
    if (has_battery) {
        // A power item has no catalogue entry, so its entry stays empty and item_status tells the
        // two apart by id. The last field marks this one as needing administrator rights, unlike
        // the power plan.
        items.push_back({std::string(kPowerAc), std::nullopt, true});
    } else {
        items.push_back({std::string(kPowerPlan), std::nullopt, false});
    }
    return items;
}

std::optional<SpiCodes> spi_codes_for(std::string_view name) {
    for (const SpiName& row : kSpiNames) {
        // The match is exact, and an unknown name falls through to the empty result that codes_of
        // turns into an error.
        if (row.name == name) return row.codes;
    }
    return std::nullopt;
}

std::unordered_set<std::uint32_t> spi_codes() {
    // The set codes alone are gathered, as a captured flag stores that code for its replay: 0x1003
    // is in the result, 0x1002 is not.
    std::unordered_set<std::uint32_t> codes;
    for (const SpiName& row : kSpiNames)
        codes.insert(row.codes.set);
    return codes;
}

} // namespace kes::tweaks
